// The halftone palette: the 20 fixed system colours around a 6-level colour cube and a grey
// ramp, so that dithered pages (six levels per channel) show with the cube's colours.
#include "fax/engine/palette.h"

#include "fax/engine/dib_helpers.h"

#include <new>

namespace orvia::faxengine {
namespace {

constexpr PALETTEENTRY kFirstTen[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {164, 202, 240, 0},
};
constexpr PALETTEENTRY kLastTen[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

bool isExtreme(int level) {
    return level == 0 || level == 255;
}

} // namespace

HPALETTE MakeHalftonePalette() {
    auto* palette = new (std::nothrow) LogicalPalette;
    if (palette == nullptr)
        return nullptr;
    palette->entries.reserve(256);
    palette->entries.assign(std::begin(kFirstTen), std::end(kFirstTen));
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51) {
                if (isExtreme(r) && isExtreme(g) && isExtreme(b))
                    continue;
                palette->entries.push_back(PALETTEENTRY{BYTE(r), BYTE(g), BYTE(b), 0});
            }
    for (int i = 1; i <= 28; ++i)
        palette->entries.push_back(PALETTEENTRY{BYTE(i * 9), BYTE(i * 9), BYTE(i * 9), 0});
    palette->entries.insert(palette->entries.end(), std::begin(kLastTen), std::end(kLastTen));
    return palette;
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* dib) {
    if (dib == nullptr || dib->biSize != sizeof(BITMAPINFOHEADER))
        return nullptr;
    if (dib->biBitCount == 24) {
        auto* palette = new (std::nothrow) LogicalPalette;
        if (palette == nullptr)
            return nullptr;
        for (int b = 0; b < 4; ++b)
            for (int g = 0; g < 8; ++g)
                for (int r = 0; r < 8; ++r)
                    palette->entries.push_back(
                        PALETTEENTRY{BYTE(r * 32), BYTE(g * 32), BYTE(b * 64), 0});
        return palette;
    }
    int count = DIBColorEntries(dib);
    if (count == 0)
        return nullptr;
    auto* palette = new (std::nothrow) LogicalPalette;
    if (palette == nullptr)
        return nullptr;
    const RGBQUAD* table = DIBColors(dib);
    for (int i = 0; i < count; ++i)
        palette->entries.push_back(
            PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
    return palette;
}

void DeletePalette(HPALETTE palette) {
    delete palette;
}

} // namespace orvia::faxengine
