// Object identifiers as dotted decimal text and as sub-identifier arrays (see oid.h).
#include "status/mibwire/oid.h"

#include <cstdio>
#include <cstring>

namespace orvia::mibwire {

// Converts identifiers between text and number arrays, one function per direction and no shared
// state. oidFromText collects runs of digits and skips whatever lies between them, so "1.3..6" and
// "1.3.6." both give three numbers. oidToText prints each number with a dot before all but the
// first.
int oidFromText(const char* text, DWORD* subIds, std::size_t capacity) {
    if (text == nullptr || *text < '0' || *text > '9') {
        return -1;
    }
    std::size_t count = 0;
    const char* p = text;
    while (*p) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        std::uint64_t value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            // Checked after each digit, so value never passes 42949672959 and the 64-bit sum
            // cannot wrap.
            if (value > 0xFFFFFFFFull) {
                return -1;
            }
            ++p;
        }
        if (count == capacity) {
            return -1;
        }
        subIds[count++] = static_cast<DWORD>(value);
    }
    return static_cast<int>(count);
}

bool oidToText(const DWORD* subIds, std::size_t count, char* text, std::size_t size) {
    if (size == 0) {
        return false;
    }
    std::size_t used = 0;
    text[0] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char arc[16];
        int n = std::snprintf(arc, sizeof arc, i == 0 ? "%u" : ".%u", subIds[i]);
        // The 1 is for the NUL: "1.3" needs a size of 4. On failure text keeps the arcs that
        // fitted.
        if (used + static_cast<std::size_t>(n) + 1 > size) {
            return false;
        }
        std::memcpy(text + used, arc, static_cast<std::size_t>(n) + 1);
        used += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace orvia::mibwire
