// The recorder's clip, objects, paths and line drawing: each engine call becomes the records that
// draw the same on the player's device context, with every change undone after the call.
#include "driver/rendercore/emf_record.h"

#include "driver/rendercore/emf_writer.h"
#include "driver/rendercore/vector.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvia::rendercore::emf {

namespace {

// Turns clips, brushes, pens, paths and lines from the engine into records for the current page
// file. A drawing call sets modes, creates and selects its objects, records the path through
// recordPathDraw, then restores the earlier selections and deletes what it made. The clip is the
// exception: it stays selected between calls, and p.emf.clipIsPage, clipId and clipBounds remember
// it so that clipStillHolds can skip a repeat. Engine path coordinates have four fraction bits and
// are reduced to whole units here. Without an open page file the drawing calls return TRUE and
// record nothing.
bool trivialClip(const CLIPOBJ* clip) {
    return !clip || clip->iDComplexity == DC_TRIVIAL;
}

// Collects the clip's rectangles in batches of up to 20 and drops empty ones.
std::vector<RECTL> clipRects(CLIPOBJ* clip) {
    std::vector<RECTL> out;
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
    struct {
        ULONG c;
        RECTL r[20];
    } batch;
    BOOL more = TRUE;
    while (more) {
        // Reset for each call, so that a call that fills in nothing adds no rectangles from the
        // batch before.
        batch.c = 0;
        more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < std::min<ULONG>(batch.c, 20); ++i) {
            if (batch.r[i].left < batch.r[i].right && batch.r[i].top < batch.r[i].bottom) {
                out.push_back(batch.r[i]);
            }
        }
    }
    return out;
}

// The complex clip as the path of its outline, selected as the clip; false when the engine gives
// no outline.
bool recordClipPath(PDEV& p, CLIPOBJ* clip) {
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
    if (!outline) {
        return false;
    }
    RECTFX fx{};
    PATHOBJ_vGetBounds(outline, &fx);
    const bool recorded = outline->cCurves > 0 && recordPathOutline(p, outline, nullptr);
    // The outline belongs to this function and is freed on both outcomes; its bounds were read
    // before that.
    EngDeletePath(outline);
    if (!recorded) {
        return false;
    }
    resetClipRegion(p);
    selectClipPath(p, 5);
    p.emf.clipIsPage = false;
    p.emf.clipId = clip->iUniq;
    // Shifting by 4 drops the fraction bits, and the extra unit is added on the right and bottom:
    // xRight 1600 gives 100 + 1 = 101. clipStillHolds allows for the same unit.
    p.emf.clipBounds = {fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight >> 4) + 1, (fx.yBottom >> 4) + 1};
    return true;
}

// The corners may run either way round, starting with a vertical or a horizontal side: (0,0) (0,5)
// (9,5) (9,0) matches the first test. Bars without width or height match too.
bool isRectangle(const POINTL* q) {
    return (q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y) ||
           (q[0].x == q[3].x && q[2].y == q[3].y && q[1].x == q[2].x && q[1].y == q[0].y);
}

// The second byte of a mix is its background part. Raster operation 0xAA keeps the destination,
// which means the background is transparent.
bool backgroundLeavesDestination(MIX mix) {
    return rop2ToRop3(mixToRop2(mix >> 8)) == 0xAA;
}

void putU32(std::vector<BYTE>& v, std::size_t at, DWORD x) {
    std::memcpy(v.data() + at, &x, 4);
}

// Lays out a 40-byte bitmap header; fields not written stay 0, which stands for uncompressed. The
// positive height means bottom-up rows, so callers store the last row first.
std::vector<BYTE> bitmapHeader(LONG w, LONG h, WORD depth, DWORD image, LONG ppm, DWORD used) {
    std::vector<BYTE> hd(40, 0);
    putU32(hd, 0, 40);
    putU32(hd, 4, DWORD(w));
    putU32(hd, 8, DWORD(h));
    hd[12] = 1;
    hd[14] = BYTE(depth);
    putU32(hd, 20, image);
    putU32(hd, 24, DWORD(ppm));
    putU32(hd, 28, DWORD(ppm));
    putU32(hd, 32, used);
    return hd;
}

} // namespace

