// How the UI reaches the model data: the query of the devmode helper together with
// the printer's data-file copy it runs on.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvia::panel {

// The helper's mdGetMyPrinterInfo: (data file, item, sub-item, info type, buffer or null,
// size in/out, count out) -> result code.
using SpecQueryFn = DWORD (*)(const void* dataFile, int item, int subItem, int infoType,
                              void* buffer, DWORD* size, DWORD* count);

struct SpecBinding {
    void* module = nullptr;         // the devmode helper, owned by whoever loaded it
    const void* dataFile = nullptr; // the data-file copy, owned likewise
    SpecQueryFn query = nullptr;    // resolved from the module; null when it lacks the export
};

// One query in the size-then-data protocol into a zero-filled buffer.
inline DWORD querySpec(const SpecBinding* b, int item, int subItem, int infoType,
                       std::vector<std::uint8_t>& out, DWORD* count = nullptr) {
    out.clear();
    if (count)
        *count = 0;
    if (!b)
        return 87;
    if (!b->query)
        return 127;
    DWORD size = 0, n = 0;
    DWORD e = b->query(b->dataFile, item, subItem, infoType, nullptr, &size, &n);
    if (e)
        return e;
    out.assign(size, 0);
    e = b->query(b->dataFile, item, subItem, infoType, out.data(), &size, &n);
    if (e) {
        out.clear();
        return e;
    }
    if (size < out.size())
        out.resize(size);
    if (count)
        *count = n;
    return 0;
}

template <class T> T readAt(const std::vector<std::uint8_t>& buf, std::size_t offset) {
    T v{};
    if (offset + sizeof(T) <= buf.size())
        std::memcpy(&v, buf.data() + offset, sizeof(T));
    return v;
}

} // namespace orvia::panel
