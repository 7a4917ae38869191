// The common calling pattern of the network module's members.
#include "status/probes/netprobe/member.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

namespace orvia::netprobe {

// Carries a query from an export's raw arguments to filled entries. A member clears and checks the
// caller's output here, then ask prepares one SNMP query for the item group, runs it and hands
// each answer row to a callback as an Answers view, which looks values up by item name. The
// callback turns numbers into text through the module's value maps. Count and buffer are cleared
// before the checks, so a refused call with usable pointers still leaves an empty result; the
// capacity test keeps a negative capacity from becoming a huge size. Rows live only while ask
// runs, so callbacks copy what they keep.
int beginMember(const STATAPI_DEVICE* device, void* out, int capacity, std::size_t entrySize,
                int* count, const STATAPI_MODULE* module) {
    if (count != nullptr) {
        *count = 0;
    }
    if (capacity > 0 && out != nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(capacity) * entrySize);
    }
    if (module == nullptr || count == nullptr || device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    if (device->transport != STATAPI_TRANSPORT_SNMP) {
        return STATAPI_ERR_TRANSPORT;
    }
    return 0;
}

int prepareFor(SNMP_QUERY& query, const STATAPI_DEVICE& device,
               const status::STATUS_ITEM_GROUP& group, const STATAPI_MODULE* module) {
    // One byte longer than the device's field and zeroed, so a community that fills the whole
    // field still ends in a zero.
    char community[sizeof device.community + 1] = {};
    std::memcpy(community, device.community, sizeof device.community);
    return PrepareQuery(query, device.ipAddress, group, static_cast<int>(device.waitSeconds),
                        community, module);
}

int mappedNumber(const STATAPI_MODULE* module, const char* map, int key1, const int* key2,
                 bool* found) {
    char first[16];
    // Stays empty without key2, so the query then asks for an element whose second key is empty.
    char second[16] = "";
    std::snprintf(first, sizeof first, "%d", key1);
    if (key2 != nullptr) {
        std::snprintf(second, sizeof second, "%d", *key2);
    }
    status::VALUE_MAP_QUERY query{
        "keyword",
        {"name", map, "", 0},
        "exchange",
        {{"key1", first, "", 0}, {"key2", second, "", 0}, {"key3", "", "", 0}}};
    char text[256] = {};
    int matched = status::LookupValueMap(module, query, text, sizeof text);
    if (found != nullptr) {
        *found = matched == 1;
    }
    // A map text that reads as zero and a missing element both return 0; only found tells them
    // apart.
    return matched == 1 ? decimalOf(text) : 0;
}

} // namespace orvia::netprobe

