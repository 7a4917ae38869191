// Model data and printer data in memory: records keyed by (item, sub-item, info
// type), answered with the helper's size-then-data protocol.
#pragma once

#include "driver/ui/panel/core/printer_data.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace orvia::panel::test {

// Holds model records and printer values in memory, so tests need neither a driver nor a spooler.
// Bytes joins fields into a record through chained calls, in the host's byte order and without
// alignment gaps, so padding must be added by hand. FakeModel stores such records and serves them
// through query(), which a SpecBinding carries as its function. FakePrinterData does the same for
// named values.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) { return put(&v, 1); }
    Bytes& u16(std::uint16_t v) { return put(&v, 2); }
    Bytes& u32(std::uint32_t v) { return put(&v, 4); }
    Bytes& pad(std::size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& put(const void* p, std::size_t n) {
        auto b = static_cast<const std::uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<std::uint8_t> data;
};

struct FakeModel {
    struct Answer {
        std::vector<std::uint8_t> bytes;
        DWORD count;
    };
    std::map<std::tuple<int, int, int>, Answer> records;

    // Setting the same key again replaces the record. The count is passed on as given, with no
    // check against the number of bytes.
    void set(int item, int sub, int type, const Bytes& b, DWORD count = 1) {
        records[{item, sub, type}] = {b.data, count};
    }

    static DWORD query(const void* self, int item, int sub, int type, void* buf, DWORD* size,
                       DWORD* count) {
        auto& m = *static_cast<const FakeModel*>(self);
        auto it = m.records.find({item, sub, type});
        if (it == m.records.end())
            return 50;
        DWORD need = static_cast<DWORD>(it->second.bytes.size());
        if (!buf) {
            *size = need;
            *count = it->second.count;
            return 0;
        }
        // A short buffer gets 122 with size and count unchanged, so the caller has to ask with a
        // null buffer to learn the size.
        if (*size < need)
            return 122;
        std::memcpy(buf, it->second.bytes.data(), need);
        *size = need;
        *count = it->second.count;
        return 0;
    }

    // The binding holds the model's address, so the model must outlive it and stay in place.
    SpecBinding binding() const { return {nullptr, this, &FakeModel::query}; }
};

class FakePrinterData : public PrinterData {
public:
    DWORD get(const std::string& name, DWORD* type, void* data, DWORD size,
              DWORD* needed) override {
        auto it = values.find(name);
        if (it == values.end())
            return 2;
        *type = it->second.first;
        *needed = static_cast<DWORD>(it->second.second.size());
        // Type and needed size are set before this check, so a call with size 0 already learns
        // both.
        if (size < *needed)
            return kErrorMoreData;
        // An empty value copies nothing, so data may be null then.
        if (*needed)
            std::memcpy(data, it->second.second.data(), *needed);
        return 0;
    }
    DWORD set(const std::string& name, DWORD type, const void* data, DWORD size) override {
        auto b = static_cast<const std::uint8_t*>(data);
        values[name] = {type, std::vector<std::uint8_t>(b, b + size)};
        return 0;
    }
    std::map<std::string, std::pair<DWORD, std::vector<std::uint8_t>>> values;
};

} // namespace orvia::panel::test
