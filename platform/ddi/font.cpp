// Fonts and strings as a driver sees them, on FreeType: FONTOBJ (glyph images and outlines,
// the font's transform, metrics and file), STROBJ (the glyphs of one string and where they
// go), EngTextOut (the engine drawing glyph images) and EngComputeGlyphSet. This file is where
// the engine meets FreeType.
#include "platform/ddi/font_objects.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/font_facts.h"
#include "platform/gdi/rop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace orvia::ddi {

// Opens a font file with FreeType at one size and angle and turns its glyphs into 1-bit images and
// 28.4 paths on demand. createFont prepares the face, transform and metrics; glyphOf fills a
// glyph's entry in the font's map on first request, and both FONTOBJ_cGetGlyphs and STROBJ_bEnum
// draw on that entry. createString pairs glyph handles with positions but leaves the images out
// until STROBJ_bEnum, so EngTextOut enumerates before it draws. Strings refer to their font and
// driver-visible images and paths belong to it, so a font has to outlive its strings.
struct EngFont::Face {
    FT_Library lib{nullptr};
    FT_Face face{nullptr};
    // The face goes before the library that made it, since FT_Done_FreeType also destroys the
    // faces it still holds. The null tests cover a font whose creation stopped half way.
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
        if (lib) {
            FT_Done_FreeType(lib);
        }
    }
};

// Constructor and destructor are defined here because destroying what ft points at needs the
// complete Face, which is private to this file.
EngFont::EngFont() = default;
EngFont::~EngFont() {
    for (auto& [g, d] : glyphs) {
        // Images free themselves with the map, but a path comes from EngCreatePath and has to go
        // back through EngDeletePath.
        if (d.outline) {
            EngDeletePath(d.outline);
        }
    }
}

namespace {

// Atomic, so fonts made at the same time on different threads still get different numbers.
std::atomic<ULONG> g_fontUniq{1};

// FreeType's 26.6 outline points (y up) as the engine's 28.4 device points (y down).
POINTFIX fixOf(const FT_Vector* v) {
    // FreeType counts 64 units to the pixel and the engine 16, hence the division by 4: a point
    // 1.5 pixels above the baseline, y = 96, becomes -24. Remainders are dropped towards zero.
    return POINTFIX{LONG(v->x / 4), LONG(-v->y / 4)};
}

// State carried through FreeType's user pointer while an outline is decomposed. The callbacks
// receive no start point, so each one records where it ended for the curve that may follow.
struct OutlineSink {
    PATHOBJ* path;
    // Kept in FreeType's 26.6 units, so the control points of a conic are not computed from an
    // already rounded position.
    FT_Vector last{0, 0};
    bool open{false};
};

// FreeType reports where a contour starts but not where it ends, so a new start closes the figure
// before it; glyphOf closes the last one. Returning 0 lets the decomposition go on.
int outlineMove(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    if (s->open) {
        PATHOBJ_bCloseFigure(s->path);
    }
    PATHOBJ_bMoveTo(s->path, fixOf(to));
    s->last = *to;
    s->open = true;
    return 0;
}
int outlineLine(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX p = fixOf(to);
    PATHOBJ_bPolyLineTo(s->path, &p, 1);
    s->last = *to;
    return 0;
}
int outlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX p[3] = {fixOf(c1), fixOf(c2), fixOf(to)};
    PATHOBJ_bPolyBezierTo(s->path, p, 3);
    s->last = *to;
    return 0;
}
int outlineConic(const FT_Vector* c, const FT_Vector* to, void* user) {
    // A quadratic curve raised to the cubic the path holds.
    auto* s = static_cast<OutlineSink*>(user);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic's
    // control point. With x running from 0 over 96 to 192, the two become 64 and 128.
    FT_Vector c1{s->last.x + 2 * (c->x - s->last.x) / 3, s->last.y + 2 * (c->y - s->last.y) / 3};
    FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
    return outlineCubic(&c1, &c2, to, user);
}

