// Small routines on packed DIBs (header, colour table, bottom-up rows padded to 4 bytes) that
// the page routines share; failures go to the engine's image error cell.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/packed_dib.h"

#include <cstdint>

namespace orvia::faxengine {

// Bytes of one padded row.
constexpr std::uint32_t DIBStride(std::uint32_t width, std::uint32_t bits) {
    return std::uint32_t(gdi::DIBRowBytes(width, bits));
}

// The geometry of packed DIBs is the graphics layer's.
using gdi::DIBBitsAddress;
using gdi::DIBColorCount;
using gdi::DIBColorTable;
using gdi::DIBColorTableSize;
using gdi::DIBHeightOf;
using gdi::DIBWidthOf;

// Address of an image row counted from the top of the image.
inline BYTE* DIBRowFromTop(BITMAPINFOHEADER* dib, std::uint32_t row) {
    return DIBBitsAddress(dib) + std::uint64_t(DIBStride(dib->biWidth, dib->biBitCount)) *
                                     (std::uint32_t(dib->biHeight) - 1 - row);
}

// A new image in locked global memory: a full colour table for 1, 4 and 8 bits, rows cleared.
// Sizes up to 65535 each way; none with 3001.
BITMAPINFOHEADER* CreateDIB(LONG width, LONG height, int bits);
// Releases a block made by CreateDIB or taken in by a reader; none is ignored.
void FreeDIB(const void* dib);
// Total bytes of header, colour table and rows.
std::uint64_t DIBTotalSize(const BITMAPINFOHEADER* dib);

// Puts the grey of level0 in entry 0 of a 1-bit image (and level1 in entry 1), inverting the
// rows when the order changes, so the page looks the same.
void SetBilevelPalette(BYTE level0, BYTE level1, BITMAPINFOHEADER* dib);

// True for a 1-bit image whose entry 0 is black (the first byte of the entry 0).
inline bool IsBlackFirst(const BITMAPINFOHEADER* dib) {
    return DIBColorTable(dib)[0].rgbBlue == 0;
}

} // namespace orvia::faxengine
