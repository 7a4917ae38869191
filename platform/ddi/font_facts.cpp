// Code page bits and style of a font file's face, through FreeType.
#include "platform/ddi/font_facts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <utility>

namespace orvia::ddi {

std::vector<BYTE> charSetsOfCodePages(ULONG range1, ULONG /*range2*/) {
    // {code page bit, character set}: Latin 1, Latin 2, Cyrillic, Greek, Turkish, Hebrew,
    // Arabic, Baltic, Vietnamese, Thai, Japanese, simplified Chinese, Korean, traditional
    // Chinese, Johab, symbol.
    static constexpr std::pair<int, BYTE> kBits[] = {
        {0, 0},   {1, 238},  {2, 204},  {3, 161},  {4, 162},  {5, 177},  {6, 178},  {7, 186},
        {8, 163}, {16, 222}, {17, 128}, {18, 134}, {19, 129}, {20, 136}, {21, 130}, {31, 2}};
    std::vector<BYTE> out;
    for (auto [bit, set] : kBits) {
        if (range1 & (1u << bit)) {
            out.push_back(set);
        }
    }
    return out;
}

std::optional<FontFileFacts> fontFileFacts(const std::string& file, int index) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) {
        return std::nullopt;
    }
    std::optional<FontFileFacts> out;
    FT_Face face = nullptr;
    if (!FT_New_Face(lib, file.c_str(), index, &face)) {
        FontFileFacts f;
        f.sfnt = FT_IS_SFNT(face);
        f.unitsPerEm = USHORT(face->units_per_EM);
        f.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        f.fsSelection = USHORT(((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x1 : 0) |
                               ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x20 : 0));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) {
            f.fsSelection = os2->fsSelection;
            f.weight = os2->usWeightClass;
            if (os2->version >= 1) { // code page ranges came with version 1
                f.charSets =
                    charSetsOfCodePages(ULONG(os2->ulCodePageRange1), ULONG(os2->ulCodePageRange2));
            }
        }
        out = std::move(f);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return out;
}

} // namespace orvia::ddi
