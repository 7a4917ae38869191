// Blits on the device surface: fills for the codes without a source, images for the codes with
// one (the raster operation sent with the image), and the engine's own blit for what the device
// cannot do.
#include "driver/rendercore/blt_ops.h"
#include "driver/rendercore/emf_record.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

// Draws blits onto the device surface as a plain fill, a brush fill, an image, or an image
// followed by a fill, and falls back to the engine for much of what these cannot do. vecBitBlt
// sorts the raster operation by the operands it needs, packs its arguments into a Call and hands
// that to sendSource or fillWithBrush, which draw through forEachClipRect. vecCopyBits needs no
// sorting and sends its source as a plain copy. Both deal with recording, abort and page state
// before they draw, and match the device clip before the first image or fill.
bool isOneOf(BYTE rop, std::initializer_list<BYTE> codes) {
    return std::find(codes.begin(), codes.end(), rop) != codes.end();
}

// The ten codes that use pattern and source but not the destination, and the destination form
// of each once the source is on the page.
BYTE destinationForm(BYTE rop) {
    // The second pass finds the source already on the page, so the source's bits in the code give
    // way to the destination's: in each half byte 3 becomes 5 and C becomes A, while 0 and F stay.
    // 0xC0 (pattern AND source) becomes 0xA0 (pattern AND destination).
    switch (rop) {
    case 0x03:
        return 0x05;
    case 0x0C:
        return 0x0A;
    case 0x30:
        return 0x50;
    case 0x3C:
        return 0x5A;
    case 0x3F:
        return 0x5F;
    case 0xC0:
        return 0xA0;
    case 0xC3:
        return 0xA5;
    case 0xCF:
        return 0xAF;
    case 0xF3:
        return 0xF5;
    default:
        return 0xFA; // FC
    }
}

// The arguments of one blit, held by reference and pointer, so a Call must not outlive the entry
// point that builds it. dst stays unclipped because source offsets are measured from it.
struct Call {
    PDEV& p;
    SURFOBJ* src;
    CLIPOBJ* clip;
    XLATEOBJ* xlate;
    RECTL dst;
    POINTL srcPoint;
};

// Sends the source under the clip: one image per clip rectangle. 1 sent, -1 failed, 0 declined.
int sendSource(Call& c, BYTE rop) {
    // Kept outside the callback because the walk reports only -1 for a stopped paint; this
    // remembers whether the image failed (-1) or was declined (0).
    int result = 1;
    int r = forEachClipRect(c.p, c.clip, [&](const RECTL& clipRect) {
        RECTL d = c.dst;
        if (c.clip && c.clip->iDComplexity != DC_TRIVIAL) {
            d = {std::max(d.left, clipRect.left), std::max(d.top, clipRect.top),
                 std::min(d.right, clipRect.right), std::min(d.bottom, clipRect.bottom)};
            // A clip rectangle that misses the destination counts as painted, so the walk goes on
            // to the next one.
            if (d.right <= d.left || d.bottom <= d.top) {
                return 1;
            }
        }
        // The source moves by as much as clipping cut from the destination's left and top. With
        // dst.left 100, a clip starting at 130 and srcPoint.x 5, reading starts at 35.
        RECTL s = {c.srcPoint.x + (d.left - c.dst.left), c.srcPoint.y + (d.top - c.dst.top), 0, 0};
        s.right = s.left + (d.right - d.left);
        s.bottom = s.top + (d.bottom - d.top);
        int sent = sendImage(c.p, c.src, c.xlate, d, s, rop);
        if (sent <= 0) {
            result = sent;
            return -1;
        }
        return 1;
    });
    return r == 0 ? 0 : result;
}

// Fills the area under the clip with the brush (solid or downloaded pattern).
bool fillWithBrush(Call& c, BRUSHOBJ* brush, BYTE rop, bool transparent) {
    // A solid colour needs no download. 0xFFFFFFFF marks a pattern brush, which goes on to
    // selectFillBrush, as does a null brush, which is refused there.
    if (brush && brush->iSolidColor != 0xFFFFFFFF) {
        return forEachClipRect(c.p, c.clip, [&](const RECTL& clipRect) {
                   RECTL r = c.dst;
                   if (c.clip && c.clip->iDComplexity != DC_TRIVIAL) {
                       r = clipRect;
                   }
                   return fillSolidRect(c.p, r, brush->iSolidColor, rop, transparent);
               }) > 0;
    }
    if (!selectFillBrush(c.p, brush, transparent)) {
        return false;
    }
    // The rectangles below are drawn with the current pen as well as the brush, so without the
    // null pen they could gain an outline.
    setNullPen(c.p);
    setRop(c.p, rop);
    WORD tx = transparent ? 1 : 0;
    setTransparency(c.p, tx, tx);
    return forEachClipRect(c.p, c.clip, [&](const RECTL& clipRect) {
               RECTL r = c.dst;
               if (c.clip && c.clip->iDComplexity != DC_TRIVIAL) {
                   r = clipRect;
               }
               return writeRectangle(c.p, r.left, r.top, r.right, r.bottom) ? 1 : -1;
           }) > 0;
}

} // namespace