DWORD rop3Code(BYTE rop3) {
    // Readers act on the high word, the ternary operation; the named operations keep the low
    // word they are known by.
    switch (rop3) {
    case 0x00:
        return 0x00000042;
    case 0x11:
        return 0x001100A6;
    case 0x33:
        return 0x00330008;
    case 0x44:
        return 0x00440328;
    case 0x55:
        return 0x00550009;
    case 0x5A:
        return 0x005A0049;
    case 0x66:
        return 0x00660046;
    case 0x88:
        return 0x008800C6;
    case 0xBB:
        return 0x00BB0226;
    case 0xC0:
        return 0x00C000CA;
    case 0xCC:
        return 0x00CC0020;
    case 0xEE:
        return 0x00EE0086;
    case 0xF0:
        return 0x00F00021;
    case 0xFB:
        return 0x00FB0A09;
    case 0xFF:
        return 0x00FF0062;
    case 0xB8:
        return 0x00B8074A;
    case 0xE2:
        return 0x00E20746;
    case 0xAA:
        return 0x00AA0029;
    // Other operations get only their high word: 0xA5 becomes 0x00A50000.
    default:
        return DWORD(rop3) << 16;
    }
}

// Decides what happens to a drawing call: 2 to record it, TRUE to accept it without recording,
// FALSE once the job is aborted, and -1 when the job is not recorded.
int recordRoute(PDEV& p) {
    if (!(p.flJob & 1)) {
        return -1;
    }
    setAbortHandle(p, nullptr);
    // Tested before the page state, so an aborted job is refused between pages as well.
    if (p.flState & STATE_ABORTED) {
        return FALSE;
    }
    // Nothing is recorded outside a page, nor after the first page of an overlay job.
    if (!(p.flState & STATE_PAGE_OPEN) || ((p.flOverlay & 1) && p.cPagesStarted > 1)) {
        return TRUE;
    }
    if (p.dwNtVersion < 0x50000) {
        return -1;
    }
    return p.bStartDocDone == 1 ? 2 : TRUE;
}

void recordNoClip(PDEV& p) {
    resetClipRegion(p);
    p.emf.clipIsPage = true;
    p.emf.clipId = 0;
}

// Right and bottom are the last units inside the clip, while the record takes the first ones
// outside: 99 is written as 100.
void recordClipRect(PDEV& p, LONG l, LONG t, LONG r, LONG b) {
    resetClipRegion(p);
    intersectClipRect(p, l, t, r + 1, b + 1);
    p.emf.clipIsPage = false;
    p.emf.clipId = 0;
}

// Tells whether the clip in the page file already equals this one. A rectangular clip is never
// matched and is recorded anew, while a complex one must agree in id and bounds.
bool clipStillHolds(PDEV& p, CLIPOBJ* clip) {
    if (trivialClip(clip)) {
        return p.emf.clipIsPage;
    }
    if (clip->iDComplexity != DC_COMPLEX) {
        return false;
    }
    // The outline runs along the region's edge, so its bounds are the clip's.
    const RECTL& k = p.emf.clipBounds;
    const RECTL& b = clip->rclBounds;
    return !p.emf.clipIsPage && p.emf.clipId == clip->iUniq && k.left == b.left &&
           k.top == b.top && k.right == b.right + 1 && k.bottom == b.bottom + 1;
}

void selectRecordedClip(PDEV& p, CLIPOBJ* clip) {
    if (clipStillHolds(p, clip)) {
        return;
    }
    if (trivialClip(clip)) {
        recordNoClip(p);
    } else if (clip->iDComplexity == DC_RECT) {
        const RECTL& r = clip->rclBounds;
        // recordClipRect adds the 1 again, so the recorded edges equal those of rclBounds.
        recordClipRect(p, r.left, r.top, r.right - 1, r.bottom - 1);
    } else {
        setPolyFillMode(p, 1);
        recordClipPath(p, clip);
    }
}

