// Text on the device surface and the fonts it downloads.
#pragma once

#include "driver/rendercore/truetype.h"
#include "driver/rendercore/vector.h"

namespace orvia::rendercore {

// What one text call works with.
struct TextContext {
    WORD mode{0}; // 1 downloaded outline font, 2 downloaded bitmap font, 8 glyph images
    bool trueType{false};
    bool raster{false};
    bool embolden{false};
    LONG emboldenOffset{0};
    std::vector<std::uint8_t> fileBytes; // the font file, when the engine gives it
    TrueTypeFile ttf;
    bool haveTtf{false};
    unsigned faceIndex{0};
    std::uint64_t fileIdentity{0}; // the file's bytes and face: one outline font serves all sizes
    std::uint64_t realization{0};  // also the size, turn and simulations: one bitmap font
    unsigned glyphCount{0};
    std::string faceName;
    std::vector<unsigned> codes;
    DownloadFont* record{nullptr};
};

void fontNameTokens(Tokens& t, const std::string& name, WORD id);
// The GT segment of a face: its offset table, directory and the tables the device needs.
std::vector<BYTE> trueTypeSegment(const TrueTypeFile& ttf, bool classOne);
DownloadFont* findDownloadFont(PDEV& p, const TextContext& tc);
// The font's header on the device (once per record); false when the font cannot be sent.
bool downloadFontHeader(PDEV& p, TextContext& tc, unsigned batch);
bool downloadGlyphs(PDEV& p, TextContext& tc, FONTOBJ* font, const std::vector<HGLYPH>& handles);

// A run of character codes at the glyphs' positions (`positions` in device pixels).
bool writeTextRun(PDEV& p, const std::vector<unsigned>& codes,
                  const std::vector<POINTL>& positions);

// The engine font uses the record from now on (its consumer pointer); a record it used before
// is let go of.
void attachFont(PDEV& p, FONTOBJ* font, DownloadFont& record);
// The engine destroys a font: its record goes once no other font uses it, removed from the
// device while a job is open.
void vecDestroyFont(FONTOBJ* font);
// The job has ended and the device has forgotten its downloaded fonts: the slots are freed, and
// a later document downloads what it uses again. Records no engine font uses go now.
void forgetDownloadedFonts(PDEV& p);
// Glyphs as one-bit images at their places, cut to the clip's bounds (text colour and state
// already set).
bool drawGlyphImages(PDEV& p, FONTOBJ* font, const GLYPHPOS* gp, ULONG count, CLIPOBJ* clip);
// Glyphs are cached by the engine as bitmaps.
ULONG vecGetGlyphMode(DHPDEV pdev, FONTOBJ* font);

BOOL vecTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                POINTL*, MIX);

} // namespace orvia::rendercore
