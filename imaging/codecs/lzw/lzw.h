// TIFF's LZW (compression 5): codes packed most significant bit first, 256 Clear, 257 End of
// Information, widths 9 to 12 bits with the early width change of TIFF writers and readers.
#pragma once

#include "imaging/codecs/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::codecs::lzw {

inline constexpr int kClear = 256;
inline constexpr int kEndOfInformation = 257;

// Codes `rows` rows of `rowBytes` bytes as one continuous stream, the first row at `first`
// and each next one `step` bytes on (negative for bottom-up images).
std::vector<std::uint8_t> encode(const std::uint8_t* first, std::ptrdiff_t step,
                                 std::size_t rowBytes, std::uint32_t rows);

enum class Status { Ok, Damaged };

// What becomes of each row on its way out of the decoder: nothing, TIFF's horizontal
// differencing of 8-bit samples undone (one byte a sample, or RGB), RGB turned into BGR.
enum class RowFinish { AsCoded, Undifferenced, Bgr, UndifferencedBgr };

// Decodes one strip into `rows` rows of `rowBytes` bytes (only those bytes of each row are
// written), finishing each row as `finish` says. Ok when the rows are full or End of
// Information comes first; a row the data end in holds what was decoded of it, over what the
// row held before, and is finished whole; rows the data never reach are left as they are.
Status decode(ByteSource& input, std::uint8_t* first, std::ptrdiff_t step, std::size_t rowBytes,
              std::uint32_t rows, RowFinish finish = RowFinish::AsCoded);

} // namespace orvia::codecs::lzw