// Sets the colours for one call and keeps the previous ones for the destructor. Without colours of
// its own the brush leaves both settings alone. p must outlive this object.
CallColours::CallColours(PDEV& p, bool has, DWORD back, DWORD text, bool transparent) : p_(p) {
    if (has) {
        back_ = setBkColor(p, transparent ? 0xFFFFFF : back);
        text_ = setTextColor(p, text);
        set_ = true;
    }
}

CallColours::~CallColours() {
    if (set_) {
        setBkColor(p_, back_);
        setTextColor(p_, text_);
    }
}

// Makes a brush object in the page file. A null brush or one that cannot be used returns the
// result as initialised; otherwise the caller owns the index and deletes it.
RecordedBrush createRecordedBrush(PDEV& p, BRUSHOBJ* brush) {
    RecordedBrush out;
    if (!brush) {
        return out;
    }
    // The colour 0xFFFFFFFF marks a brush that is not solid, whose pattern comes from its realised
    // form.
    if (brush->iSolidColor != 0xFFFFFFFF) {
        out.index = createBrush(p, 0, brush->iSolidColor, 0);
        return out;
    }
    const auto* b = static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!b || b->paletteCount > 256 || b->width <= 0 || b->height <= 0) {
        return out;
    }
    const BYTE* bits = reinterpret_cast<const BYTE*>(b) + kDeviceBrushHeader;
    const DWORD* pal =
        reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(b) + b->paletteOffset);
    const std::size_t inRow = std::size_t(b->rowBytes());
    if (b->format == 1) {
        out.hasColours = true;
        // In a monochrome pattern 0 bits take the text colour and 1 bits the background colour, so
        // text gets entry 0 and back gets entry 1.
        out.text = b->paletteCount > 0 ? pal[0] : 0;
        out.back = b->paletteCount > 1 ? pal[1] : 0xFFFFFF;
        if (b->hatchStyle >= 0 && b->hatchStyle < 6) {
            out.index = createBrush(p, 2, out.back, DWORD(b->hatchStyle));
            // The hatch lines have just taken entry 1 as their colour. After the swap the
            // background is entry 0, which fills the gaps between the lines.
            std::swap(out.text, out.back);
            return out;
        }
        const std::size_t row = (std::size_t(b->width) + 31) / 32 * 4;
        std::vector<BYTE> rows(row * std::size_t(b->height), 0);
        for (int y = 0; y < b->height; ++y) {
            // Rows are turned upside down for the bottom-up bitmap. Only the shorter of the two
            // row lengths is copied, and any padding stays 0.
            std::memcpy(&rows[std::size_t(b->height - 1 - y) * row], bits + std::size_t(y) * inRow,
                        std::min(row, inRow));
        }
        auto hd =
            bitmapHeader(b->width, b->height, 1, DWORD(rows.size()), 23622, DWORD(b->paletteCount));
        out.index = createMonoBrush(p, hd, rows);
        return out;
    }
    const WORD depth = b->format == 2 ? 4 : b->format == 3 ? 8 : 24;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits need 30 bytes, and (240 + 31) / 32 * 4
    // gives 32.
    const std::size_t row = (std::size_t(b->width) * depth + 31) / 32 * 4;
    std::vector<BYTE> rows(row * std::size_t(b->height), 0);
    for (int y = 0; y < b->height; ++y) {
        BYTE* dst = &rows[std::size_t(b->height - 1 - y) * row];
        const BYTE* src = bits + std::size_t(y) * inRow;
        if (depth == 24) {
            for (int x = 0; x < b->width; ++x) {
                // Red and blue change places, because bitmap rows hold blue first.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        } else {
            std::memcpy(dst, src, std::min(row, inRow));
        }
    }
    auto hd =
        bitmapHeader(b->width, b->height, depth, DWORD(rows.size()), 0, DWORD(b->paletteCount));
    for (int i = 0; i < b->paletteCount; ++i) {
        const DWORD c = pal[i];
        // The palette entry has red in its low byte, while the bitmap's table wants blue first:
        // 0x00FF8000 becomes FF 80 00 00.
        const BYTE quad[4] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
        hd.insert(hd.end(), quad, quad + 4);
    }
    if (b->paletteCount == 2) {
        out.hasColours = true;
        out.back = pal[0];
        out.text = pal[1];
    }
    out.index = createDibPatternBrush(p, 0, hd, rows);
    return out;
}

