// What the engine's font and string objects point at: a FreeType face at one size and angle
// with its glyphs made on demand, and the glyphs of one string. Private to platform/ddi.
#pragma once

#include "platform/ddi/engine_objects.h"
#include "platform/ddi/winddi.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvia::ddi {

struct EngXform {
    XFORMOBJ xo{}; // first
    FLOATOBJ_XFORM m{};
};
static_assert(offsetof(EngXform, xo) == 0);

struct EngFont {
    FONTOBJ fo{}; // first: a FONTOBJ* is the font's address
    struct Face;
    std::unique_ptr<Face> ft;
    std::string path;
    double emPixels{0};
    double angle{0}; // radians, anticlockwise on the page
    IFIMETRICS ifi{};
    EngXform xform;
    std::vector<BYTE> file; // read when a driver asks for it
    struct Glyph {
        GLYPHDATA data{};
        std::vector<BYTE> bits; // a GLYPHBITS record
        PATHOBJ* outline{nullptr};
        bool metricsDone{false};
    };
    std::map<HGLYPH, Glyph> glyphs;
    EngFont();
    ~EngFont();
};
// A FONTOBJ* is turned back into its font. The members after it (a map, a unique_ptr) make the
// font a type that is not standard-layout, where offsetof is conditionally supported: the
// compilers that build the suite support it, and gcc says so on every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(EngFont, fo) == 0);
#pragma GCC diagnostic pop
inline EngFont* fontOf(FONTOBJ* fo) {
    return reinterpret_cast<EngFont*>(fo);
}

struct EngString {
    STROBJ so{}; // first
    EngFont* font{nullptr};
    std::u16string text;
    std::vector<GLYPHPOS> pos;
    std::vector<GLYPHDEF> defs;
    bool enumerated{false};
};
static_assert(offsetof(EngString, so) == 0);
inline EngString* stringOf(STROBJ* so) {
    return reinterpret_cast<EngString*>(so);
}

// A font file's face at an em height in device pixels, turned by `angle`; null when the file
// cannot be read.
EngFont* createFont(const std::string& file, int faceIndex, double emPixels, double angle,
                    FLONG simulations, ULONG dpi);
void deleteFont(EngFont* font);
// The glyph's metrics and 1-bit image, and its outline when asked; null for a glyph the face
// does not have.
EngFont::Glyph* glyphOf(EngFont& font, HGLYPH glyph, bool outline);
// The face's glyph of a character, 0 (the missing glyph) when it has none.
HGLYPH glyphForChar(EngFont& font, char16_t ch);
// Glyphs (font glyph indexes) with their reference points in device pixels.
EngString* createString(EngFont* font, const std::vector<HGLYPH>& glyphs,
                        const std::vector<POINTL>& positions, const std::u16string& text,
                        const RECTL& background);
void deleteString(EngString* str);

} // namespace orvia::ddi
