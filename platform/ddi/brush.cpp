// Brushes: solid colours, the six standard hatches and pattern bitmaps. A driver that wants its
// own form of a pattern brush gets it realized once through its DrvRealizeBrush
// (BRUSHOBJ_pvGetRbrush), into memory the brush owns (BRUSHOBJ_pvAllocRbrush).
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/ddi/host.h"

#include <new>

using namespace orvia::ddi;

namespace orvia::ddi {

namespace {
// Rows of the hatches, a set bit being the line, most significant bit leftmost.
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};
} // namespace

HSURF hatchSurface(ULONG style) {
    // Made once and shared read-only by every PDEV, as the engine's standard patterns are.
    static HSURF surfaces[HS_DDI_MAX] = {};
    static bool made = [] {
        for (ULONG s = 0; s < HS_DDI_MAX; ++s) {
            auto h =
                reinterpret_cast<HSURF>(EngCreateBitmap({8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
            if (SURFOBJ* so = EngLockSurface(h)) {
                for (int y = 0; y < 8; ++y) {
                    static_cast<BYTE*>(so->pvScan0)[y * so->lDelta] = kHatchRows[s][y];
                }
            }
            surfaces[s] = h;
        }
        return true;
    }();
    (void)made;
    return style < HS_DDI_MAX ? surfaces[style] : nullptr;
}

bool brushColorAt(const BRUSHOBJ* bo, const POINTL* origin, LONG x, LONG y, ULONG* color) {
    if (bo->iSolidColor != 0xFFFFFFFF) {
        *color = bo->iSolidColor;
        return true;
    }
    const auto* b = reinterpret_cast<const EngBrush*>(bo);
    SURFOBJ* pat = b->pattern ? EngLockSurface(b->pattern) : nullptr;
    if (!pat || !pat->pvScan0) {
        *color = 0;
        return true;
    }
    LONG w = pat->sizlBitmap.cx, h = pat->sizlBitmap.cy;
    LONG px = x - (origin ? origin->x : 0), py = y - (origin ? origin->y : 0);
    px = ((px % w) + w) % w;
    py = ((py % h) + h) % h;
    ULONG v = readPixel(pat, px, py);
    if (pat->iBitmapFormat == BMF_1BPP) {
        *color = b->colors[v & 1];
        return b->hatch >= HS_DDI_MAX || v != 0;
    }
    *color = v;
    return true;
}

} // namespace orvia::ddi

void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size) {
    if (!brush || brush->iSolidColor != 0xFFFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = reinterpret_cast<EngBrush*>(brush);
    b->realized.reset(new (std::nothrow) BYTE[size ? size : 1]());
    if (!b->realized) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    brush->pvRbrush = b->realized.get();
    return brush->pvRbrush;
}

void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
    if (!brush || brush->iSolidColor != 0xFFFFFFFF) {
        return nullptr; // a solid brush has nothing to realize
    }
    auto* b = reinterpret_cast<EngBrush*>(brush);
    if (!brush->pvRbrush && !b->realizeTried && b->target) {
        b->realizeTried = true; // a driver that declines once is not asked again for this brush
        DriverHost* host = b->target->hdev ? hostOf(b->target->hdev) : nullptr;
        auto realize = host ? host->entryAs<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush) : nullptr;
        SURFOBJ* pattern = b->pattern ? EngLockSurface(b->pattern) : nullptr;
        if (realize && pattern &&
            !realize(brush, b->target, pattern, nullptr, &b->xlate,
                     b->hatch < HS_DDI_MAX ? b->hatch : HS_DDI_MAX)) {
            b->realized.reset();
            brush->pvRbrush = nullptr;
        }
    }
    return brush->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
    return brush ? brush->iSolidColor : 0xFFFFFFFF;
}
