// Logical palettes of the page holder, as palettes of the graphics layer: the 256-colour
// halftone palette made at construction and the palette of a DIB's colour table.
// DeletePalette frees one.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"

namespace orvia::faxengine {

HPALETTE MakeHalftonePalette();
// The colour table of a DIB with a 40-byte header, or a colour cube for 24 bits; none otherwise.
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib);
void DeletePalette(HPALETTE palette);

} // namespace orvia::faxengine
