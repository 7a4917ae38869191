// Resized copies of packed DIBs. Each routine leaves its source alone and gives a new image of
// width × height (16-bit sizes; 0 either way gives none), or none with 3001 when memory runs
// out. Block sizes and repeat counts are spread evenly over the page by a running threshold.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <vector>

namespace orvia::faxengine {

// Each dot and row repeated; 1 bit, same palette.
BITMAPINFOHEADER* EnlargeBilevel(const BITMAPINFOHEADER* source, LONG width, LONG height);
// 4, 8 or 24 bits, same depth and palette.
BITMAPINFOHEADER* EnlargeColor(const BITMAPINFOHEADER* source, LONG width, LONG height);
// Zoom mode 0: the first dot of each block's first row; same palette.
BITMAPINFOHEADER* ShrinkBilevelSample(const BITMAPINFOHEADER* source, LONG width, LONG height);
// Zoom mode 1: black when any dot of the block's first row is; entry 0 white.
BITMAPINFOHEADER* ShrinkBilevelOrRow(const BITMAPINFOHEADER* source, LONG width, LONG height);
// Zoom mode 2: black when any dot of the block is; entry 0 white.
BITMAPINFOHEADER* ShrinkBilevelOrBlock(const BITMAPINFOHEADER* source, LONG width, LONG height);
// Zoom mode 3: 8-bit grey levels from the share of black dots in each block.
BITMAPINFOHEADER* ShrinkBilevelToGray(const BITMAPINFOHEADER* source, LONG width, LONG height);
// 4, 8 or 24 bits: the first dot of each block's first row.
BITMAPINFOHEADER* ShrinkColor(const BITMAPINFOHEADER* source, LONG width, LONG height);

// How many units each of positions takes: base each, extras spread by the running threshold
// in steps of `unit` (100 or 256) per position.
std::vector<std::uint32_t> SpreadCounts(std::uint32_t positions, std::uint32_t base,
                                        std::uint32_t extras, std::uint32_t unit);

} // namespace orvia::faxengine