// Chooses the plainest pen that can show the line: no attributes give a solid pen one unit wide,
// and geometric or dashed lines need an extended pen. Widths and dash lengths of 0 are raised to
// 1.
DWORD createRecordedPen(PDEV& p, XFORMOBJ* xform, const LINEATTRS* line, DWORD colour) {
    if (!line) {
        return createPen(p, 0, 1, colour);
    }
    std::vector<DWORD> entries;
    if (line->fl & LA_GEOMETRIC) {
        DWORD style = 0x10000;
        style |= line->iJoin == JOIN_ROUND ? 0 : line->iJoin == JOIN_BEVEL ? 0x1000 : 0x2000;
        style |= line->iEndCap == ENDCAP_ROUND ? 0 : line->iEndCap == ENDCAP_SQUARE ? 0x100 : 0x200;
        if ((style & 0x2000) != 0) {
            setMiterLimit(p, std::bit_cast<float>(line->eMiterLimit));
        }
        // Geometric lines store width and dashes as floats in the same field that cosmetic lines
        // use for integers, so the bits are reinterpreted, not converted.
        const float width = std::bit_cast<float>(line->elWidth.l);
        const LONG w = std::max<LONG>(1, transformLength(xform, width));
        if (line->cstyle > 0 && line->pstyle) {
            style += 7;
            for (ULONG i = 0; i < line->cstyle; ++i) {
                const LONG e = LONG(std::bit_cast<float>(line->pstyle[i].l));
                entries.push_back(DWORD(e ? e : 1));
            }
        }
        return createExtPen(p, style, DWORD(w), colour, entries);
    }
    const LONG w = std::max<LONG>(1, line->elWidth.l);
    if (line->cstyle > 0 && line->pstyle) {
        // Cosmetic dashes are counted in style units of 1/25 inch. At quality 600 a unit is 24, so
        // an entry of 3 becomes 72.
        const LONG unit = p.devmode.pub.dmPrintQuality / 25;
        for (ULONG i = 0; i < line->cstyle; ++i) {
            const LONG e = LONG(float(line->pstyle[i].l) * float(unit));
            entries.push_back(DWORD(e ? e : 1));
        }
        return createExtPen(p, 0x10007, DWORD(w), colour, entries);
    }
    return createPen(p, 0, w, colour);
}

