// The engine's path and line calls on the device surface: strokes, fills, stroke-and-fill and
// one-pixel lines become path commands with the pen, brush, raster operation and clip they
// need. On the banding surface the engine draws them itself.
#include "driver/rendercore/emf_record.h"
#include "driver/rendercore/vector.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <bit>
#include <cmath>

namespace orvia::rendercore {

namespace {

// What every path entry does before drawing: nullopt goes back to the caller as the result.
struct Prologue {
    // Null when pdevOf finds no device for the surface. begin then answers FALSE, so a caller may
    // dereference the device once done is empty.
    PDEV* p{nullptr};
    // The ternary raster operation of the foreground mix. It is set only when begin runs to its
    // end.
    BYTE fore{0};
    // Holds a value when the caller has to return it at once: FALSE for a missing or aborted
    // device, TRUE when there is nothing to draw. Empty means that drawing goes on.
    std::optional<BOOL> done;
};

// The low byte of the mix is the foreground operation, the next byte the background one. With mix
// 0x0B0D the foreground becomes 0xF0 and the background 0xAA, so both transparency modes are set
// to 1; with 0x0D0D they are set to 0.
Prologue begin(SURFOBJ* so, MIX mix) {
    Prologue r;
    r.p = pdevOf(so);
    if (!r.p || (r.p->flState & STATE_ABORTED)) {
        r.done = FALSE;
        return r;
    }
    PDEV& p = *r.p;
    setAbortHandle(p, nullptr);
    // With no page open, or past the first page when bit 0 of flOverlay is set, the call counts as
    // done although nothing is written.
    if (!(p.flState & STATE_PAGE_OPEN) || ((p.flOverlay & 1) && p.cPagesStarted > 1)) {
        r.done = TRUE;
        return r;
    }
    r.fore = rop2ToRop3(mix & 0xFF);
    BYTE back = rop2ToRop3((mix >> 8) & 0xFF);
    // 0xAA leaves the destination as it is, so there is nothing to send.
    if (r.fore == 0xAA) {
        r.done = TRUE;
        return r;
    }
    WORD tx = back == 0xAA ? 1 : 0;
    setTransparency(p, tx, tx);
    return r;
}

// Tells whether the transform keeps shapes: a rotation with one scale, or the same mirrored. Only
// then does a round pen stay round and one width serve all directions. Scales of 2 and 2 pass, 1
// and -1 pass as a mirror, 2 and 3 fail. A null transform counts as the identity.
bool conformal(XFORMOBJ* xo) {
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    if (xo) {
        XFORMOBJ_iGetFloatObjXform(xo, &m);
    }
    // The cast cuts off the fraction, so differences below 0.0001 count as zero.
    auto zero = [](double v) { return LONG(v * 10000) == 0; };
    return (zero(std::fabs(m.eM11 - m.eM22)) && zero(std::fabs(m.eM12 + m.eM21))) ||
           (zero(std::fabs(m.eM11 + m.eM22)) && zero(std::fabs(m.eM12 - m.eM21)));
}

// 0xFFFFFFFF in iSolidColor marks a brush without a single colour. A null brush gives false, so
// callers have to test for null themselves.
bool patternBrush(BRUSHOBJ* b) {
    return b && b->iSolidColor == 0xFFFFFFFF;
}

// Paints the path under the clip: once, or once per clip rectangle. 1, or -1 when a paint failed.
int paintPathClipped(PDEV& p, PATHOBJ* path, CLIPOBJ* clip) {
    return forEachClipRect(p, clip,
                           [&](const RECTL&) { return writeAndPaintPath(p, path) ? 1 : -1; });
}

} // namespace

BOOL vecFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* org, MIX mix,
                 FLONG options) {
    PDEV* p = pdevOf(so);
    if (p && p->bRaster) {
        return EngFillPath(so, path, clip, brush, org, mix, options);
    }
    // A route of 2 records the call, another value from 0 up is itself the result, and a negative
    // one means drawing here. This comes before the brush test, so pattern brushes still reach the
    // recorder.
    if (int route = p ? emf::recordRoute(*p) : -1; route >= 0) {
        return route == 2 ? emf::recordFillPath(*p, path, clip, brush, mix, options) : route;
    }
    // FALSE hands the call back to the engine, while -1 further down reports a failed write. A
    // null device passes this test and is turned away by begin.
    if (p && (!brush || patternBrush(brush))) {
        return FALSE;
    }
    Prologue r = begin(so, mix);
    if (r.done) {
        return *r.done;
    }
    if (!selectFillBrush(*p, brush, false)) {
        return -1;
    }
    // Painting uses the pen as well as the brush, so a pen left by an earlier stroke would outline
    // the fill.
    setNullPen(*p);
    setFillRule(*p, options);
    setRop(*p, r.fore);
    return paintPathClipped(*p, path, clip);
}

