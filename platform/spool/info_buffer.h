// Fills a caller's buffer the spooler's way: the fixed records first, the texts (and other
// variable data) they point to packed behind them. Two passes in one: the size is known before
// anything is written, so a buffer that is too small is left untouched.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace orvia::spool {

// One record and the pointer fields to fill: each names the offset of a pointer inside the
// record and the bytes it points to (a text gets its terminating NUL added; nothing leaves the
// pointer null).
template <class Record> struct PackedRecord {
    Record record{};
    struct Field {
        size_t offset;
        std::optional<std::string> bytes;
        bool text{true};
    };
    std::vector<Field> fields;
    void text(size_t offset, std::optional<std::string> value) {
        fields.push_back({offset, std::move(value), true});
    }
    void blob(size_t offset, std::optional<std::string> value) {
        fields.push_back({offset, std::move(value), false});
    }
};

inline size_t alignUp(size_t n) {
    return (n + 7) & ~size_t(7);
}

template <class Record>
BOOL packRecords(const std::vector<PackedRecord<Record>>& records, LPBYTE buffer, DWORD size,
                 LPDWORD needed, LPDWORD returned) {
    size_t total = records.size() * sizeof(Record);
    for (const auto& r : records) {
        for (const auto& f : r.fields) {
            if (f.bytes) {
                total += alignUp(f.bytes->size() + (f.text ? 1 : 0));
            }
        }
    }
    if (needed) {
        *needed = DWORD(total);
    }
    if (returned) {
        *returned = 0;
    }
    if (total > size || (!buffer && total > 0)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    size_t tail = total;
    for (size_t i = 0; i < records.size(); ++i) {
        Record record = records[i].record;
        auto* base = reinterpret_cast<BYTE*>(&record);
        for (const auto& f : records[i].fields) {
            char* target = nullptr;
            if (f.bytes) {
                size_t n = f.bytes->size() + (f.text ? 1 : 0);
                tail -= alignUp(n);
                target = reinterpret_cast<char*>(buffer + tail);
                std::memcpy(target, f.bytes->data(), f.bytes->size());
                if (f.text) {
                    target[f.bytes->size()] = '\0';
                }
            }
            std::memcpy(base + f.offset, &target, sizeof target);
        }
        std::memcpy(buffer + i * sizeof(Record), &record, sizeof(Record));
    }
    if (returned) {
        *returned = DWORD(records.size());
    }
    return TRUE;
}

} // namespace orvia::spool
