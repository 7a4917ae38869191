// Text on the device surface: the font (a downloaded outline or bitmap font, or glyph images),
// the character attributes, the text colour, and runs of character codes with their advances.
#include "driver/rendercore/vector_text.h"
#include "driver/rendercore/device_fonts.h"
#include "driver/rendercore/emf_record.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace orvia::rendercore {

namespace {

constexpr double kPi = 3.14159265358979323846;

// FNV-1a hash. Passing an earlier result as h continues it, so several blocks can be hashed into
// one value; the order of the blocks matters.
std::uint64_t fnv(std::span<const std::uint8_t> data, std::uint64_t h = 1469598103934665603ull) {
    for (std::uint8_t b : data) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

// Direction of a vector in degrees, 0 to 360, anticlockwise on the page (y grows downwards).
double vectorAngle(double x, double y) {
    // Up the page, (0, -1), gives 90; down the page, (0, 1), gives -90 and then 270.
    double a = std::atan2(-y, x) * 180.0 / kPi;
    return a < 0 ? a + 360.0 : a;
}

struct CharTransform {
    float shearX{0}, shearY{0}, scaleX{1}, scaleY{1}, angle{0};
};

// Splits the font's transform into a turn, a horizontal scale relative to the height, and a shear,
// which the device applies to the font selected at its em height. Without a transform, only the
// simulated italic shear is returned.
CharTransform computeCharTransform(FONTOBJ* font) {
    CharTransform c;
    if (font->flFontType & FO_SIM_ITALIC) {
        c.shearX = 0.309017f;
    }
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    if (XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font), &m) == 0xFFFFFFFF) {
        return c;
    }
    // The factor of 10000 keeps four decimals of the matrix through the integer length
    // calculation.
    double ux = m.eM11 * 10000, uy = m.eM12 * 10000, vx = m.eM21 * 10000, vy = m.eM22 * 10000;
    double sx = integerHypot(LONG(std::lround(ux)), LONG(std::lround(uy)));
    double sy = integerHypot(LONG(std::lround(vx)), LONG(std::lround(vy)));
    double ax = vectorAngle(ux, uy), ay = vectorAngle(vx, vy);
    // Text runs along U; V points down the glyph (y down on the page), so upright text has
    // V at 270 degrees and d = 90 after turning V up.
    double d = vectorAngle(-vx, -vy) - ax;
    if (d < 0) {
        d += 360;
    }
    int mirror = 1;
    // Within a tenth of a degree of upright the glyphs count as unsheared, and a simulated italic
    // shear set above survives. Beyond that, the shear taken from the matrix replaces it.
    if (std::fabs(d - 90) > 0.1) {
        // More than 180 degrees between the axes means a mirrored face. It is expressed as a
        // negative horizontal scale: a transform of -1 and 1 has ax = 180 and d = 270, which
        // become ax = 0 and d = 90, with scaleX -1 and no turn.
        if (d - 180 > 0.1) {
            mirror = -1;
            ax = 180 - ax;
            if (ax < 0) {
                ax += 360;
            }
            d -= 180;
        }
        // The true height of a slanted glyph is the part of V at right angles to U, hence the
        // sine. At d = 60 the height shrinks to 0.866 of V and the shear is -0.577. The test keeps
        // a collapsed matrix from dividing by zero.
        double s = std::sin(d * kPi / 180);
        if (d > 0.1 && s != 0) {
            sy *= s;
            c.shearX = float(-std::cos(d * kPi / 180) / s);
        }
    }
    // The angle sent runs opposite to ax: text going up the page has ax = 90 and sends 270. A
    // mirrored face turns the other way, so its angle is flipped back.
    double angle = ax != 0 ? 360 - ax : 0;
    if (mirror == -1 && angle != 0) {
        angle = 360 - angle;
    }
    c.angle = float(std::fmod(angle, 360.0));
    // Only the ratio of width to height is sent as a scale, because the font size already carries
    // the height: lengths of 20000 and 10000 give 2. A height of zero leaves the scale at 1 or -1.
    if (sy > 0 && sx != sy) {
        c.scaleX = float(mirror * sx / sy);
    } else {
        c.scaleX = float(mirror);
    }
    (void)ay;
    return c;
}

