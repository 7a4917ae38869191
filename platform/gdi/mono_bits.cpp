// Spans of a 1-bit page row set a byte at a time: a constant bit, or bits of a 1-bit source
// at any bit offset, each mapped to the page bit of its colour.
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cstring>

namespace orvia::gdi {

namespace {

// The bits of a byte from bit `at` (MSB first) for `count` bits.
inline uchar spanMask(int at, int count) {
    return uchar((0xFFu >> at) & ~(0xFFu >> (at + count)));
}

} // namespace

void fillMonoBits(uchar* row, int x, int n, std::uint32_t bit) {
    const uchar value = (bit & 1) ? 0xFF : 0x00;
    while (n > 0) {
        const int at = x & 7;
        const int take = std::min(8 - at, n);
        if (take == 8) {
            // Whole bytes in one go.
            const int bytes = n / 8;
            std::memset(row + (x >> 3), value, std::size_t(bytes));
            x += bytes * 8;
            n -= bytes * 8;
            continue;
        }
        const uchar m = spanMask(at, take);
        row[x >> 3] = uchar((row[x >> 3] & ~m) | (value & m));
        x += take;
        n -= take;
    }
}

void copyMonoBits(uchar* row, int x, const uchar* src, int srcBytes, int srcX, int n,
                  const std::uint8_t map[2]) {
    // A source 0 and 1 become map[0] and map[1]: the page byte is (s & keep) ^ flip, or a
    // constant when both map to the same bit.
    if ((map[0] & 1) == (map[1] & 1)) {
        fillMonoBits(row, x, n, map[0]);
        return;
    }
    const uchar flip = (map[0] & 1) ? 0xFF : 0x00;
    while (n > 0) {
        const int at = x & 7;
        const int take = std::min(8 - at, n);
        const uchar bits = monoBitsAt(src, srcBytes, srcX);
        const uchar placed = uchar((bits >> at) ^ flip);
        const uchar m = spanMask(at, take);
        row[x >> 3] = uchar((row[x >> 3] & ~m) | (placed & m));
        x += take;
        srcX += take;
        n -= take;
    }
}

} // namespace orvia::gdi
