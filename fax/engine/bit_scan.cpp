// The next black or white dot of a row: the first byte is masked to the dots from the start,
// whole bytes without the wanted colour are passed at once, and the first wanted dot of a byte
// comes from counting its leading zeros.
#include "fax/engine/bit_scan.h"

#include <bit>

namespace orvia::faxengine {
namespace {

// flip is 0x00 to look for 1 dots, 0xFF for 0 dots.
std::int32_t findNext(const BYTE* row, std::uint32_t offset, std::int32_t start, std::int32_t limit,
                      BYTE flip) {
    if (start < 0)
        start = 0;
    if (limit < start)
        return limit + 1;
    const std::uint64_t last = std::uint64_t(offset) + std::uint64_t(limit);
    std::uint64_t p = std::uint64_t(offset) + std::uint64_t(start);
    while (p <= last) {
        const BYTE wanted = BYTE((row[p >> 3] ^ flip) & (0xFFu >> (p & 7)));
        if (wanted != 0) {
            const std::uint64_t found = (p & ~std::uint64_t(7)) + std::countl_zero(wanted);
            return found <= last ? std::int32_t(found - offset) : limit + 1;
        }
        p = (p | 7) + 1;
    }
    return limit + 1;
}

} // namespace

std::int32_t FindNextBlackBit(const BYTE* row, std::uint32_t offset, std::int32_t start,
                              std::int32_t limit) {
    return findNext(row, offset, start, limit, 0x00);
}

std::int32_t FindNextWhiteBit(const BYTE* row, std::uint32_t offset, std::int32_t start,
                              std::int32_t limit) {
    return findNext(row, offset, start, limit, 0xFF);
}

} // namespace orvia::faxengine
