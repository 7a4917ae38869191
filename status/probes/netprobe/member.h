// What every query member of the network module does first and how it answers: the common
// calling pattern, so that each member states only its items, request and entry.
#pragma once

#include "status/probes/items/status_entries.h"
#include "status/probes/items/status_items.h"
#include "status/probes/netprobe/snmp_query.h"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>

namespace orvia::netprobe {

// Count 0 and capacity entries of out zeroed; then 5 without a module, 13 unless the device's
// transport is exactly SNMP, else 0.
int beginMember(const STATAPI_DEVICE* device, void* out, int capacity, std::size_t entrySize,
                int* count, const STATAPI_MODULE* module);

// PrepareQuery with the device's address, wait seconds and community.
int prepareFor(SNMP_QUERY& query, const STATAPI_DEVICE& device,
               const status::STATUS_ITEM_GROUP& group, const STATAPI_MODULE* module);

// The number a value map gives for key1 (and key2 when not null) as decimal texts; 0 when no
// exchange element matches. found tells whether one matched.
int mappedNumber(const STATAPI_MODULE* module, const char* map, int key1, const int* key2,
                 bool* found = nullptr);

// A map result as a decimal number: shared by every status module.
using status::decimalOf;

// A number as the "%d" text value maps are keyed by.
std::string decimal(long long value);

// The text of a value map's exchange element for these keys into a 256-byte (or size) field;
// false, and the field untouched, when none matches.
bool mapText(const STATAPI_MODULE* module, const char* map, const std::string& key1,
             const std::string& key2, const std::string& key3, char* out, std::size_t size);
template <std::size_t N>
bool mapText(const STATAPI_MODULE* module, const char* map, long long key1, char (&out)[N]) {
    return mapText(module, map, decimal(key1), "", "", out, N);
}

// Copies at most size - 1 bytes and terminates (fields are zeroed, so shorter texts end too).
using status::copyText;

// The caller's entries: one is written while count < capacity, and every report counts.
class EntrySink {
public:
    EntrySink(void* out, int capacity, int* count, std::size_t size)
        : m_out(static_cast<BYTE*>(out)), m_capacity(out != nullptr ? capacity : 0), m_count(count),
          m_size(size) {}
    void report(const void* entry) {
        if (*m_count < m_capacity) {
            std::memcpy(m_out + static_cast<std::size_t>(*m_count) * m_size, entry, m_size);
        }
        ++*m_count;
    }
    int count() const { return *m_count; }
    bool room() const { return *m_count < m_capacity; }
    int capacity() const { return m_capacity; }
    // An entry already written.
    const BYTE* stored(int i) const { return m_out + static_cast<std::size_t>(i) * m_size; }

private:
    BYTE* m_out;
    int m_capacity;
    int* m_count;
    std::size_t m_size;
};

// One answer (a Get or GetNext) or one row of a walk, read by item name. A value is taken
// only when its class passes the item's and it carries bytes.
class Answers {
public:
    Answers(ITEM_VALUE* values, const status::STATUS_ITEM_GROUP& group)
        : m_values(values), m_group(group) {}
    const ITEM_VALUE* node(const char* name) const;
    bool has(const char* name) const { return node(name) != nullptr; }
    bool number(const char* name, LONG& value) const;
    // Valid byte and value of a flag-number pair.
    bool number(const char* name, STATAPI_FLAGNUM& field) const;
    // The value bytes cut to the field; the valid byte set when given.
    template <std::size_t N> bool text(const char* name, char (&field)[N], BYTE* valid) const {
        return text(name, field, N, valid);
    }
    bool text(const char* name, char* field, std::size_t size, BYTE* valid) const;
    // The last arc of the item's answer OID (the table row), 0 without one.
    unsigned long row(const char* name) const;
    // The row of the last of these items that has an answer, 0 when none has.
    unsigned long lastRow(std::initializer_list<const char*> names) const;
    ITEM_VALUE* values() const { return m_values; }

private:
    ITEM_VALUE* m_values;
    const status::STATUS_ITEM_GROUP& m_group;
};

enum class Ask { Get, GetNext, Walk };

// An item of a member's static table, and a group of the network module's items.
constexpr status::STATUS_ITEM item(const char* name, unsigned char expectedClass) {
    return {"def", name, "", expectedClass};
}
template <std::size_t N>
constexpr status::STATUS_ITEM_GROUP oidGroup(const status::STATUS_ITEM (&items)[N]) {
    return {"oid", static_cast<int>(N), items};
}

// One request (or a walk) of the group; each answer row goes to onRow in the device's order.
// The query's code (5, 8, 4, 6, 11, 100) is returned and no row is handed over then; a walk
// without rows returns 0.
int ask(const STATAPI_DEVICE& device, const STATAPI_MODULE* module,
        const status::STATUS_ITEM_GROUP& group, Ask kind,
        const std::function<void(const Answers&)>& onRow);

// The arguments every export receives.
struct Call {
    STATAPI_DEVICE* device;
    void* p1;
    void* out;
    int capacity;
    int* count;
    STATAPI_MODULE* module;
};

// The usual member: checks, one request of the group, then per row a fresh entry that fill
// completes; a row is reported when fill returns true.
template <class Entry>
int rowMember(const Call& c, const status::STATUS_ITEM_GROUP& group, Ask kind,
              const std::function<bool(const Answers&, Entry&, const EntrySink&)>& fill) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(Entry), c.count, c.module);
    if (code != 0) {
        return code;
    }
    EntrySink sink(c.out, c.capacity, c.count, sizeof(Entry));
    return ask(*c.device, c.module, group, kind, [&](const Answers& answers) {
        Entry entry{};
        if (fill(answers, entry, sink)) {
            sink.report(&entry);
        }
    });
}

// A member of one integer item whose entries are the number and its value map's text, the map
// named as the item.
int textValueMember(const Call& c, const char* name, Ask kind);

// value x 10000 in the unit's scale, truncated; formed in 64 bits and kept within 32
// (resolutions and addressability).
LONG tenThousandthsByUnit(LONG value, LONG unit);

// Runs a member body and maps an escaping exception to 4 (memory) or 6.
template <class Body> int guardedMember(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return STATAPI_ERR_MEMORY;
    } catch (...) {
        return STATAPI_ERR_BUILD;
    }
}

} // namespace orvia::netprobe

// Defines the export STATAPISRV_<name> around `int body(const Call&)`.
#define NETPROBE_MEMBER(name, body)                                                                \
    extern "C" int STATAPISRV_##name(STATAPI_DEVICE* device, void* p1, void*, void* out,           \
                                     int capacity, int* count, STATAPI_MODULE* module) {           \
        const orvia::netprobe::Call call{device, p1, out, capacity, count, module};                \
        return orvia::netprobe::guardedMember([&] { return body(call); });                         \
    }