BOOL vecStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* brush,
                   POINTL* org, LINEATTRS* line, MIX mix) {
    PDEV* p = pdevOf(so);
    if (!p || (p->flState & STATE_ABORTED)) {
        return FALSE;
    }
    if (int route = p->bRaster ? -1 : emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordStrokePath(*p, path, clip, xo,
                                                  brush ? brush->iSolidColor : 0, line, mix)
                          : route;
    }
    // The device pen has one width, which cannot follow a transform that stretches one direction
    // more than the other. The engine is asked first for such a pen.
    if (line && (line->fl & LA_GEOMETRIC) && !conformal(xo)) {
        if (EngStrokePath(so, path, clip, xo, brush, org, line, mix)) {
            return TRUE;
        }
    }
    if (p->bRaster) {
        return EngStrokePath(so, path, clip, xo, brush, org, line, mix);
    }
    if (!brush || patternBrush(brush) || !line || line->cstyle > 8) {
        return FALSE;
    }
    Prologue r = begin(so, mix);
    if (r.done) {
        return *r.done;
    }
    DWORD color = brush->iSolidColor;
    // 0x55 inverts the destination and ignores the pen. Exclusive-or with white gives the same
    // result through the pen: 0x30 becomes 0xCF either way.
    if (r.fore == 0x55) {
        r.fore = 0x5A;
        color = 0xFFFFFF;
    }
    setNullBrush(*p);
    if (!setPenColor(*p, color) || !setLineAttributes(*p, xo, *line)) {
        return -1;
    }
    setRop(*p, r.fore);
    return paintPathClipped(*p, path, clip);
}

BOOL vecStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                          LINEATTRS* line, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG options) {
    PDEV* p = pdevOf(so);
    if (!p || (p->flState & STATE_ABORTED) || !stroke || !fill || !line) {
        return FALSE;
    }
    if (p->bRaster) {
        return EngStrokeAndFillPath(so, path, clip, xo, stroke, line, fill, org, mix, options);
    }
    if (int route = emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordStrokeAndFillPath(*p, path, clip, xo, stroke->iSolidColor,
                                                         line, fill, mix, options)
                          : route;
    }
    Prologue r = begin(so, mix);
    if (r.done) {
        return *r.done;
    }
    if (patternBrush(stroke) || line->cstyle > 8) {
        return FALSE;
    }
    const bool geometric = line->fl & LA_GEOMETRIC;
    if (geometric && !conformal(xo)) {
        return EngStrokeAndFillPath(so, path, clip, xo, stroke, line, fill, org, mix, options);
    }
    // elWidth is a union: a geometric pen stores the bits of a float in world units, a cosmetic
    // one an integer in device units.
    LONG width =
        geometric ? transformLength(xo, std::bit_cast<float>(line->elWidth.l)) : line->elWidth.l;
    // The engine gets the first try at wide pens. If it declines, the commands below draw the path
    // after all.
    if (width > 1 &&
        EngStrokeAndFillPath(so, path, clip, xo, stroke, line, fill, org, mix, options)) {
        return TRUE;
    }
    if (!selectFillBrush(*p, fill, false)) {
        return -1;
    }
    if (!selectClipForDrawing(*p, clip)) {
        return FALSE;
    }
    DWORD strokeColor = stroke->iSolidColor;
    // With this bit set, pen and brush are both selected and a single paint does the fill and the
    // stroke.
    if (p->flQualityFeatures & 0x10) {
        if (!setLineAttributes(*p, xo, *line)) {
            return -1;
        }
        setFillRule(*p, options);
        setRop(*p, r.fore);
        if (!setPenColor(*p, strokeColor)) {
            return -1;
        }
        return writeAndPaintPath(*p, path) ? 1 : -1;
    }
    // Otherwise the path is painted twice: first the fill with no pen, then the stroke with no
    // brush. The order matters, because a later fill would cover the inner half of the stroke.
    setFillRule(*p, options);
    setRop(*p, r.fore);
    setNullPen(*p);
    if (!writeAndPaintPath(*p, path)) {
        return -1;
    }
    setTransparency(*p, 0, 0);
    if (r.fore == 0x55) {
        setRop(*p, 0x5A);
        strokeColor = 0xFFFFFF;
    }
    setNullBrush(*p);
    if (!setLineAttributes(*p, xo, *line) || !setPenColor(*p, strokeColor)) {
        return -1;
    }
    // No points are sent again: the second paint uses the path that the first one wrote, so
    // nothing may replace that path in between.
    Tokens().op(0x86).send(*p);
    return TRUE;
}

BOOL vecLineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix) {
    PDEV* p = pdevOf(so);
    if (!p || !brush) {
        return FALSE;
    }
    if (p->bRaster) {
        return EngLineTo(so, clip, brush, x1, y1, x2, y2, bounds, mix);
    }
    if (int route = emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordLineTo(*p, clip, brush, x1, y1, x2, y2, bounds, mix) : route;
    }
    Prologue r = begin(so, mix);
    if (r.done) {
        return *r.done;
    }
    if (!selectClipForDrawing(*p, clip) || patternBrush(brush)) {
        return FALSE;
    }
    setNullBrush(*p);
    if (!setPenColor(*p, brush->iSolidColor)) {
        return -1;
    }
    // Zeroed attributes mean a cosmetic pen without a style, so setLineAttributes also ends a dash
    // pattern left by an earlier stroke.
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    setLineAttributes(*p, nullptr, cosmetic);
    setRop(*p, r.fore);
    Tokens().op(0x85).send(*p);
    writeCursorPosition(*p, x1, y1);
    // The end point goes out relative to the cursor written just above, in signed 16 bits: from x
    // 100 to x 40 is -60. Larger distances are clamped.
    auto s = [](LONG v) { return unsigned(std::clamp<LONG>(v, -32768, 32767)); };
    return Tokens().tag(0xD3)
                   .le16(s(x2 - x1))
                   .le16(s(y2 - y1))
                   .attr(0x45)
                   .op(0x9D)
                   .op(0x86)
                   .send(*p)
               ? 1
               : -1;
}

} // namespace orvia::rendercore
