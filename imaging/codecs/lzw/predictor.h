// TIFF's horizontal differencing (Predictor 2) of 8-bit samples, undone after LZW decoding, and
// the turn from TIFF's red-green-blue order to the blue-green-red order of DIB rows.
#pragma once

#include "imaging/codecs/lzw/lzw.h"

#include <cstddef>
#include <cstdint>

namespace orvia::codecs::lzw {

// A decoded row of `bytes` bytes from `from` to `to`, finished on the way; `to` may be `from`
// (in place) but no other overlap is allowed.
void finishRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, RowFinish finish);

// An RGB row of `pixels` pixels, differenced or not, to BGR in place.
inline void rgbToBgr(std::uint8_t* row, std::size_t pixels, bool differenced) {
    finishRow(row, row, pixels * 3, differenced ? RowFinish::UndifferencedBgr : RowFinish::Bgr);
}

} // namespace orvia::codecs::lzw
