// Logical palettes of the page holder: the 256-colour halftone palette made at construction and
// the palette of a DIB's colour table. A palette handle owns its entries; DeletePalette frees it.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstddef>
#include <vector>

namespace orvia::faxengine {

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4 && offsetof(PALETTEENTRY, peFlags) == 3);

struct LogicalPalette {
    WORD palVersion{0x300};
    std::vector<PALETTEENTRY> entries;
};
using HPALETTE = LogicalPalette*;

HPALETTE MakeHalftonePalette();
// The colour table of a DIB with a 40-byte header, or a colour cube for 24 bits; none otherwise.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib);
void DeletePalette(HPALETTE palette);

} // namespace orvia::faxengine
