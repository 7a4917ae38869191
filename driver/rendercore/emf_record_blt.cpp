// The recorder's bitmaps: source rectangles as bottom-up bitmaps, and bit-block transfers,
// copies, stretches and gradients as the records that draw them.
#include "driver/rendercore/emf_record.h"

#include "driver/rendercore/emf_writer.h"
#include "driver/rendercore/vector.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>
#include <cstring>

namespace orvia::rendercore::emf {

namespace {

// True only for a non-empty bitmap surface whose scan lines are in memory. It accepts null and
// answers false, so callers can use it as their whole check before pixels are read.
bool plainBitmap(const SURFOBJ* s) {
    return s && s->iType == STYPE_BITMAP && s->pvScan0 && s->sizlBitmap.cx > 0 &&
           s->sizlBitmap.cy > 0;
}

// Copies in host byte order through memcpy, so `at` needs no alignment. The caller must already
// have sized the vector to hold `at` + 4 bytes.
void putBltU32(std::vector<BYTE>& v, std::size_t at, DWORD x) {
    std::memcpy(v.data() + at, &x, 4);
}

bool isOneOf(BYTE v, std::initializer_list<BYTE> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Records a blit that needs no source: create and select the brush, set colours and clip, draw,
// then undo it all in reverse order. With `useSolid` the brush object is ignored and may be null.
void recordPatternBlt(PDEV& p, const RECTL& r, BRUSHOBJ* brushObj, DWORD solid, bool useSolid,
                      CLIPOBJ* clip, BYTE rop3, bool transparent) {
    RecordedBrush brush;
    if (useSolid) {
        brush.index = createBrush(p, 0, solid, 0);
    } else {
        brush = createRecordedBrush(p, brushObj);
    }
    const DWORD oldBrush = selectObject(p, brush.index, KIND_BRUSH);
    std::optional<CallColours> colours;
    colours.emplace(p, brush.hasColours, brush.back, brush.text, transparent);
    selectRecordedClip(p, clip);
    // A pattern copy with a transparent background is drawn as a filled path instead of a PatBlt,
    // under ROP2 13 (copy pen). The rectangle grows by one on each side: 10,10,20,20 is written as
    // 9,9,21,21.
    if (rop3 == 0xF0 && transparent) {
        const DWORD oldRop = setRop2(p, 13);
        beginPath(p);
        rectangle(p, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        endPath(p);
        paintPath(p, 2);
        setRop2(p, oldRop);
    } else {
        patBlt(p, r.left, r.top, r.right - r.left, r.bottom - r.top, rop3Code(rop3));
    }
    // Destroying the object writes the old colours back now, ahead of the brush records. Left to
    // the end of the scope, that would come after the brush is deleted.
    colours.reset();
    // The old brush goes back first, so that the brush being deleted is no longer selected. Index
    // 0 means there is nothing to delete.
    selectObject(p, oldBrush, KIND_BRUSH);
    if (brush.index) {
        deleteObject(p, brush.index);
    }
}

// Draws the bitmap unscaled at the top left of `d`, whose right and bottom are exclusive.
void recordSourceBlt(PDEV& p, const Dib& dib, CLIPOBJ* clip, const RECTL& d, bool transparent,
                     DWORD rop) {
    CallColours colours(p, dib.hasColours, dib.back, dib.text, transparent);
    selectRecordedClip(p, clip);
    // surfaceToDib trims the source to its surface, so the bitmap can be smaller than the
    // destination. A 100-wide destination with 80 columns available draws 80 and does not stretch
    // them.
    const LONG w = std::min<LONG>(d.right - d.left, dib.width);
    const LONG h = std::min<LONG>(d.bottom - d.top, dib.height);
    stretchDib(p, d.left, d.top, w, h, 0, 0, w, h, dib.header, dib.bits, 0, rop);
}

bool turnedLayoutPage(PDEV& p) {
    const EmfLayoutCopy& l = p.emf.layout;
    const bool turned = p.devmode.pub.dmOrientation != l.wFirstOrientation;
    const DRVPRIVATE& pr = priv(p);
    return turned &&
           ((l.wLayout == 1 && pr.wNupMode != 2) || (l.wLayout == 2 && pr.wBookletMode != 2));
}

// Draws the whole bitmap scaled into `d`. Unlike recordSourceBlt it takes right and bottom as
// inclusive: left 100 and right 199 give a width of 100.
void recordStretchedSource(PDEV& p, const Dib& dib, CLIPOBJ* clip, const RECTL& d, bool transparent,
                           DWORD rop) {
    CallColours colours(p, dib.hasColours, dib.back, dib.text, transparent);
    selectRecordedClip(p, clip);
    const LONG cx = d.right - d.left + 1, cy = d.bottom - d.top + 1;
    // Only a plain source copy of a one-column bitmap is split. Each strip repeats that same
    // column, so cutting the width into pieces leaves the picture unchanged.
    if (rop == 0x00CC0020 && dib.width == 1 && turnedLayoutPage(p)) {
        const LONG u = stripWidth(p.emf.wScalePercent, cy, cx);
        // stripWidth gives at least 1, so the loop always moves on. The last strip takes what is
        // left: width 250 with strips of 100 gives 100, 100 and 50.
        for (LONG x = 0; x < cx; x += u) {
            stretchDib(p, d.left + x, d.top, std::min(u, cx - x), cy, 0, 0, dib.width, dib.height,
                       dib.header, dib.bits, 0, rop);
        }
        return;
    }
    stretchDib(p, d.left, d.top, cx, cy, 0, 0, dib.width, dib.height, dib.header, dib.bits, 0, rop);
}

} // namespace

void recordPatternBox(PDEV& p, const RECTL& r, BRUSHOBJ* brush, CLIPOBJ* clip) {
    recordPatternBlt(p, r, brush, 0, false, clip, 0xF0, false);
}

// The taller the destination and the larger the scale, the narrower the strip. The result stays
// between 1 and the destination width, or is 1 when that width is not positive.
LONG stripWidth(SHORT scalePercent, LONG destHeight, LONG destWidth) {
    const DWORD s = DWORD(scalePercent + 2);
    const DWORD h = DWORD(std::max<LONG>(destHeight, 1));
    // All divisions are integer and run left to right. Scale 48 and height 3000: s is 50,
    // 1000000000 / 50 = 20000000, / 3000 = 6666, / 3 = 2222, * 100 / 50 = 4444. A sum of 0 would
    // divide by zero, so it takes the full width instead.
    DWORD u = s ? (((1000000000u / s) / h) / 3) * 100 / s : DWORD(destWidth);
    u = std::min<DWORD>(u, DWORD(std::max<LONG>(destWidth, 1)));
    return LONG(std::max<DWORD>(u, 1));
}

// Source formats of 1, 4 and 8 bits keep their depth and get a colour table from the translation;
// 16, 24 and 32 bits all become 24. The result can be smaller than `r`, so callers must use the
// bitmap's own width and height.
std::optional<Dib> surfaceToDib(SURFOBJ* src, XLATEOBJ* xlate, RECTL r) {
    if (!plainBitmap(src)) {
        return std::nullopt;
    }
    const ULONG fmt = src->iBitmapFormat;
    const bool table = xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate;
    // Pixels of 4 and 8 bits are only indices, so without a usable translation table their colours
    // are unknown and the bitmap is refused. One-bit sources pass, as they have a black and white
    // default below.
    if ((fmt == BMF_4BPP || fmt == BMF_8BPP) &&
        !(table && xlate->iSrcType != PAL_INDEXED && xlate->iSrcType != PAL_BGR)) {
        return std::nullopt;
    }
    // Formats beyond 32 bits per pixel, such as the run-length ones, have no directly addressable
    // pixels.
    if (fmt < BMF_1BPP || fmt > BMF_32BPP) {
        return std::nullopt;
    }
    // Trimming to the surface keeps the pixel reads below in bounds. A rectangle wholly outside
    // ends up empty and gives no bitmap.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, src->sizlBitmap.cx);
    r.bottom = std::min<LONG>(r.bottom, src->sizlBitmap.cy);
    if (r.left >= r.right || r.top >= r.bottom) {
        return std::nullopt;
    }
    Dib d;
    d.width = r.right - r.left;
    d.height = r.bottom - r.top;
    const WORD depth = fmt == BMF_1BPP ? 1 : fmt == BMF_4BPP ? 4 : fmt == BMF_8BPP ? 8 : 24;
    // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, which round up to
    // 8 units, or 32 bytes.
    const std::size_t row = (std::size_t(d.width) * depth + 31) / 32 * 4;
    d.header.assign(40, 0);
    putBltU32(d.header, 0, 40);
    putBltU32(d.header, 4, DWORD(d.width));
    // A positive height marks the rows as bottom-up, which the row order below must match. Fields
    // left at zero mean uncompressed bits and a full-sized colour table.
    putBltU32(d.header, 8, DWORD(d.height));
    d.header[12] = 1;
    d.header[14] = BYTE(depth);
    putBltU32(d.header, 20, DWORD(row * std::size_t(d.height)));
    if (depth <= 8) {
        const std::size_t n =
            std::min<std::size_t>(table ? xlate->cEntries : 0, std::size_t(1) << depth);
        // The header's zero colour count promises 2 to the power of the depth entries, so the
        // table is filled up with black when the translation has fewer.
        for (std::size_t i = 0; i < (std::size_t(1) << depth); ++i) {
            DWORD c = i < n ? xlate->pulXlate[i] : (depth == 1 && !table ? (i ? 0xFFFFFF : 0) : 0);
            // The translation holds 0x00BBGGRR while the table wants blue, green, red, 0: pure red
            // 0x000000FF becomes 00 00 FF 00.
            const BYTE quad[4] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
            d.header.insert(d.header.end(), quad, quad + 4);
        }
        // The two colours are also given out as background (index 0) and text (index 1), for
        // CallColours to write around the call.
        if (depth == 1) {
            d.hasColours = true;
            d.back = table && xlate->cEntries > 0 ? xlate->pulXlate[0] : 0;
            d.text = table && xlate->cEntries > 1 ? xlate->pulXlate[1] : 0xFFFFFF;
        }
    }
    d.bits.assign(row * std::size_t(d.height), 0xFF);
    for (LONG y = 0; y < d.height; ++y) {
        // The top source row goes last in the buffer: with a height of 3, y = 0 lands in row 2.
        BYTE* out = &d.bits[std::size_t(d.height - 1 - y) * row];
        const LONG sy = r.top + y;
        if (depth == 24) {
            for (LONG x = 0; x < d.width; ++x) {
                const ULONG v = pixelAt(src, r.left + x, sy); // 0x00RRGGBB
                out[3 * x] = BYTE(v);
                out[3 * x + 1] = BYTE(v >> 8);
                out[3 * x + 2] = BYTE(v >> 16);
            }
            continue;
        }
        // Pixels are OR-ed in below, so the row must start at zero and not at the 0xFF fill, which
        // remains only as padding in 24-bit rows.
        std::memset(out, 0, row);
        for (LONG x = 0; x < d.width; ++x) {
            const ULONG v = ddi::readPixel(src, r.left + x, sy);
            const std::size_t bit = std::size_t(x) * depth;
            // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 into the
            // high half of the byte and x = 1 shifts by 0 into the low half.
            out[bit / 8] |= BYTE((v & ((1u << depth) - 1)) << (8 - depth - bit % 8));
        }
    }
    return d;
}

BOOL recordCopyBits(PDEV& p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    POINTL* srcPoint) {
    if (!src || src->sizlBitmap.cx <= 0 || src->sizlBitmap.cy <= 0 || !dstRect) {
        return FALSE;
    }
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    const POINTL s = srcPoint ? *srcPoint : POINTL{0, 0};
    RECTL sr{s.x, s.y, s.x + dstRect->right - dstRect->left, s.y + dstRect->bottom - dstRect->top};
    // The bitmap is made before any record is written, so a source that cannot be recorded leaves
    // the page file untouched and still gives TRUE.
    auto dib = surfaceToDib(src, xlate, sr);
    if (!dib) {
        return TRUE;
    }
    setBkMode(p, 2);
    recordSourceBlt(p, *dib, clip, *dstRect, false, rop3Code(0xCC));
    return TRUE;
}

BOOL recordStretchBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect, ULONG mode) {
    if (!plainBitmap(src) || !dstRect || !srcRect) {
        return FALSE;
    }
    // A masked stretch is handed to the engine first, whether or not a page file is open. If the
    // engine fails, the call is recorded below without its mask.
    if (mask && EngStretchBlt(dst, src, mask, clip, xlate, nullptr, nullptr, dstRect, srcRect,
                              nullptr, mode)) {
        return TRUE;
    }
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    auto dib = surfaceToDib(src, xlate, *srcRect);
    if (!dib) {
        return TRUE;
    }
    setBkMode(p, 2);
    // Only the four defined stretch modes are passed on; any other value becomes 3, which drops
    // the extra lines.
    setStretchMode(p, mode >= 1 && mode <= 4 ? mode : 3);
    recordStretchedSource(p, *dib, clip, *dstRect, false, rop3Code(0xCC));
    return TRUE;
}

BOOL recordStretchBltRop(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
    if (mask && EngStretchBltROP(dst, src, mask, clip, xlate, nullptr, nullptr, dstRect, srcRect,
                                 maskPoint, mode, brush, rop4)) {
        return TRUE;
    }
    if (!plainBitmap(src) || !dstRect || !srcRect) {
        return FALSE;
    }
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    const BYTE rop3 = BYTE(rop4);
    // The second byte of the ROP4 applies where the mask is clear, and 0xAA there keeps the
    // destination. So 0xAACC is a source copy with a transparent background.
    const bool transparent = BYTE(rop4 >> 8) == 0xAA;
    RecordedBrush b;
    // The high half of a ROP3 is the result where the pattern bit is 1, the low half where it is
    // 0. Equal halves, as in 0xCC, mean the pattern has no effect and no brush is made; 0xB8 needs
    // one.
    if (brush && ((rop3 >> 4) & 0xF) != (rop3 & 0xF)) {
        b = createRecordedBrush(p, brush);
    }
    const DWORD oldBrush = b.index ? selectObject(p, b.index, KIND_BRUSH) : 0;
    if (auto dib = surfaceToDib(src, xlate, *srcRect)) {
        setBkMode(p, transparent ? 1 : 2);
        setStretchMode(p, mode >= 1 && mode <= 4 ? mode : 3);
        recordStretchedSource(p, *dib, clip, *dstRect, transparent, rop3Code(rop3));
    }
    // Runs even when no bitmap could be made, because the brush records are already written by
    // then.
    if (b.index) {
        selectObject(p, oldBrush, KIND_BRUSH);
        deleteObject(p, b.index);
    }
    return TRUE;
}

DWORD transparentColour(SURFOBJ* src, XLATEOBJ* xlate, ULONG colour) {
    if (!src) {
        return 0xFFFFFF;
    }
    const ULONG fmt = src->iBitmapFormat;
    if (fmt <= BMF_8BPP) {
        // Uses the same table conditions as surfaceToDib, so the key is taken from the entries
        // that fill the bitmap's colour table. An index past the table's end falls through to
        // white.
        if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate && xlate->iSrcType != 8 &&
            xlate->iSrcType != 1 && colour < xlate->cEntries) {
            return xlate->pulXlate[colour] & 0xFFFFFF;
        }
        return 0xFFFFFF;
    }
    if (fmt == BMF_16BPP || fmt == BMF_24BPP || fmt == BMF_32BPP) {
        const ULONG rgb = xlate ? XLATEOBJ_iXlate(xlate, colour) : colour;
        // A direct pixel 0x00RRGGBB as a colour 0x00BBGGRR.
        return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    }
    return 0xFFFFFF;
}

BOOL recordTransparentBlt(PDEV& p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                          RECTL* srcRect, ULONG colour) {
    if (!plainBitmap(src) || !dstRect || !srcRect) {
        return FALSE;
    }
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    const DWORD key = transparentColour(src, xlate, colour);
    auto dib = surfaceToDib(src, xlate, *srcRect);
    if (!dib) {
        return TRUE;
    }
    setBkMode(p, 2);
    CallColours colours(p, dib->hasColours, dib->back, dib->text, false);
    selectRecordedClip(p, clip);
    const RECTL& d = *dstRect;
    // The destination size is exclusive here, without the extra pixel of recordStretchedSource,
    // and the whole bitmap is scaled into it.
    transparentBlt(p, d.left, d.top, d.right - d.left, d.bottom - d.top, key, 0, 0, dib->width,
                   dib->height, dib->header, dib->bits);
    return TRUE;
}

// Sorts the call by what its ROP3 depends on: nothing or the pattern goes to recordPatternBlt, the
// source alone to recordSourceBlt, and source with pattern to recordStretchedSource with a brush
// selected.
BOOL recordBitBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint,
                  BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
    KeepLastError keep;
    if (!dstRect) {
        return FALSE;
    }
    const BYTE rop3 = BYTE(rop4);
    const bool transparent = BYTE(rop4 >> 8) == 0xAA;
    auto engine = [&] {
        return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                         brushOrigin, rop4);
    };
    // These are all 16 codes that ignore the source: both halves are 0, 5, A or F, whose value
    // does not change with the source bit.
    const bool usesSource = !isOneOf(rop3, {0x00, 0x55, 0xFF, 0x05, 0x0A, 0x0F, 0x50, 0x5A, 0x5F,
                                            0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA, 0xAA});
    // The engine gets a source that cannot be read directly, even while no page file is open. Its
    // result is returned as it is.
    if (usesSource && !plainBitmap(src)) {
        return engine();
    }
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    setBkMode(p, transparent ? 1 : 2);
    RECTL d = *dstRect;
    // The widths below are right minus left, so mirrored rectangles are put in order first. The
    // picture itself is not mirrored.
    if (d.right < d.left) {
        std::swap(d.left, d.right);
    }
    if (d.bottom < d.top) {
        std::swap(d.top, d.bottom);
    }
    // 0xAA leaves the destination as it is, so only the background mode above is recorded.
    if (rop3 == 0xAA) {
        return TRUE;
    }
    // Black, invert and white need no pattern, so the caller's brush is not looked at. A solid
    // brush, white for 0xFF and black otherwise, stands in for it.
    if (isOneOf(rop3, {0x00, 0x55, 0xFF})) {
        recordPatternBlt(p, d, nullptr, rop3 == 0xFF ? 0xFFFFFF : 0, true, clip, rop3, transparent);
        return TRUE;
    }
    if (!usesSource) {
        recordPatternBlt(p, d, brush, 0, false, clip, rop3, transparent);
        return TRUE;
    }
    const POINTL s = srcPoint ? *srcPoint : POINTL{0, 0};
    RECTL sr{s.x, s.y, s.x + d.right - d.left, s.y + d.bottom - d.top};
    // These 12 codes have equal halves and so ignore the pattern. What is left after them depends
    // on both source and pattern.
    if (isOneOf(rop3, {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE})) {
        if (auto dib = surfaceToDib(src, xlate, sr)) {
            recordSourceBlt(p, *dib, clip, d, transparent, rop3Code(rop3));
        }
        return TRUE;
    }
    RecordedBrush b = createRecordedBrush(p, brush);
    const DWORD oldBrush = selectObject(p, b.index, KIND_BRUSH);
    std::optional<CallColours> colours;
    colours.emplace(p, b.hasColours, b.back, b.text, transparent);
    if (auto dib = surfaceToDib(src, xlate, sr)) {
        setStretchMode(p, 3);
        // recordStretchedSource adds one to each size, so one is taken off here: 10 to 20 becomes
        // 10 to 19 and is drawn 10 wide.
        RECTL inclusive{d.left, d.top, d.right - 1, d.bottom - 1};
        recordStretchedSource(p, *dib, clip, inclusive, transparent, rop3Code(rop3));
    }
    // The brush's colours are written back before the old brush is selected again, the same order
    // as in recordPatternBlt.
    colours.reset();
    selectObject(p, oldBrush, KIND_BRUSH);
    if (b.index) {
        deleteObject(p, b.index);
    }
    return TRUE;
}

// Vertices and mesh go to the writer unchanged. Only the clip has to be recorded before them,
// since a gradient uses neither brush nor background mode.
BOOL recordGradientFill(PDEV& p, CLIPOBJ* clip, std::span<const BYTE> vertices, ULONG nVertices,
                        std::span<const BYTE> mesh, ULONG nMesh, ULONG mode) {
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    selectRecordedClip(p, clip);
    gradientFill(p, vertices, nVertices, mesh, nMesh, mode);
    return TRUE;
}

} // namespace orvia::rendercore::emf