// Records the path and leaves it ended but not painted. When mode is given, it may come back with
// the outline bit added; a null mode, as used for clips, skips that.
bool recordPathOutline(PDEV& p, PATHOBJ* path, int* mode) {
    beginPath(p);
    // Counts the points of the current figure while it may still be a rectangle: 0 means none yet,
    // -1 that a curve ruled it out. Only the first five points are kept, but counting goes on, so
    // longer figures fail the test.
    int counter = 0;
    POINTL kept[5] = {};
    bool rectSeen = false;
    POINTL start{0, 0}, last{0, 0};
    auto closedRect = [&]() {
        // A rectangle comes as four corners, or as five points with the last equal to the first.
        return (counter == 4 ||
                (counter == 5 && kept[4].x == kept[0].x && kept[4].y == kept[0].y)) &&
               isRectangle(kept);
    };
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    BOOL more = TRUE;
    std::vector<POINTL> pts;
    while (more) {
        more = PATHOBJ_bEnum(path, &pd);
        pts.clear();
        for (ULONG i = 0; i < pd.count; ++i) {
            pts.push_back({pd.pptfx[i].x >> 4, pd.pptfx[i].y >> 4});
        }
        std::size_t first = 0;
        if ((pd.flags & PD_BEGINSUBPATH) && !pts.empty()) {
            start = last = pts[0];
            moveTo(p, start.x, start.y);
            first = 1;
            if (counter == 0) {
                counter = 1;
                kept[0] = start;
            }
        }
        std::span<const POINTL> run(pts.data() + first, pts.size() - first);
        if (pd.flags & PD_BEZIERS) {
            counter = -1;
            // Each curve takes three points after the current one, so any other count cannot be
            // recorded.
            if (run.size() % 3 != 0) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
        } else {
            for (const POINTL& q : run) {
                if (counter > 0) {
                    if (counter < 5) {
                        kept[counter] = q;
                    }
                    ++counter;
                }
            }
        }
        if (run.size() > 1) {
            polyTo(p, (pd.flags & PD_BEZIERS) != 0, run);
        } else if (run.size() == 1) {
            lineTo(p, run[0].x, run[0].y);
        }
        if (!run.empty()) {
            last = run.back();
        }
        if (pd.flags & PD_CLOSEFIGURE) {
            // The closing side is drawn explicitly if the figure does not end at its start. It is
            // not counted, so a four-corner figure still has 4 in the counter.
            if (last.x != start.x || last.y != start.y) {
                lineTo(p, start.x, start.y);
                last = start;
            }
            closeFigure(p);
            if (closedRect()) {
                // Starting over lets the next figure be tested as well. A path made up only of
                // closed rectangles therefore ends with 0 here and rectSeen set.
                counter = 0;
                rectSeen = true;
            }
        }
    }
    endPath(p);
    if (mode && (*mode & 2) && p.emf.wScalePercent < 100 && p.emf.iRop2Copy != 7 &&
        ((counter == 0 && rectSeen) || closedRect())) {
        *mode |= 1; // a thin filled bar keeps an outline when the player reduces the page
    }
    return true;
}

namespace {

bool paintRecordedPath(PDEV& p, PATHOBJ* path, int mode) {
    // A copy, so that an outline added for this painting does not change the caller's mode.
    int m = mode;
    if (!recordPathOutline(p, path, &m)) {
        return false;
    }
    return paintPath(p, m);
}

} // namespace