// A counter-clockwise rotation in 16.16 fixed point, 65536 being 1.0; the angle is in radians.
// FreeType applies it to glyphs loaded afterwards, so it has to be set before the first glyphOf.
void setTransform(EngFont& f) {
    FT_Matrix m;
    double c = std::cos(f.angle), s = std::sin(f.angle);
    m.xx = FT_Fixed(c * 65536);
    m.xy = FT_Fixed(-s * 65536);
    m.yx = FT_Fixed(s * 65536);
    m.yy = FT_Fixed(c * 65536);
    FT_Set_Transform(f.ft->face, &m, nullptr);
}

// Fills the metrics in the font's design units, first from what FreeType knows of every face, then
// from the OS/2 table where there is one.
void fillMetrics(EngFont& f) {
    FT_Face face = f.ft->face;
    IFIMETRICS& m = f.ifi;
    m.cjThis = sizeof m;
    m.flInfo = FM_INFO_RETURNS_BITMAPS | FM_INFO_1BPP |
               (FT_IS_SCALABLE(face) ? FM_INFO_RETURNS_OUTLINES : 0) |
               (FT_IS_SFNT(face) ? FM_INFO_TECH_TRUETYPE : 0);
    m.fwdUnitsPerEm = USHORT(face->units_per_EM);
    m.fwdWinAscender = SHORT(face->ascender);
    // FreeType's descender is negative below the baseline; the sign is turned so that this field
    // holds a depth.
    m.fwdWinDescender = SHORT(-face->descender);
    // What the line height leaves after ascent and descent: height 2500, ascender 1900 and
    // descender -500 give 100. A negative rest counts as no gap.
    m.fwdMacLineGap = SHORT(std::max(0, face->height - face->ascender + face->descender));
    m.fwdMaxCharInc = SHORT(face->max_advance_width);
    m.cGlyphs = ULONG(face->num_glyphs);
    m.usWinWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2) {
        m.fwdAveCharWidth = SHORT(os2->xAvgCharWidth);
        m.usWinWeight = os2->usWeightClass;
        m.fsSelection = os2->fsSelection;
        m.fsType = os2->fsType;
        m.wcFirstChar = WCHAR(os2->usFirstCharIndex);
        m.wcLastChar = WCHAR(os2->usLastCharIndex);
        std::memcpy(m.panose, os2->panose, sizeof m.panose);
        // These replace the general values set above. usWinDescent is already a positive depth, so
        // it is not negated.
        m.fwdWinAscender = SHORT(os2->usWinAscent);
        m.fwdWinDescender = SHORT(os2->usWinDescent);
    }
    std::vector<BYTE> sets;
    // The code page range fields were added in version 1 of the table.
    if (os2 && os2->version >= 1) {
        sets = charSetsOfCodePages(ULONG(os2->ulCodePageRange1), ULONG(os2->ulCodePageRange2));
    }
    if (sets.empty()) {
        sets.push_back(m.jWinCharSet);
    }
    // One place is held back for the kDefaultCharSet written after the list.
    sets.resize(std::min<std::size_t>(sets.size(), sizeof m.charSets - 1));
    std::copy(sets.begin(), sets.end(), m.charSets);
    m.charSets[sets.size()] = kDefaultCharSet;
    if (face->family_name) {
        std::strncpy(m.familyName, face->family_name, sizeof m.familyName - 1);
    }
}

} // namespace