// Angle, scale and shear share one test and go out together when one of them differs; the bold
// weight is tracked on its own. The valid bits matter as much as the values: after
// resetGraphicsState has cleared them, equal values are sent again.
bool writeCharAttributes(PDEV& p, const CharTransform& c, float bold) {
    CharAttributeCache& a = p.chars;
    Tokens t;
    const DWORD all = CHAR_ANGLE | CHAR_SCALE | CHAR_SHEAR;
    if ((a.valid & all) != all || a.shearX != c.shearX || a.shearY != c.shearY ||
        a.scaleX != c.scaleX || a.scaleY != c.scaleY || a.angle != c.angle) {
        if (c.shearX != 0 || c.shearY != 0) {
            t.tag(0xD5).le32(std::bit_cast<std::uint32_t>(c.shearX));
            t.le32(std::bit_cast<std::uint32_t>(c.shearY));
        } else {
            t.tag(0xD0).byte(0).byte(0);
        }
        t.attr(0xA5).op(0x66);
        t.tag(0xD5).le32(std::bit_cast<std::uint32_t>(c.scaleX));
        t.le32(std::bit_cast<std::uint32_t>(c.scaleY)).attr(0xA4).op(0x65);
        if (c.angle != 0) {
            t.real32(c.angle);
        } else {
            t.sint16(0);
        }
        t.attr(0xA1).op(0x64);
        a.shearX = c.shearX;
        a.shearY = c.shearY;
        a.scaleX = c.scaleX;
        a.scaleY = c.scaleY;
        a.angle = c.angle;
        a.valid |= all;
    }
    if (!(a.valid & CHAR_BOLD) || a.bold != bold) {
        t.real32(bold).attr(0xB1).op(0x7D);
        a.bold = bold;
        a.valid |= CHAR_BOLD;
    }
    return t.send(p);
}

// Em height in device units, from the vertical axis of the font's transform: 2048 units per em at
// a scale of 0.05 give 102. The result is -1 when the metrics or the transform cannot be had.
LONG fontEmHeight(FONTOBJ* font) {
    IFIMETRICS* ifi = FONTOBJ_pifi(font);
    FLOATOBJ_XFORM m{};
    if (!ifi || XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font), &m) == 0xFFFFFFFF) {
        return -1;
    }
    double em = ifi->fwdUnitsPerEm;
    return integerHypot(LONG(std::lround(m.eM21 * em)), LONG(std::lround(m.eM22 * em)));
}

// Selects a downloaded font unless the cache shows the same size, identifier and name with symbol
// set 0. The cache is updated after a successful write, so a failed selection is tried again.
bool selectFont(PDEV& p, const DownloadFont& f, LONG size) {
    CharAttributeCache& a = p.chars;
    if ((a.valid & CHAR_FONT_SELECTED) && a.fontSize == size && a.fontId == f.id &&
        a.symbolSet == 0 && a.fontName == f.name) {
        return true;
    }
    Tokens t;
    fontNameTokens(t, f.name, f.id);
    t.real32(float(size)).attr(0xA6).uint16(0).attr(0xAA).op(0x6F);
    if (!t.send(p)) {
        return false;
    }
    a.fontSize = size;
    a.fontId = f.id;
    a.symbolSet = 0;
    a.fontName = f.name;
    a.valid |= CHAR_FONT_SELECTED;
    return true;
}

// A device font by its name and symbol set.
bool selectDeviceFont(PDEV& p, const DeviceFontEntry& e, LONG size) {
    CharAttributeCache& a = p.chars;
    // The name field may fill its array without a terminating zero, so the length is bounded by
    // the array.
    const std::string name(e.deviceName, strnlen(e.deviceName, sizeof e.deviceName));
    // An identifier of 0 in the cache stands for a device font. Downloaded and device fonts share
    // this cache, so each selection compares and stores the identifier and symbol set as well.
    if ((a.valid & CHAR_FONT_SELECTED) && a.fontSize == size && a.fontId == 0 &&
        a.symbolSet == e.symbolSet && a.fontName == name) {
        return true;
    }
    Tokens t;
    t.tag(0xC8).uint16(unsigned(name.size()));
    t.bytes(std::span<const BYTE>(reinterpret_cast<const BYTE*>(name.data()), name.size()));
    t.attr(0xA8);
    t.real32(float(size)).attr(0xA6).uint16(e.symbolSet).attr(0xAA).op(0x6F);
    if (!t.send(p)) {
        return false;
    }
    a.fontSize = size;
    a.fontId = 0;
    a.symbolSet = e.symbolSet;
    a.fontName = name;
    a.valid |= CHAR_FONT_SELECTED;
    return true;
}

