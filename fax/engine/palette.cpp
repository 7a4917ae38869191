// The page holder's palettes on the graphics layer: its halftone palette (the 20 static colours
// around a 6-level colour cube and a gray ramp) and the palette of a DIB's colour table.
#include "fax/engine/palette.h"

#include "fax/engine/dib_helpers.h"

#include <vector>

namespace orvia::faxengine {
namespace {

HPALETTE paletteOf(const std::vector<PALETTEENTRY>& entries) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lp->palPalEntry[i] = entries[i];
    }
    return ::CreatePalette(lp);
}

} // namespace

HPALETTE MakeHalftonePalette() {
    return ::CreateHalftonePalette(nullptr);
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib) {
    if (dib == nullptr || dib->biSize != sizeof(BITMAPINFOHEADER))
        return nullptr;
    std::vector<PALETTEENTRY> entries;
    if (dib->biBitCount == 24) {
        for (int b = 0; b < 4; ++b)
            for (int g = 0; g < 8; ++g)
                for (int r = 0; r < 8; ++r)
                    entries.push_back(PALETTEENTRY{BYTE(r * 32), BYTE(g * 32), BYTE(b * 64), 0});
        return paletteOf(entries);
    }
    int count = DIBColorCount(dib);
    if (count == 0)
        return nullptr;
    const RGBQUAD* table = DIBColorTable(dib);
    for (int i = 0; i < count; ++i)
        entries.push_back(PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
    return paletteOf(entries);
}

void DeletePalette(HPALETTE palette) {
    if (palette != nullptr)
        ::DeleteObject(palette);
}

} // namespace orvia::faxengine