// Returns a font the caller frees with deleteFont, or null with the last error set when the em
// size is not above 0 and at most 16384, or the file cannot be opened. Until the release at the
// end the unique_ptr owns everything, so each early return cleans up.
EngFont* createFont(const std::string& file, int faceIndex, double emPixels, double angle,
                    FLONG simulations, ULONG dpi) {
    std::unique_ptr<EngFont> f(new (std::nothrow) EngFont);
    if (!f || emPixels <= 0 || emPixels > 16384) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    f->ft = std::make_unique<EngFont::Face>();
    if (FT_Init_FreeType(&f->ft->lib) ||
        FT_New_Face(f->ft->lib, file.c_str(), faceIndex, &f->ft->face)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    f->path = file;
    f->emPixels = emPixels;
    f->angle = angle;
    // At 72 dpi a point is a pixel, so the em size passes through unchanged in 26.6: 12.5 pixels
    // are 800. Width 0 means the same as the height.
    if (FT_Set_Char_Size(f->ft->face, 0, FT_F26Dot6(std::lround(emPixels * 64)), 72, 72)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    setTransform(*f);
    fillMetrics(*f);
    FONTOBJ& fo = f->fo;
    fo.iUniq = g_fontUniq++;
    // Counted from 1, so the first face of a file is 1.
    fo.iFace = ULONG(faceIndex + 1);
    fo.iTTUniq = fo.iUniq;
    fo.iFile = reinterpret_cast<ULONG_PTR>(f.get());
    fo.flFontType = (FT_IS_SFNT(f->ft->face) ? FO_TYPE_TRUETYPE : FO_TYPE_RASTER) | simulations;
    fo.sizLogResPpi = SIZE{LONG(dpi), LONG(dpi)};
    // Pixels back to points: an em of 50 pixels at 300 dpi is 12.
    fo.ulStyleSize = ULONG(std::lround(emPixels * 72.0 / std::max<ULONG>(dpi, 1)));
    // Rounded up so the widest advance fits: 2400 units of a 2048-unit em at 100 pixels are
    // 117.19, giving 118. The lower bound of 1 avoids dividing by zero for faces that have no
    // design units.
    fo.cxMax = ULONG(std::ceil(f->ft->face->max_advance_width * emPixels /
                               std::max<int>(f->ft->face->units_per_EM, 1)));
    // Notional units (y up) to device pixels (y down), turned by the escapement.
    double s = emPixels / std::max<int>(f->ft->face->units_per_EM, 1);
    double c = std::cos(angle), n = std::sin(angle);
    // At angle 0 this is a scale by s with y flipped. At a quarter turn a step along the baseline
    // becomes a step up the page, which is negative y.
    f->xform.m = FLOATOBJ_XFORM{float(s * c), float(-s * n), float(-s * n), float(-s * c), 0, 0};
    return f.release();
}

void deleteFont(EngFont* font) {
    delete font;
}

// Returns the font's entry for a glyph, or null when its first load fails. An entry may still lack
// an image or an outline, so callers test for those. A face has one glyph slot that every load
// overwrites, so results are copied out of it, and one font must not be used by two threads at
// once.
EngFont::Glyph* glyphOf(EngFont& f, HGLYPH g, bool outline) {
    EngFont::Glyph& d = f.glyphs[g];
    FT_Face face = f.ft->face;
    if (!d.metricsDone) {
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_TARGET_MONO)) {
            // Removes the empty entry the lookup above has just created, so a later request tries
            // the load again.
            f.glyphs.erase(g);
            return nullptr;
        }
        FT_GlyphSlot slot = face->glyph;
        d.data.hg = g;
        d.data.fxD = LONG(slot->advance.x / 4);
        // The advance has been through the font's transform, so a turned font moves in both
        // directions.
        d.data.ptqD = POINTFIX{LONG(slot->advance.x / 4), LONG(-slot->advance.y / 4)};
        // FT_Set_Transform leaves slot->metrics alone, so these extents describe the unturned
        // glyph. Above the baseline is negative: a bearing of 640 and a height of 832 give an ink
        // top of -160 and an ink bottom of 48.
        d.data.fxA = LONG(slot->metrics.horiBearingX / 4);
        d.data.fxAB = LONG((slot->metrics.horiBearingX + slot->metrics.width) / 4);
        d.data.fxInkTop = LONG(-slot->metrics.horiBearingY / 4);
        d.data.fxInkBottom = LONG((slot->metrics.height - slot->metrics.horiBearingY) / 4);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            std::size_t rowBytes = (bm.width + 7) / 8;
            // At least one byte of image data is reserved, so a blank glyph such as a space gets
            // an image of size zero and is not mistaken for one that failed to render.
            d.bits.assign(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(rowBytes * bm.rows, 1),
                          0);
            auto* gb = reinterpret_cast<GLYPHBITS*>(d.bits.data());
            gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
            gb->sizlBitmap = SIZEL{LONG(bm.width), LONG(bm.rows)};
            // Copied row by row because FreeType's pitch can be larger than the packed row; 10
            // pixels take 2 bytes here.
            for (unsigned y = 0; y < bm.rows; ++y) {
                std::memcpy(gb->aj + y * rowBytes, bm.buffer + std::ptrdiff_t(y) * bm.pitch,
                            rowBytes);
            }
            d.data.rclInk =
                RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + LONG(bm.width),
                      gb->ptlOrigin.y + LONG(bm.rows)};
        }
        d.metricsDone = true;
    }
    // Done after the image, since this load replaces the slot's contents. Bitmap-only faces keep a
    // null outline.
    if (outline && !d.outline && FT_IS_SCALABLE(face)) {
        // Outlines are the design shapes at this size, without hinting.
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            d.outline = EngCreatePath();
            OutlineSink sink{d.outline};
            // The two zeros are shift and delta, which leave the coordinates in plain 26.6 as
            // fixOf expects.
            FT_Outline_Funcs funcs{outlineMove, outlineLine, outlineConic, outlineCubic, 0, 0};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
            if (sink.open) {
                PATHOBJ_bCloseFigure(d.outline);
            }
        }
    }
    return &d;
}