// The text colour: solid brush, source transparent, the page's raster operation.
bool setTextColor(PDEV& p, BRUSHOBJ* fore) {
    // A brush that is missing or has no single colour prints as black.
    DWORD color = fore && fore->iSolidColor != 0xFFFFFFFF ? fore->iSolidColor : 0;
    const DRVPRIVATE& pr = p.devmode.p();
    // Text forced to black leaves white alone, since white text on a dark ground would otherwise
    // vanish.
    if ((pr.dwCaps2 & 0x400) && pr.wTextAsBlack && color != 0xFFFFFF) {
        color = 0;
    }
    if (!selectSolidBrush(p, color)) {
        return false;
    }
    setTransparency(p, 0, 1);
    setRop(p, 252);
    return true;
}

// The face name in the ANSI code page: characters beyond it become '?'.
std::string ansiName(const char* utf8) {
    std::string out;
    // A lead byte of a multi-byte character adds one '?' and its continuation bytes add nothing,
    // so a two-byte letter becomes a single '?'. The result stops at 31 characters.
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
         *s && out.size() < 31; ++s) {
        if (*s < 0x80) {
            out.push_back(char(*s));
        } else if ((*s & 0xC0) == 0xC0) {
            out.push_back('?');
        }
    }
    return out;
}

// Gathers what the text path needs to know about the font: its kind, name, file, output mode and
// the keys that identify it. False means the font has no metrics; a missing font file is not an
// error but moves mode 1 to mode 2.
bool fillContext(PDEV& p, FONTOBJ* font, TextContext& tc) {
    IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (!ifi) {
        return false;
    }
    tc.trueType = font->flFontType & FO_TYPE_TRUETYPE;
    tc.raster = font->flFontType & FO_TYPE_RASTER;
    tc.faceName = ansiName(ifi->familyName);
    tc.glyphCount = ifi->cGlyphs;
    const WORD fontWord = p.devmode.p().wFontMode;
    // Mode 8 draws glyph images, mode 1 downloads outlines and mode 2 bitmaps. Bit 0x4 wins over
    // bit 0x2. vecTextOut may later replace the choice with 4, a device font.
    tc.mode = (fontWord & 0x4) ? 8 : (fontWord & 0x2) ? 2 : 1;
    if (tc.mode == 1 && (font->flFontType & FO_SIM_BOLD)) {
        tc.mode = 2;
    }
    ULONG size = 0;
    auto* file = static_cast<const std::uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    if (file && size) {
        std::span<const std::uint8_t> bytes(file, size);
        if (TrueTypeFile::isCollection(bytes)) {
            // iFace counts from 1 and the faces of a collection from 0, so face 3 becomes index 2.
            // It serves as the preference beside the panose match.
            unsigned preferred = font->iFace > 0 ? unsigned(font->iFace - 1) : 0;
            tc.faceIndex = TrueTypeFile::selectCollectionFace(bytes, ifi->panose, preferred);
        }
        tc.haveTtf = tc.ttf.open(bytes, tc.faceIndex);
        // The file's size, its face's table directory (tags, checksums, places) and head table
        // tell one font file from another without reading all of it at every call.
        std::uint64_t id = fnv(bytes.first(std::min<std::size_t>(bytes.size(), 12)), size);
        for (const auto& t : tc.ttf.tables()) {
            // The table's place is stored as an offset from the start of the file, not as an
            // address, so the key stays the same when the file is mapped elsewhere.
            const std::uint64_t rec[3] = {t.tag, t.data.size(),
                                          std::uint64_t(t.data.data() - bytes.data())};
            id = fnv(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rec),
                                                   sizeof rec),
                     id);
        }
        id = fnv(tc.ttf.table("head"), id);
        // The face index goes into the top byte, which keeps the faces of one collection apart.
        tc.fileIdentity = id ^ (std::uint64_t(tc.faceIndex) << 56);
    }
    // An outline download needs these four tables; without one of them the font goes out as
    // bitmaps.
    if (tc.mode == 1 &&
        (!tc.haveTtf || tc.ttf.table("cmap").empty() || tc.ttf.table("head").empty() ||
         tc.ttf.table("maxp").empty() || tc.ttf.table("glyf").empty())) {
        tc.mode = 2;
    }
    // Mode 1 goes by the glyph count of the font file, which replaces the one from the metrics. It
    // has to follow the last change of mode in this method.
    if (tc.mode == 1) {
        tc.glyphCount = tc.ttf.glyphCount();
    }
    // A bitmap font is one size, turn and simulation of the face.
    FLOATOBJ_XFORM m{};
    XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(font), &m);
    // Without a font file the identity is 0 and the key is simply iUniq. With one, the key comes
    // from the file, the matrix and the simulation flags, so the same realization is recognised
    // under another iUniq.
    std::uint64_t key = tc.fileIdentity ^ font->iUniq;
    if (tc.fileIdentity) {
        key =
            fnv(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&m), sizeof m),
                tc.fileIdentity ^ (font->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC)));
    }
    tc.realization = key;
    return true;
}

} // namespace