// Records the path under its clip and paints it. Bit 1 of mode draws the outline and bit 2 fills.
// The caller has already selected pen, brush and fill mode.
bool recordPathDraw(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, int mode) {
    if (trivialClip(clip)) {
        if (!clipStillHolds(p, clip)) {
            recordNoClip(p);
        }
        return paintRecordedPath(p, path, mode);
    }
    if (clip->iDComplexity == DC_COMPLEX) {
        if (clipStillHolds(p, clip)) {
            return paintRecordedPath(p, path, mode);
        }
        // Mode 1 is meant for the clip's outline only; the path itself must be filled with the
        // mode the caller chose.
        DWORD previous = setPolyFillMode(p, 1);
        const bool asPath = recordClipPath(p, clip);
        setPolyFillMode(p, previous);
        if (asPath) {
            return paintRecordedPath(p, path, mode);
        }
        // Without an outline: one paint per band of rectangles of equal width one under another.
        bool ok = true, haveBand = false;
        RECTL band{};
        // Painting uses up the recorded path, so it is recorded again for each band. After a
        // failure the remaining bands are skipped.
        auto finish = [&] {
            if (haveBand && ok) {
                recordClipRect(p, band.left, band.top, band.right - 1, band.bottom - 1);
                ok = paintRecordedPath(p, path, mode);
            }
        };
        for (const RECTL& r : clipRects(clip)) {
            // Rectangles (0,0,50,10) and (0,10,50,20) join into one band from 0 to 20, which saves
            // a painting. A different left or right edge, or a gap, starts a new band.
            if (haveBand && r.left == band.left && r.right == band.right && r.top == band.bottom) {
                band.bottom = r.bottom;
                continue;
            }
            finish();
            band = r;
            haveBand = true;
        }
        finish();
        return ok;
    }
    // A rectangular clip: recorded only where it cuts the path.
    if (!clipStillHolds(p, clip)) {
        RECTL c = clip->rclBounds;
        c.right -= 1;
        c.bottom -= 1;
        // After the subtraction an empty clip has its edges the wrong way round, so they are put
        // in order.
        if (c.left > c.right) {
            std::swap(c.left, c.right);
        }
        if (c.top > c.bottom) {
            std::swap(c.top, c.bottom);
        }
        RECTFX fx{};
        PATHOBJ_vGetBounds(path, &fx);
        // The path's bounds in whole units, held within the printable area, since what lies beyond
        // the page needs no clip.
        RECTL pb{std::max<LONG>(0, fx.xLeft / 16), std::max<LONG>(0, fx.yTop / 16),
                 std::min<LONG>(p.paper.printableWidth, fx.xRight / 16),
                 std::min<LONG>(p.paper.printableHeight, fx.yBottom / 16)};
        recordNoClip(p);
        if (!(pb.left >= c.left && pb.top >= c.top && pb.right <= c.right &&
              pb.bottom <= c.bottom)) {
            PaperRecord page{};
            if (getPaperGeometry(p, p.devmode.pub.dmPaperSize, p.devmode.pub.dmOrientation,
                                 p.devmode.pub.dmPrintQuality, page, nullptr)) {
                // Starts as the whole page and takes over only those sides of the clip that
                // matter.
                RECTL r{0, 0, page.printableWidth, page.printableHeight};
                bool took = false;
                auto side = [&](LONG& rs, LONG cs, bool beyond, bool outside) {
                    // A side is taken when the path crosses it, or when the clip reaches beyond
                    // the page there. On a page 4800 wide with a clip from 100 to 1999, a path
                    // from 500 to 2500 keeps left 0 and takes right 1999.
                    if ((beyond && cs != rs) || (!beyond && outside)) {
                        rs = cs;
                        took = true;
                    }
                };
                side(r.left, c.left, pb.left < c.left, c.left < 0);
                side(r.top, c.top, pb.top < c.top, c.top < 0);
                side(r.right, c.right, pb.right > c.right, c.right > page.printableWidth);
                side(r.bottom, c.bottom, pb.bottom > c.bottom, c.bottom > page.printableHeight);
                if (took) {
                    recordClipRect(p, r.left, r.top, r.right, r.bottom);
                }
            }
        }
    }
    return paintRecordedPath(p, path, mode);
}

// Draws one line with a temporary pen one unit wide. The clip is settled first and stays selected
// afterwards, even when the brush is then refused.
BOOL recordLineTo(PDEV& p, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
                  RECTL* bounds, MIX mix) {
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    setBkMode(p, 2);
    const DWORD rop2 = mixToRop2(mix);
    p.emf.iRop2Copy = rop2;
    if (!clipStillHolds(p, clip)) {
        if (trivialClip(clip)) {
            recordNoClip(p);
        } else {
            bool done = false;
            if (clip->iDComplexity == DC_COMPLEX) {
                setPolyFillMode(p, 1);
                done = recordClipPath(p, clip);
            }
            if (!done) {
                // Without a recorded outline the clip's bounding box is used, and only if the
                // line's box, or the caller's bounds when given, reaches outside it.
                RECTL box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
                if (bounds) {
                    box = *bounds;
                }
                const RECTL& c = clip->rclBounds;
                if (box.left >= c.left && box.top >= c.top && box.right <= c.right &&
                    box.bottom <= c.bottom) {
                    recordNoClip(p);
                } else {
                    recordClipRect(p, c.left, c.top, c.right - 1, c.bottom - 1);
                }
            }
        }
    }
    // The pen needs one plain colour, so a missing or patterned brush cannot draw the line.
    if (!brush || brush->iSolidColor == 0xFFFFFFFF) {
        return FALSE;
    }
    const DWORD hollow = createBrush(p, 1, 0, 0);
    const DWORD oldBrush = selectObject(p, hollow, KIND_BRUSH);
    const DWORD pen = createPen(p, 0, 1, brush->iSolidColor);
    const DWORD oldPen = selectObject(p, pen, KIND_PEN);
    const DWORD oldRop = setRop2(p, rop2);
    moveTo(p, x1, y1);
    lineTo(p, x2, y2);
    setRop2(p, oldRop);
    // The old objects are selected again before the new ones are deleted, because an object must
    // not be deleted while it is selected.
    selectObject(p, oldPen, KIND_PEN);
    selectObject(p, oldBrush, KIND_BRUSH);
    deleteObject(p, pen);
    deleteObject(p, hollow);
    return TRUE;
}