// Gives 0, the missing glyph, for a character the font does not map. It takes a single UTF-16
// unit, so characters beyond U+FFFF cannot be looked up.
HGLYPH glyphForChar(EngFont& font, char16_t ch) {
    return HGLYPH(FT_Get_Char_Index(font.ft->face, FT_ULong(ch)));
}

// Needs one position for each glyph. The public STROBJ points into the string's own vectors and
// text, so these must not be resized once it is built.
EngString* createString(EngFont* font, const std::vector<HGLYPH>& glyphs,
                        const std::vector<POINTL>& positions, const std::u16string& text,
                        const RECTL& background) {
    if (!font || glyphs.size() != positions.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* s = new (std::nothrow) EngString;
    if (!s) {
        return nullptr;
    }
    s->font = font;
    s->text = text;
    // Both vectors get their full size before the loop takes addresses of their elements.
    s->pos.resize(glyphs.size());
    s->defs.resize(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        s->pos[i].hg = glyphs[i];
        s->pos[i].ptl = positions[i];
        s->pos[i].pgdf = &s->defs[i];
    }
    s->so.cGlyphs = ULONG(glyphs.size());
    // Glyph indexes without their characters (one for each glyph) say so.
    s->so.flAccel = (text.size() == glyphs.size() ? 0 : SO_GLYPHINDEX_TEXTOUT) |
                    (font->angle == 0 ? SO_HORIZONTAL : 0);
    s->so.rclBkGround = background;
    s->so.pgp = s->pos.empty() ? nullptr : s->pos.data();
    s->so.pwszOrg = s->text.empty() ? nullptr : s->text.data();
    return s;
}

void deleteString(EngString* str) {
    delete str;
}

} // namespace orvia::ddi

using namespace orvia::ddi;

