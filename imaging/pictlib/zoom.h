// The zoom routines of the image library: spreading pixels over slots, the bilevel reductions
// of the four zoom modes, the colour reductions and the enlargements. Each returns a new packed
// DIB (NewPackedDIB) or none with the error stored.
#pragma once

#include "platform/gdi/bitmap.h"

#include <vector>

namespace orvia::pictlib {

// Shares `total` pixels among `slots` with the given scale (100 or 256): every slot gets
// total / slots, and the remainder goes one each to slots spread from the first one.
std::vector<int> SpreadSpans(int total, int slots, int scale);

BITMAPINFOHEADER* ReduceBilevelSample(const BITMAPINFOHEADER* dib, int width, int height);
BITMAPINFOHEADER* ReduceBilevelOrRow(const BITMAPINFOHEADER* dib, int width, int height);
BITMAPINFOHEADER* ReduceBilevelOrBlock(const BITMAPINFOHEADER* dib, int width, int height);
BITMAPINFOHEADER* ReduceBilevelToGray(const BITMAPINFOHEADER* dib, int width, int height);
// The reduction of a zoom mode (0 to 3); none for another mode.
BITMAPINFOHEADER* ReduceBilevel(const BITMAPINFOHEADER* dib, int width, int height, int mode);
// Images that are not two-colour: averages for 24-bit and gray 8-bit images, sampling else.
BITMAPINFOHEADER* ReduceDIB(const BITMAPINFOHEADER* dib, int width, int height);
BITMAPINFOHEADER* EnlargeBilevel(const BITMAPINFOHEADER* dib, int width, int height);
// 4, 8 and 24 bits per pixel.
BITMAPINFOHEADER* EnlargeDIB(const BITMAPINFOHEADER* dib, int width, int height);

// Turns and dithering (in place on copies, see CDIB::Rotate and CDIB::Dither).
BITMAPINFOHEADER* RotateBilevel90(const BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* RotateBilevel180(const BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* RotateBilevel270(const BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* RotateDIB90(const BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* RotateDIB180(const BITMAPINFOHEADER* dib);
BITMAPINFOHEADER* RotateDIB270(const BITMAPINFOHEADER* dib);
// The ordered-dither threshold for a row (counted from the bottom) and column.
int DitherThreshold(int row, int column);
// A byte reduced to the six levels of the halftone colour cube.
BYTE DitherByte(BYTE value, int threshold);

} // namespace orvia::pictlib