BOOL recordStrokePath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, DWORD colour,
                      LINEATTRS* line, MIX mix) {
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    setBkMode(p, 2);
    const DWORD rop2 = mixToRop2(mix);
    p.emf.iRop2Copy = rop2;
    // The hollow brush keeps the inside of the path untouched while only the pen draws.
    const DWORD hollow = createBrush(p, 1, 0, 0);
    const DWORD oldBrush = selectObject(p, hollow, KIND_BRUSH);
    const DWORD pen = createRecordedPen(p, xform, line, colour);
    const DWORD oldPen = selectObject(p, pen, KIND_PEN);
    const DWORD oldRop = setRop2(p, rop2);
    recordPathDraw(p, path, clip, 1);
    setRop2(p, oldRop);
    selectObject(p, oldPen, KIND_PEN);
    selectObject(p, oldBrush, KIND_BRUSH);
    deleteObject(p, pen);
    deleteObject(p, hollow);
    return TRUE;
}

namespace {

// Common body of filling with and without an outline; a null stroke means that no outline was
// asked for.
BOOL recordFill(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, const DWORD* stroke,
                LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG options, int mode) {
    KeepLastError keep;
    if (!p.emf.bPageFileOpen) {
        return TRUE;
    }
    const bool transparent = backgroundLeavesDestination(mix);
    setBkMode(p, transparent ? 1 : 2);
    const DWORD rop2 = mixToRop2(mix);
    p.emf.iRop2Copy = rop2;
    RecordedBrush brush = createRecordedBrush(p, fill);
    const DWORD oldBrush = selectObject(p, brush.index, KIND_BRUSH);
    std::optional<CallColours> colours;
    colours.emplace(p, brush.hasColours, brush.back, brush.text, transparent);
    // Even a plain fill selects a pen, in the fill's solid colour, because recordPathOutline may
    // add an outline to rectangles on reduced pages.
    const DWORD pen = stroke ? createRecordedPen(p, xform, line, *stroke)
                             : createPen(p, 0, 1, fill ? fill->iSolidColor : 0);
    const DWORD oldPen = selectObject(p, pen, KIND_PEN);
    const DWORD oldFill = setPolyFillMode(p, options == FP_WINDINGMODE ? 2 : 1);
    const DWORD oldRop = setRop2(p, rop2);
    recordPathDraw(p, path, clip, mode);
    setRop2(p, oldRop);
    setPolyFillMode(p, oldFill);
    // Puts the colours back at this point instead of at the end of the function, in step with the
    // other restores.
    colours.reset();
    selectObject(p, oldPen, KIND_PEN);
    selectObject(p, oldBrush, KIND_BRUSH);
    deleteObject(p, pen);
    if (brush.index) {
        deleteObject(p, brush.index);
    }
    return TRUE;
}

} // namespace

BOOL recordFillPath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, MIX mix,
                    FLONG options) {
    // Mode 2 fills only, and there is no line to transform, so xform, stroke and line are null.
    return recordFill(p, path, clip, nullptr, nullptr, nullptr, brush, mix, options, 2);
}

BOOL recordStrokeAndFillPath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, DWORD stroke,
                             LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG options) {
    // Mode 3 joins the outline bit and the fill bit, so one painting does both.
    return recordFill(p, path, clip, xform, &stroke, line, fill, mix, options, 3);
}

} // namespace orvia::rendercore::emf
