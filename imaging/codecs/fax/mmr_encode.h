// T.6 (MMR) coding of 1-bit rows (bit 1 black, leftmost pixel in the most significant bit) as
// one strip ending with EOFB. The output grows as needed, whatever the lines cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::codecs::fax {

// rows: the first row; step: bytes from one row to the next (negative for bottom-up DIBs);
// firstColumn: pixels to skip at the start of every row. lsbFirst packs the first bit of the
// stream into the least significant bit of each byte (TIFF FillOrder 2). zeroIsBlack codes rows
// whose bit 0 is black (a DIB whose table has black first) as they stand. The result is padded
// with zero bits to a multiple of 4 bytes.
std::vector<std::uint8_t> encodeMmr(const std::uint8_t* rows, std::ptrdiff_t step,
                                    std::uint32_t firstColumn, std::uint32_t width,
                                    std::uint32_t height, bool lsbFirst, bool zeroIsBlack = false);

} // namespace orvia::codecs::fax