// Handles after the first are ignored and the result is 1 at most, so a caller loops over its
// glyphs. A face without outlines gives 0 in FO_PATHOBJ mode.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, void** out) {
    if (!font || !glyphs || !out || count == 0 || (mode != FO_GLYPHBITS && mode != FO_PATHOBJ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One glyph per call; its data stays valid while the font lives.
    EngFont::Glyph* g = glyphOf(*fontOf(font), glyphs[0], mode == FO_PATHOBJ);
    if (!g || (mode == FO_PATHOBJ && !g->outline) || (mode == FO_GLYPHBITS && g->bits.empty())) {
        return 0;
    }
    // Both modes hand out the same GLYPHDATA, so gdf is set again on every call to match the
    // latest request.
    if (mode == FO_PATHOBJ) {
        g->data.gdf.ppo = g->outline;
    } else {
        g->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
    }
    *out = &g->data;
    return 1;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
    return font ? &fontOf(font)->xform.xo : nullptr;
}

// Copies the matrix and classifies it by exact comparison. An upright font from createFont is
// GX_SCALE even at one pixel per unit, because its eM22 is negative.
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* xform, FLOATOBJ_XFORM* out) {
    if (!xform || !out) {
        return 0xFFFFFFFF;
    }
    const auto* x = reinterpret_cast<const EngXform*>(xform);
    *out = x->m;
    if (x->m.eM12 == 0 && x->m.eM21 == 0) {
        return x->m.eM11 == 1 && x->m.eM22 == 1
                   ? (x->m.eDx == 0 && x->m.eDy == 0 ? GX_IDENTITY : GX_OFFSET)
                   : GX_SCALE;
    }
    return GX_GENERAL;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font) {
    return font ? &fontOf(font)->ifi : nullptr;
}

void* FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size) {
    if (!font) {
        return nullptr;
    }
    EngFont* f = fontOf(font);
    // A file that could not be read leaves the buffer empty: the caller gets null and size 0, and
    // the next call tries again. The bytes stay the font's property.
    if (f->file.empty()) {
        std::ifstream in(f->path, std::ios::binary);
        f->file.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (size) {
        *size = ULONG(f->file.size());
    }
    return f->file.empty() ? nullptr : f->file.data();
}

void STROBJ_vEnumStart(STROBJ* str) {
    if (str) {
        stringOf(str)->enumerated = false;
    }
}

BOOL STROBJ_bEnum(STROBJ* str, ULONG* count, GLYPHPOS** positions) {
    if (!str || !count || !positions) {
        return FALSE;
    }
    EngString* s = stringOf(str);
    // The batch is given once; another needs STROBJ_vEnumStart first.
    if (s->enumerated) {
        *count = 0;
        *positions = nullptr;
        return FALSE;
    }
    // All glyphs in one batch, each with its image.
    s->enumerated = true;
    // A glyph that cannot be loaded or rendered keeps its place in the batch with a null image, so
    // callers have to test pgb.
    for (std::size_t i = 0; i < s->pos.size(); ++i) {
        EngFont::Glyph* g = glyphOf(*s->font, s->pos[i].hg, false);
        s->defs[i].pgb =
            g && !g->bits.empty() ? reinterpret_cast<GLYPHBITS*>(g->bits.data()) : nullptr;
    }
    *count = ULONG(s->pos.size());
    *positions = s->pos.empty() ? nullptr : s->pos.data();
    return FALSE; // nothing more after this batch
}

BOOL EngTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ*, CLIPOBJ* clip, RECTL*, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL*, MIX mix) {
    if (!so || !so->pvScan0 || !str || !fore) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The background goes first so that the glyphs land on top of it. 0xF0 is the ternary code
    // that copies the brush.
    if (opaque && opaqueBrush) {
        if (!EngBitBlt(so, nullptr, nullptr, clip, nullptr, opaque, nullptr, nullptr, opaqueBrush,
                       nullptr, 0xF0F0)) {
            return FALSE;
        }
    }
    int bpp = bitsPerPixel(so->iBitmapFormat);
    ULONG keep = bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1;
    // The low byte of a MIX is the foreground operation, numbered 1 to 16; anything else falls
    // back to 13, a plain copy.
    int op = int(mix & 0xFF);
    if (op < 1 || op > 16) {
        op = 13;
    }
    STROBJ_vEnumStart(str);
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    // The result is FALSE even when glyphs were delivered, so the count decides what is drawn.
    STROBJ_bEnum(str, &n, &gp);
    for (ULONG i = 0; i < n; ++i) {
        const GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
        if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) {
            continue;
        }
        // The image's origin is relative to the glyph position: position 100 with origin -2 starts
        // at 98.
        LONG left = gp[i].ptl.x + gb->ptlOrigin.x, top = gp[i].ptl.y + gb->ptlOrigin.y;
        RECTL box{left, top, left + gb->sizlBitmap.cx, top + gb->sizlBitmap.cy};
        std::size_t rowBytes = std::size_t(gb->sizlBitmap.cx + 7) / 8;
        for (const RECTL& r : clipRects(so, clip, box)) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                // Rows and columns count from the unclipped box, so a glyph cut by the clip still
                // reads the right bits.
                const BYTE* row = gb->aj + std::size_t(y - top) * rowBytes;
                for (LONG x = r.left; x < r.right; ++x) {
                    LONG gx = x - left;
                    // The leftmost pixel is the top bit: column 10 is bit 5 of byte 1.
                    if (!((row[gx >> 3] >> (7 - (gx & 7))) & 1)) {
                        continue;
                    }
                    ULONG c = 0;
                    brushColorAt(fore, nullptr, x, y, &c);
                    ULONG d = readPixel(so, x, y);
                    writePixel(so, x, y, orvia::gdi::rop2Apply(op, c & keep, d) & keep);
                }
            }
        }
    }
    return TRUE;
}