// Writes one run: the start position, the codes, then the advances along x and y. An empty run
// succeeds without output; fewer positions than codes is a failure.
bool writeTextRun(PDEV& p, const std::vector<unsigned>& codes,
                  const std::vector<POINTL>& positions) {
    const std::size_t n = codes.size();
    if (n == 0 || positions.size() < n) {
        return n == 0;
    }
    Tokens t;
    auto s16 = [](LONG v) { return unsigned(std::clamp<LONG>(v, -32768, 32767)) & 0xFFFF; };
    // A start left of or above the origin is preceded by a move to 0, 0.
    if (positions[0].x < 0 || positions[0].y < 0) {
        t.tag(0xD3).le16(0).le16(0).attr(0x4C).op(0x6B);
    }
    t.tag(0xD3).le16(s16(positions[0].x)).le16(s16(positions[0].y)).attr(0x4C).op(0x6B);
    // One code of 256 or more makes the whole run 16 bits wide, since the array has a single
    // element size.
    const bool wide = std::any_of(codes.begin(), codes.end(), [](unsigned c) { return c >= 256; });
    t.tag(wide ? 0xC9 : 0xC8).uint16(unsigned(n));
    for (unsigned c : codes) {
        if (wide) {
            t.le16(c & 0xFFFF);
        } else {
            t.byte(c);
        }
    }
    t.attr(0xAB);
    if (n > 1) {
        for (int axis = 0; axis < 2; ++axis) {
            // The array needs as many entries as there are codes, so the last advance stays 0.
            // Positions 100, 110 and 125 give 10, 15, 0.
            std::vector<LONG> adv(n, 0);
            bool big = false, negative = false, any = false;
            for (std::size_t i = 0; i + 1 < n; ++i) {
                adv[i] = axis == 0 ? positions[i + 1].x - positions[i].x
                                   : positions[i + 1].y - positions[i].y;
                big = big || adv[i] >= 256 || adv[i] <= -256;
                negative = negative || adv[i] < 0;
                any = any || adv[i] != 0;
            }
            // An axis without movement is left out, so plain horizontal text sends no y advances.
            if (!any) {
                continue;
            }
            // The smallest form that holds the values is chosen: bytes for 0 to 255, 16 bits for
            // larger ones, and the signed form as soon as one is negative, even a small one such
            // as -5.
            const BYTE tag = negative ? 0xCB : big ? 0xC9 : 0xC8;
            t.tag(tag).uint16(unsigned(n));
            for (LONG a : adv) {
                if (tag == 0xC8) {
                    t.byte(unsigned(a));
                } else {
                    t.le16(s16(a));
                }
            }
            t.attr(axis == 0 ? 0xAF : 0xB0);
        }
    }
    t.op(0xA8);
    return t.send(p);
}