BOOL vecBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4) {
    PDEV* p = pdevOf(dst);
    auto engine = [&] {
        return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                         brushOrigin, rop4);
    };
    if (!p) {
        return FALSE;
    }
    if (!dstRect) {
        return engine();
    }
    if (p->bRaster) {
        return rasterBitBlt(*p, dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                            brushOrigin, rop4);
    }
    const BYTE low = BYTE(rop4), high = BYTE(rop4 >> 8);
    // The low byte applies where the mask is set, the high byte where it is clear. Only equal
    // bytes, or a high byte of 0xAA (destination unchanged), are handled here.
    if (low != high && high != 0xAA) {
        return engine();
    }
    // A negative route means no recording and drawing goes on; 2 records the call, and any other
    // value is itself the result.
    if (int route = emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordBitBlt(*p, dst, src, mask, clip, xlate, dstRect, srcPoint,
                                              maskPoint, brush, brushOrigin, rop4)
                          : route;
    }
    setAbortHandle(*p, dst);
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    // With no page open, or with the overlay flag set after the first page, the call succeeds
    // without drawing.
    if (!(p->flState & STATE_PAGE_OPEN) || ((p->flOverlay & 1) && p->cPagesStarted > 1)) {
        return TRUE;
    }
    const bool masked = high == 0xAA && low != 0xAA;
    // The code is a truth table in which the pattern picks the upper or lower half byte, so equal
    // halves mean the pattern has no effect: 0xCC ignores the brush, 0xF0 needs it.
    const bool patternUse = ((low >> 4) & 0xF) != (low & 0xF);
    if (patternUse && brush && brush->iSolidColor == 0xFFFFFFFF) {
        // Fetching the realization here lets a brush that cannot be realized fail before any clip
        // or drawing command is written.
        auto* rb = static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!rb) {
            return FALSE;
        }
    }
    if (!matchDeviceClip(*p, clip)) {
        setDeviceClip(*p, nullptr);
    }
    RECTL d = *dstRect;
    // sendSource takes widths and heights as differences and treats a reversed rectangle as empty,
    // so the edges are put in order first.
    if (d.right < d.left) {
        std::swap(d.left, d.right);
    }
    if (d.bottom < d.top) {
        std::swap(d.top, d.bottom);
    }
    Call c{*p, src, clip, xlate, d, srcPoint ? *srcPoint : POINTL{0, 0}};
    WORD tx = masked ? 1 : 0;
    if (low == 0xAA) {
        return TRUE;
    }
    // Black, invert and white depend on neither source nor brush, so a solid fill is enough.
    if (isOneOf(low, {0x00, 0x55, 0xFF})) {
        int r = forEachClipRect(*p, clip, [&](const RECTL& clipRect) {
            RECTL f = d;
            if (clip && clip->iDComplexity != DC_TRIVIAL) {
                f = clipRect;
            }
            return fillSolidRect(*p, f, low == 0xFF ? 0xFFFFFF : 0, low, masked);
        });
        return r > 0 ? TRUE : engine();
    }
    // Both half bytes are equal, so only source and destination matter and one image with the
    // operation is enough.
    if (isOneOf(low, {0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE})) {
        setTransparency(*p, tx, tx);
        return sendSource(c, low) > 0 ? TRUE : engine();
    }
    if (isOneOf(low, {0x05, 0x0A, 0x0F, 0x50, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF, 0xF0, 0xF5, 0xFA})) {
        return fillWithBrush(c, brush, low, masked) ? TRUE : engine();
    }
    // These are done in two passes: the source is copied with 0xCC, then the brush is combined
    // with what is now on the page.
    if (isOneOf(low, {0x03, 0x0C, 0x30, 0x3C, 0x3F, 0xC0, 0xC3, 0xCF, 0xF3, 0xFC})) {
        setTransparency(*p, tx, tx);
        if (sendSource(c, 0xCC) <= 0) {
            return engine();
        }
        // No engine fallback here: the first pass has already changed the destination.
        return fillWithBrush(c, brush, destinationForm(low), false) ? TRUE : FALSE;
    }
    // The codes left depend on pattern, source and destination together, so the brush is selected
    // first and the image is then sent with the full operation.
    if (!selectFillBrush(*p, brush, masked)) {
        return engine();
    }
    setTransparency(*p, tx, tx);
    return sendSource(c, low) > 0 ? TRUE : engine();
}

BOOL vecCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint) {
    // Either side may be the device, so the PDEV comes from the destination unless that is a
    // memory bitmap, and otherwise from the source.
    PDEV* p = pdevOf(dst && dst->iType != STYPE_BITMAP ? dst : src);
    if (!p) {
        return FALSE;
    }
    if (p->bRaster) {
        return EngCopyBits(dst, src, clip, xlate, dstRect, srcPoint);
    }
    if (src && src->iType != STYPE_BITMAP) {
        // Nothing can be read back from the device: the area becomes white.
        ULONG white = xlate ? XLATEOBJ_iXlate(xlate, 0xFFFFFFFF) : 0xFFFFFFFF;
        return dst && dst->iType == STYPE_BITMAP ? EngEraseSurface(dst, dstRect, white) : FALSE;
    }
    if (!dst || dst->iType == STYPE_BITMAP || !dstRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (int route = emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordCopyBits(*p, src, clip, xlate, dstRect, srcPoint) : route;
    }
    setAbortHandle(*p, dst);
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    if (!(p->flState & STATE_PAGE_OPEN) || ((p->flOverlay & 1) && p->cPagesStarted > 1)) {
        return TRUE;
    }
    // Transparency persists between calls, so a masked blit before this one could otherwise still
    // affect the copy.
    setTransparency(*p, 0, 0);
    if (!matchDeviceClip(*p, clip)) {
        setDeviceClip(*p, nullptr);
    }
    Call c{*p, src, clip, xlate, *dstRect, srcPoint ? *srcPoint : POINTL{0, 0}};
    return sendSource(c, 0xCC) >= 0 ? TRUE : FALSE;
}

} // namespace orvia::rendercore