// Collects the characters in a sorted map, groups them into runs and packs everything into one
// allocation, so a single EngFreeMem releases it.
FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT firstChar, INT count) {
    if (count <= 0 || firstChar < 0 || count > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Codes up to 0xFF are bytes of the code page; codes above it name the Unicode character.
    std::map<WCHAR, HGLYPH> chars;
    for (INT code = firstChar; code < firstChar + count && code <= 0xFFFF; ++code) {
        if (code <= 0xFF) {
            char byte = char(code);
            WCHAR wc = 0;
            // A byte the code page does not define may convert to a question mark or U+FFFD; both
            // are left out, except for the real question mark.
            if (MultiByteToWideChar(UINT(codePage), 0, &byte, 1, &wc, 1) == 1 &&
                (wc != u'?' || byte == '?') && wc != 0xFFFD) {
                chars.emplace(wc, HGLYPH(code));
            }
        } else {
            // emplace keeps the first handle of a character: in code page 1252 byte 0x80 is
            // U+20AC, so code 0x20AC coming later does not replace handle 0x80.
            chars.emplace(WCHAR(code), HGLYPH(code));
        }
    }
    // Runs of consecutive characters, then every run's handles, in one block.
    std::vector<std::pair<WCHAR, USHORT>> runs;
    for (auto [wc, hg] : chars) {
        // Characters A, B, C and E make the runs (A, 3) and (E, 1). A run stops at 0xFFFF
        // characters because its length is a USHORT.
        if (!runs.empty() && runs.back().first + runs.back().second == wc &&
            runs.back().second < 0xFFFF) {
            ++runs.back().second;
        } else {
            runs.push_back({wc, 1});
        }
    }
    // FD_GLYPHSET already declares one run, so room for one is kept even when no character was
    // found.
    std::size_t head =
        offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
    std::size_t size = head + chars.size() * sizeof(HGLYPH);
    auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(size), 0));
    if (!set) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    set->cjThis = ULONG(size);
    set->cGlyphsSupported = ULONG(chars.size());
    set->cRuns = ULONG(runs.size());
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
    auto it = chars.begin();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // The record declares one run; the block holds all of them.
        WCRUN* run =
            reinterpret_cast<WCRUN*>(reinterpret_cast<BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun)) +
            r;
        run->wcLow = runs[r].first;
        run->cGlyphs = runs[r].second;
        // Points into the same block, so a byte copy of the set would still refer to the
        // original's handles.
        run->phg = handles;
        // The map iterator carries on from run to run; the runs were built in the same order, so
        // each handle meets its character.
        for (USHORT k = 0; k < runs[r].second; ++k, ++it) {
            *handles++ = it->second;
        }
    }
    return set;
}
