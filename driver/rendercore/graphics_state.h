// The mirror of the device surface's drawing state, kept in the PDEV so that each state
// command is written only when its value changes.
#pragma once

#include "platform/ddi/winddi.h"

namespace orvia::rendercore {

// Source bits of GraphicsStateCache::flSources.
inline constexpr WORD SRC_PEN_MASK = 0x000F;
inline constexpr WORD SRC_PEN_NULL = 0x0001;
inline constexpr WORD SRC_PEN_SOLID = 0x0002;
inline constexpr WORD SRC_BRUSH_MASK = 0x00F0;
inline constexpr WORD SRC_BRUSH_NULL = 0x0010;
inline constexpr WORD SRC_BRUSH_SOLID = 0x0020;
inline constexpr WORD SRC_BRUSH_PATTERN = 0x0080;
inline constexpr WORD SRC_DASHED = 0x0200;
inline constexpr WORD SRC_CLIP_PAGE = 0x0400;
inline constexpr WORD SRC_MONO_PALETTE = 0x0800;

// What is in force on the device, so that each state command goes out only on a change.
struct GraphicsStateCache {
    WORD flSources{0};
    DWORD crPen{0};
    DWORD crBrush{0};
    BYTE bLineJoin{255};
    BYTE bLineCap{255};
    LONG lMiterLimit{-1};
    LONG lPenWidth{0};
    BYTE bFillRule{0};
    DWORD ulClipId{0};
    RECTL rclClipBounds{};
    DWORD ulRop{252};
    WORD wSourceTxMode{0};
    WORD wPaintTxMode{0};
};

// Pattern brushes downloaded in a page cycle through ten ids.
struct PatternCycle {
    DWORD patternSlot{0};
    DWORD lastPatternId{0};
};

} // namespace orvia::rendercore
