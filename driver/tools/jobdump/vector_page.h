// A small renderer of a page's drawing tokens: paths (lines and Beziers) filled by the fill
// rule and stroked by the pen width, rectangles, clip rectangles and clip paths, solid and
// downloaded pattern brushes, images with run-length or delta-row rows, all through the ternary
// raster operation. Grey levels only (0 black, 255 white); aliased, pixel centres decide coverage.
#pragma once

#include "driver/tools/jobdump/vector_reader.h"

namespace orvia::jobdump {

struct GreyPage {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> pixels; // row by row, 255 white
    std::string error;                // a token the renderer could not draw
};

// components: bytes of an image pixel (1 grey, 3 RGB), as the device was told.
GreyPage renderPage(const std::vector<TokenOp>& ops, int page, int width, int height,
                    int components);

// One row of PackBits data from `at`; false when the data ends early.
bool unpackBitsRow(const std::vector<std::uint8_t>& in, std::size_t& at, std::size_t rowBytes,
                   std::vector<std::uint8_t>& row);
// One delta row from `at` applied to the seed row; false when malformed.
bool applyDeltaRow(const std::vector<std::uint8_t>& in, std::size_t& at,
                   std::vector<std::uint8_t>& seed);

} // namespace orvia::jobdump
