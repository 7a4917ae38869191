// Finding the next black or white dot in a row of a 1-bit image (bit 7 of a byte the leftmost
// dot, 1 = black), a byte at a time where a byte holds no change.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace orvia::faxengine {

// The position, counted from the row's bit `offset`, of the first 1 (0) dot at a position from
// start through limit; limit + 1 when there is none. Reads the row's bytes up to the one that
// holds position limit.
std::int32_t FindNextBlackBit(const BYTE* row, std::uint32_t offset, std::int32_t start,
                              std::int32_t limit);
std::int32_t FindNextWhiteBit(const BYTE* row, std::uint32_t offset, std::int32_t start,
                              std::int32_t limit);

} // namespace orvia::faxengine