// Prepares the font context, clip and background once, then prints the string batch by batch in
// the chosen mode, and the extra rectangles last. The engine and the recorder are tried before the
// context is built, so they do not depend on it.
BOOL vecTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
    PDEV* p = pdevOf(so);
    if (!p || !str || !font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    setAbortHandle(*p, nullptr);
    if (p->bRaster) {
        return EngTextOut(so, str, font, clip, extra, opaque, fore, back, org, mix);
    }
    if (int route = emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordTextOut(*p, str, font, clip, extra, opaque, fore, back, mix)
                          : route;
    }
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    if (!(p->flState & STATE_PAGE_OPEN) || ((p->flOverlay & 1) && p->cPagesStarted > 1)) {
        return TRUE;
    }
    TextContext tc;
    if (!fillContext(*p, font, tc)) {
        return FALSE;
    }
    if ((font->flFontType & FO_SIM_BOLD) && (font->flFontType & 0x1000000)) {
        tc.embolden = true;
        LONG em = fontEmHeight(font);
        tc.emboldenOffset = em > 0 ? LONG(em * (1.0 / 84) + 0.5) : 0;
    }
    // A device font in place of the TrueType face, unless the string says no or holds glyph
    // indexes without its characters.
    std::optional<DeviceFontEntry> deviceFont;
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    if (!(str->flAccel & (SO_DO_NOT_SUBSTITUTE_DEVICE_FONT | SO_GLYPHINDEX_TEXTOUT)) &&
        str->pwszOrg && ifi) {
        std::u16string chars(reinterpret_cast<const char16_t*>(str->pwszOrg), str->cGlyphs);
        deviceFont = findDeviceFont(*p, tc.faceName, stringCharsetClass(chars, ifi->jWinCharSet));
        if (deviceFont) {
            tc.mode = 4;
        }
    }
    // The clip and the opaque rectangle come before the glyphs; a background painted later would
    // cover the text.
    if (!selectClipForDrawing(*p, clip)) {
        return FALSE;
    }
    if (opaque && back && back->iSolidColor != 0xFFFFFFFF) {
        fillSolidRect(*p, *opaque, back->iSolidColor, 0xF0, false);
    }
    STROBJ_vEnumStart(str);
    ULONG charAt = 0; // the string's character of the batch's first glyph
    BOOL more = TRUE;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(str, &count, &gp);
        // An empty batch does not end the string; the value returned by the enumeration decides
        // that.
        if (count == 0 || !gp) {
            continue;
        }
        std::vector<HGLYPH> handles;
        std::vector<POINTL> positions;
        tc.codes.clear();
        for (ULONG i = 0; i < count; ++i) {
            handles.push_back(gp[i].hg);
            positions.push_back(gp[i].ptl);
            // The string carries the face's glyph indexes: each is its own code.
            tc.codes.push_back(gp[i].hg & 0xFFFF);
        }
        if (tc.mode == 4) {
            if (!tc.haveTtf || tc.ttf.table("hmtx").empty()) {
                return FALSE;
            }
            const bool symbol = ifi->jWinCharSet & 2;
            tc.codes.clear();
            for (ULONG i = 0; i < count; ++i) {
                // A device font is addressed by characters, not glyph indexes. charAt runs on
                // across batches, because the character array covers the whole string while each
                // batch starts again at 0.
                unsigned ch = charAt < str->cGlyphs ? unsigned(str->pwszOrg[charAt]) : 0;
                ++charAt;
                // Symbol fonts keep their characters from 0xF000 up; adding 0x1000 and cutting to
                // 16 bits turns 0xF041 into 0x41.
                tc.codes.push_back(symbol && ch >= 0xF000 ? (ch + 0x1000) & 0xFFFF
                                                          : mapToCodePage1252(ch));
            }
            float bold = (font->flFontType & FO_SIM_BOLD) ? 0.015f : 0.0f;
            if (!writeCharAttributes(*p, computeCharTransform(font), bold) ||
                !setTextColor(*p, fore) || !selectDeviceFont(*p, *deviceFont, fontEmHeight(font)) ||
                !writeTextRun(*p, tc.codes, positions)) {
                return FALSE;
            }
            continue;
        }
        if (tc.mode == 8) {
            if (!setTextColor(*p, fore) || !drawGlyphImages(*p, font, gp, count, clip)) {
                return FALSE;
            }
            continue;
        }
        // The order matters: the header download provides tc.record, which the next steps
        // dereference, and the glyphs have to be on the device before the run that uses them.
        if (!downloadFontHeader(*p, tc, count)) {
            return FALSE;
        }
        attachFont(*p, font, *tc.record);
        if (!downloadGlyphs(*p, tc, font, handles)) {
            return FALSE;
        }
        if (!setTextColor(*p, fore)) {
            return FALSE;
        }
        // A bitmap font is already rendered with its turn and scale, so it keeps the neutral
        // transform; applying the matrix again would distort it twice.
        CharTransform c;
        if (tc.mode == 1) {
            c = computeCharTransform(font);
        }
        float bold = tc.mode == 1 && (font->flFontType & FO_SIM_BOLD) ? 0.015f : 0.0f;
        if (!writeCharAttributes(*p, c, bold)) {
            return FALSE;
        }
        LONG size = tc.mode == 1 ? fontEmHeight(font) : fontEmHeight(font);
        if (!selectFont(*p, *tc.record, size) || !writeTextRun(*p, tc.codes, positions)) {
            return FALSE;
        }
    }
    // The list ends at a rectangle whose four sides are all 0. One that is merely empty, such as
    // 5, 5, 5, 5, does not end it. A null list skips the loop.
    for (RECTL* r = extra;
         r && !(r->left == r->right && r->top == r->bottom && r->right == 0 && r->top == 0); ++r) {
        if (fore && fore->iSolidColor != 0xFFFFFFFF) {
            fillSolidRect(*p, *r, fore->iSolidColor, 0xF0, false);
        }
    }
    return TRUE;
}

} // namespace orvia::rendercore
