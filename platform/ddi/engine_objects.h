// What the engine's handles point at: surfaces with their bits, palettes, and the engine's own
// clip objects. Private to platform/ddi.
#pragma once

#include "platform/ddi/winddi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvia::ddi {

struct EngSurface {
    SURFOBJ so{}; // first: a SURFOBJ* is the surface's address
    std::unique_ptr<BYTE[]> owned;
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

// Pixels of a surface as values of its format: colour indexes up to 8 bits, 0x00RRGGBB above.
ULONG readPixel(const SURFOBJ* so, LONG x, LONG y);
void writePixel(SURFOBJ* so, LONG x, LONG y, ULONG value);

} // namespace orvia::ddi
