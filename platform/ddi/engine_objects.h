// What the engine's handles point at: surfaces with their bits, palettes, and the engine's own
// clip objects. Private to platform/ddi.
#pragma once

#include "platform/ddi/winddi.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orvia::ddi {

struct FreeBits {
    void operator()(BYTE* bits) const { std::free(bits); }
};

struct EngSurface {
    SURFOBJ so{}; // first: a SURFOBJ* is the surface's address
    std::unique_ptr<BYTE, FreeBits> owned;
    FLONG hooks{0};
    bool banding{false};
    int bpp{0};
};
static_assert(offsetof(EngSurface, so) == 0);

EngSurface* surfaceOf(HSURF h);
inline EngSurface* surfaceOf(SURFOBJ* so) {
    return reinterpret_cast<EngSurface*>(so);
}
int bitsPerPixel(ULONG format);
// Row bytes of a bitmap, padded to 4 bytes.
inline LONG strideOf(LONG width, int bpp) {
    return LONG(((std::int64_t(width) * bpp + 31) / 32) * 4);
}

struct EngPalette {
    ULONG mode{0};
    std::vector<ULONG> colors; // 0x00RRGGBB
};

// A clip object made by the engine: bounds and, when complex, its rectangles.
struct EngClip {
    CLIPOBJ co{};
    std::vector<RECTL> rects;
    std::size_t next{0};
};
static_assert(offsetof(EngClip, co) == 0);

// The rectangles to draw: `target` cut by the clip and the surface.
std::vector<RECTL> clipRects(SURFOBJ* dst, CLIPOBJ* clip, const RECTL& target);

// A path the engine made: runs of lines or Beziers in 28.4 device coordinates.
struct EngPath {
    PATHOBJ po{};               // first: a PATHOBJ* is the path's address
    std::vector<PATHDATA> runs; // pptfx index into points until enumeration starts
    std::vector<POINTFIX> points;
    std::vector<std::size_t> starts; // first point of each run
    std::size_t next{0};
    bool open{false}; // a subpath is going on
};
static_assert(offsetof(EngPath, po) == 0);
inline EngPath* pathOf(PATHOBJ* po) {
    return reinterpret_cast<EngPath*>(po);
}

// A brush as the engine knows it: a solid colour, or a pattern of device colours (a 1-bit
// pattern through two colours; a hatch's index 0 is its background).
struct EngBrush {
    BRUSHOBJ bo{}; // first
    SURFOBJ* target{nullptr};
    HSURF pattern{nullptr}; // engine bitmap; owned when ownsPattern
    bool ownsPattern{false};
    ULONG hatch{0xFFFFFFFF}; // HS_ style, or none
    ULONG colors[2]{0, 0};   // device colours of a 1-bit pattern's indexes
    XLATEOBJ xlate{};
    ULONG xlateTable[2]{0, 0};
    std::unique_ptr<BYTE[]> realized;
    bool realizeTried{false};
};
static_assert(offsetof(EngBrush, bo) == 0);
// The brush's device colour at a surface pixel with the brush origin; false for a hatch's
// background pixels, which take the mix's background operation.
bool brushColorAt(const BRUSHOBJ* bo, const POINTL* origin, LONG x, LONG y, ULONG* color);

// The six hatch patterns the engine hands a driver's PDEV: 8 x 8 1-bit bitmaps, a set bit
// being the hatch line.
HSURF hatchSurface(ULONG style);

// Pixels of a surface as values of its format: colour indexes up to 8 bits, 0x00RRGGBB above
// (16-bit 5-5-5 pixels widened to 8 bits a colour, and narrowed again when written).
ULONG readPixel(const SURFOBJ* so, LONG x, LONG y);
void writePixel(SURFOBJ* so, LONG x, LONG y, ULONG value);
// A pixel as stored in the format (a 16-bit pixel's two bytes) as readPixel gives it.
ULONG pixelValue(ULONG format, ULONG raw);

} // namespace orvia::ddi
