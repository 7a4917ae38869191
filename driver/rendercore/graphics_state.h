// The mirror of the device surface's drawing state, kept in the PDEV so that each state
// command is written only when its value changes.
#pragma once

#include "platform/ddi/winddi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Character attributes and the selected font, part of the device state (validity bits first).
inline constexpr DWORD CHAR_ANGLE = 0x1;
inline constexpr DWORD CHAR_SCALE = 0x2;
inline constexpr DWORD CHAR_SHEAR = 0x4;
inline constexpr DWORD CHAR_BOLD = 0x8;
inline constexpr DWORD CHAR_DOWNLOAD_OPEN = 0x10;
inline constexpr DWORD CHAR_FONT_SELECTED = 0x20;
struct CharAttributeCache {
    DWORD valid{0};
    float angle{0}, scaleX{1}, scaleY{1}, shearX{0}, shearY{0}, bold{0};
    LONG fontSize{0};
    WORD fontId{0};
    WORD symbolSet{0};
    std::string fontName;
};

struct PDEV;

// A font downloaded to the device: its header went out once, its glyphs each the first time.
struct DownloadFont {
    char tag[4]{'t', 'q', 'm', 'w'};
    std::uint64_t fileIdentity{0};
    WORD characterCount{0}; // codes below it are tracked in the glyph map
    bool outline{false};
    std::vector<BYTE> glyphMap;
    WORD id{0};
    std::string name;                        // ANSI face name, at most 31 bytes
    std::vector<std::uint64_t> realizations; // engine fonts served (30 at most)
    bool onDevice{false};
    DWORD lastPage{0};
    DWORD glyphs{0};
    DWORD bytes{0};
    std::vector<ULONG> engineFonts; // the engine fonts (FONTOBJ iUniq) that use the record
    PDEV* owner{nullptr};           // the PDEV whose record table holds it
};

// Pattern brushes downloaded in a page cycle through ten ids.
struct PatternCycle {
    DWORD patternSlot{0};
    DWORD lastPatternId{0};
};

} // namespace orvia::rendercore