namespace orvia::netprobe {

std::string decimal(long long value) {
    return std::to_string(value);
}

bool mapText(const STATAPI_MODULE* module, const char* map, const std::string& key1,
             const std::string& key2, const std::string& key3, char* out, std::size_t size) {
    // The query borrows the callers' strings through c_str(), so it must not outlive this call.
    // Unused keys are passed as empty strings, not left out.
    status::VALUE_MAP_QUERY query{"keyword",
                                  {"name", map, "", 0},
                                  "exchange",
                                  {{"key1", key1.c_str(), "", 0},
                                   {"key2", key2.c_str(), "", 0},
                                   {"key3", key3.c_str(), "", 0}}};
    return status::LookupValueMap(module, query, out, static_cast<int>(size)) == 1;
}

const ITEM_VALUE* Answers::node(const char* name) const {
    return AcceptedValue(m_values, m_group, name);
}

// Writes value only after a successful read, so a caller's default survives a missing or
// unreadable answer.
bool Answers::number(const char* name, LONG& value) const {
    std::int32_t v = 0;
    if (!ReadNumber(node(name), v)) {
        return false;
    }
    value = v;
    return true;
}

bool Answers::number(const char* name, STATAPI_FLAGNUM& field) const {
    if (!number(name, field.value)) {
        return false;
    }
    // Set only after the value is in place; a failed read leaves both halves of the pair as they
    // were.
    field.valid = 1;
    return true;
}

bool Answers::text(const char* name, char* field, std::size_t size, BYTE* valid) const {
    const ITEM_VALUE* value = node(name);
    if (value == nullptr) {
        return false;
    }
    // The length comes from the answer itself, so the value needs no terminator of its own.
    copyText(field, size, value->value, static_cast<std::size_t>(value->valueLength));
    if (valid != nullptr) {
        *valid = 1;
    }
    return true;
}

// The item's position in the group picks the answer, so name has to be an item of the group this
// view was built with.
unsigned long Answers::row(const char* name) const {
    return LastOidArc(m_values, status::FindItemIndex(m_group.items, m_group.count, name));
}

// The order of the list decides, not the size of the row: with answers in row 3 for the first name
// and row 1 for the second, the result is 1.
unsigned long Answers::lastRow(std::initializer_list<const char*> names) const {
    unsigned long row = 0;
    for (const char* name : names) {
        if (has(name)) {
            row = this->row(name);
        }
    }
    return row;
}

int ask(const STATAPI_DEVICE& device, const STATAPI_MODULE* module,
        const status::STATUS_ITEM_GROUP& group, Ask kind,
        const std::function<void(const Answers&)>& onRow) {
    SNMP_QUERY query;
    int code = prepareFor(query, device, group, module);
    if (code != 0) {
        return code;
    }
    // The answers are released however onRow leaves.
    struct Held {
        ITEM_ROW* rows{nullptr};
        ITEM_VALUE* values{nullptr};
        ~Held() {
            FreeItemRows(rows);
            FreeItemValues(values);
        }
    } held;
    if (kind == Ask::Walk) {
        held.rows = WalkItems(query, code);
        // The query is released before any row is handed over, so a callback that runs long or
        // throws holds no query; the rows are owned by held from here on.
        ReleaseQuery(query);
        // After an error no row is visited, even if the walk had already collected some; held
        // still frees them.
        for (ITEM_ROW* row = code == 0 ? held.rows : nullptr; row != nullptr; row = row->next) {
            onRow(Answers(row->values, group));
        }
        return code;
    }
    held.values = kind == Ask::Get ? GetItems(query, code) : GetNextItems(query, code);
    ReleaseQuery(query);
    // A request that succeeds without values returns 0 and never calls onRow, so a member then
    // reports no entry.
    if (code == 0 && held.values != nullptr) {
        onRow(Answers(held.values, group));
    }
    return code;
}

// The item table is a local array that the group only points to. That is sound because ask
// finishes every callback before rowMember returns.
int textValueMember(const Call& c, const char* name, Ask kind) {
    const status::STATUS_ITEM items[] = {item(name, status::kClassInteger)};
    return rowMember<STATAPI_TEXTVALUE>(
        c, oidGroup(items), kind, [&](const Answers& a, STATAPI_TEXTVALUE& e, const EntrySink&) {
            if (!a.number(name, e.value)) {
                return false;
            }
            e.valid = 1;
            // The result is ignored on purpose of the entry's shape: without a map match the
            // number is still reported and the text stays empty.
            mapText(c.module, name, e.value, e.text);
            return true;
        });
}

// Widening comes before the multiplication: 300000 x 10000 is 3000000000, more than 32 bits hold.
// The scaled result is truncated toward zero, so 5.9 gives 5 and -5.9 gives -5, and is clamped
// while still a double, because converting an out-of-range double to an integer is undefined.
LONG tenThousandthsByUnit(LONG value, LONG unit) {
    const double scaled = ScaleByUnit(static_cast<double>(static_cast<long long>(value) * 10000),
                                      static_cast<int>(unit));
    return static_cast<LONG>(std::clamp(std::trunc(scaled), double(INT_MIN), double(INT_MAX)));
}

} // namespace orvia::netprobe
