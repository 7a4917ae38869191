// Stretched and transparent blits. On the banding surface the engine stretches (halftoning on a
// 1-bit band, in the black-on-white mode when the settings ask for it); on the device surface
// the source goes out as an image at the destination's size, the part of it a clip rectangle
// shows mapped back to the source, and a transparent colour is made by two images: one that
// clears what the source will cover, one that puts the source there.
#include "driver/rendercore/blt_ops.h"
#include "driver/rendercore/emf_record.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace orvia::rendercore {

namespace {

constexpr ULONG kBlackOnWhite = 1;
constexpr ULONG kHalftone = 4;

RECTL normalised(RECTL r) {
    if (r.right < r.left) {
        std::swap(r.left, r.right);
    }
    if (r.bottom < r.top) {
        std::swap(r.top, r.bottom);
    }
    return r;
}

RECTL intersect(const RECTL& a, const RECTL& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool empty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// The source part that shows a part of the destination, rounded to the nearest pixel and kept
// inside the source rectangle.
RECTL mapToSource(const RECTL& part, const RECTL& d, const RECTL& s) {
    const std::int64_t dw = std::max<LONG>(d.right - d.left, 1);
    const std::int64_t dh = std::max<LONG>(d.bottom - d.top, 1);
    const std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    auto mapX = [&](LONG x) { return LONG((dw + (x - d.left) * sw * 2) / (2 * dw) + s.left); };
    auto mapY = [&](LONG y) { return LONG((dh + (y - d.top) * sh * 2) / (2 * dh) + s.top); };
    RECTL r{mapX(part.left), mapY(part.top), mapX(part.right), mapY(part.bottom)};
    return intersect(r, s);
}

// A mapped source part that came out empty gets one pixel, so that the destination part still
// shows the source pixel it lies on.
RECTL widened(RECTL r, const RECTL& s) {
    if (r.left >= r.right) {
        if (r.right < s.right) {
            r.left = r.right;
            r.right = r.right + 1;
        } else {
            r.right = s.right;
            r.left = r.right - 1;
        }
    }
    if (r.top >= r.bottom) {
        if (r.bottom < s.bottom) {
            r.top = r.bottom;
            r.bottom = r.bottom + 1;
        } else {
            r.bottom = s.bottom;
            r.top = r.bottom - 1;
        }
    }
    return r;
}

BOOL rasterStretch(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect,
                   RECTL* srcRect, POINTL* maskPoint, BRUSHOBJ* brush, ROP4 rop4, bool withRop) {
    if (!src || src->iType != STYPE_BITMAP || !src->pvScan0) {
        return FALSE;
    }
    // The settings choose the mode, whatever the caller asked.
    const ULONG mode = priv(p).wHalftone == 2 ? kBlackOnWhite : kHalftone;
    if (withRop) {
        if (EngStretchBltROP(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin, dstRect,
                             srcRect, maskPoint, mode, brush, rop4)) {
            return TRUE;
        }
        // Once more from a plain top-down copy of the source.
        RECTL whole{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        POINTL zero{0, 0};
        EngBitmap copy = makeEngBitmap(src->sizlBitmap.cx, src->sizlBitmap.cy, src->iBitmapFormat);
        if (!copy || !EngBitBlt(copy.get(), src, nullptr, nullptr, nullptr, &whole, &zero, nullptr,
                                nullptr, nullptr, 0xCCCC)) {
            return FALSE;
        }
        return EngStretchBltROP(dst, copy.get(), mask, clip, xlate, colorAdjustment, halftoneOrigin,
                                dstRect, srcRect, maskPoint, mode, brush, rop4);
    }
    if (!(p.flRasterHooks & 0x10000000)) {
        return EngStretchBlt(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin, dstRect,
                             srcRect, maskPoint, mode);
    }
    // Halftoning on a 1-bit band, one at a time.
    if (p.bColorAdjustBusy) {
        return FALSE;
    }
    p.bColorAdjustBusy = true;
    POINTL zero{0, 0};
    BOOL r =
        EngStretchBlt(dst, src, mask, clip, xlate, colorAdjustment,
                      halftoneOrigin ? halftoneOrigin : &zero, dstRect, srcRect, maskPoint, mode);
    p.bColorAdjustBusy = false;
    return r;
}

// Each clip rectangle with its part of the source: the first as an image of its own, the
// others likewise (each image is placed at its rectangle). False when one could not be sent.
bool sendPerClipRect(PDEV& p, SURFOBJ* src, XLATEOBJ* xlate, CLIPOBJ* clip, const RECTL& d,
                     const RECTL& s, BYTE rop,
                     const std::function<int(const RECTL&, const RECTL&)>& send) {
    bool ok = true;
    int r = forEachClipRect(p, clip, [&](const RECTL& clipRect) {
        RECTL part = (clip && clip->iDComplexity != DC_TRIVIAL) ? intersect(clipRect, d) : d;
        if (empty(part)) {
            return 1;
        }
        RECTL from = widened(mapToSource(part, d, s), s);
        int sent = send ? send(part, from) : sendImage(p, src, xlate, part, from, rop);
        if (sent <= 0) {
            ok = false;
        }
        return sent < 0 ? -1 : 1;
    });
    return ok && r > 0;
}

BOOL stretchCall(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                 void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                 POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4, bool withRop) {
    auto engine = [&] {
        return withRop
                   ? EngStretchBltROP(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin,
                                      dstRect, srcRect, maskPoint, mode, brush, rop4)
                   : EngStretchBlt(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin,
                                   dstRect, srcRect, maskPoint, mode);
    };
    if (!dstRect || !srcRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dstRect->right < dstRect->left || dstRect->bottom < dstRect->top) {
        return engine();
    }
    PDEV* p = pdevOf(dst);
    if (auto done = drawingCallOpening(p, dst)) {
        return *done;
    }
    if (p->bRaster) {
        return rasterStretch(*p, dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin,
                             dstRect, srcRect, maskPoint, brush, rop4, withRop);
    }
    if (int route = emf::recordRoute(*p); route >= 0) {
        if (route != 2) {
            return route;
        }
        return withRop
                   ? emf::recordStretchBltRop(*p, dst, src, mask, clip, xlate, dstRect, srcRect,
                                              maskPoint, mode, brush, rop4)
                   : emf::recordStretchBlt(*p, dst, src, mask, clip, xlate, dstRect, srcRect, mode);
    }
    const RECTL d = *dstRect;
    const RECTL s = *srcRect;
    const std::int64_t dArea = std::int64_t(d.right - d.left) * (d.bottom - d.top);
    const std::int64_t sArea = std::int64_t(s.right - s.left) * (s.bottom - s.top);
    if ((p->flQualityFeatures & 0x4) || ((p->flQualityFeatures & 0x8) && dArea < sArea) ||
        withRop) {
        if (engine()) {
            return TRUE;
        }
    }
    if (!matchDeviceClip(*p, clip)) {
        setDeviceClip(*p, nullptr);
    }
    const BYTE rop = withRop ? BYTE(rop4) : 0xCC;
    const WORD tx = withRop && BYTE(rop4 >> 8) == 0xAA ? 1 : 0;
    setTransparency(*p, tx, tx);
    if (((rop >> 4) & 0xF) != (rop & 0xF) && !selectFillBrush(*p, brush, tx != 0)) {
        return engine();
    }
    // A mirrored source is not drawn by the device.
    if (!mask && s.left <= s.right && s.top <= s.bottom && src && src->iType == STYPE_BITMAP) {
        RECTL clipRect{};
        if (clipToRect(clip, &d, clipRect)) {
            RECTL part = intersect(clipRect, d);
            if (empty(part)) {
                return TRUE;
            }
            if (sendImage(*p, src, xlate, part, mapToSource(part, d, s), rop) > 0) {
                return TRUE;
            }
        } else if (clip && clip->iDComplexity == DC_COMPLEX) {
            RECTL bounds{};
            if (setDeviceClipPath(*p, clip, &bounds)) {
                RECTL dd = d, ss = s;
                if (dd.top < 0 && ss.bottom > ss.top) {
                    // Rows above the page are left out of the image.
                    const LONG sh = ss.bottom - ss.top, dh = dd.bottom - dd.top;
                    const LONG k = LONG(-(std::int64_t(sh) * dd.top / dh));
                    ss.top += k;
                    dd.top += LONG(std::int64_t(dh) * k / sh);
                }
                if (sendImage(*p, src, xlate, dd, ss, rop) > 0) {
                    return TRUE;
                }
            }
        }
    }
    if (engine()) {
        return TRUE;
    }
    return sendPerClipRect(*p, src, xlate, clip, d, s, rop, nullptr) ? TRUE : FALSE;
}

} // namespace

std::optional<BOOL> drawingCallOpening(PDEV* p, SURFOBJ* so) {
    if (!p) {
        return FALSE;
    }
    setAbortHandle(*p, so);
    if (p->flState & STATE_ABORTED) {
        return FALSE;
    }
    if (!(p->flState & STATE_PAGE_OPEN) || ((p->flOverlay & 1) && p->cPagesStarted > 1)) {
        return TRUE;
    }
    return std::nullopt;
}

void EngBitmapDeleter::operator()(SURFOBJ* so) const {
    if (so) {
        EngDeleteSurface(so->hsurf);
    }
}

EngBitmap makeEngBitmap(LONG width, LONG height, ULONG format, LONG stride) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto h = reinterpret_cast<HSURF>(
        EngCreateBitmap({width, height}, stride, format, BMF_TOPDOWN, nullptr));
    return EngBitmap(h ? EngLockSurface(h) : nullptr);
}

BOOL vecStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode) {
    return stretchCall(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin, dstRect,
                       srcRect, maskPoint, mode, nullptr, 0xCCCC, false);
}

BOOL vecStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
    return stretchCall(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin, dstRect,
                       srcRect, maskPoint, mode, brush, rop4, true);
}

BOOL vecTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                       RECTL* srcRect, ULONG transparentColor, ULONG reserved) {
    auto engine = [&] {
        return EngTransparentBlt(dst, src, clip, xlate, dstRect, srcRect, transparentColor,
                                 reserved);
    };
    if (!dstRect || !srcRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PDEV* p = pdevOf(dst);
    if (auto done = drawingCallOpening(p, dst)) {
        return *done;
    }
    if (int route = p->bRaster ? -1 : emf::recordRoute(*p); route >= 0) {
        return route == 2 ? emf::recordTransparentBlt(*p, src, clip, xlate, dstRect, srcRect,
                                                      transparentColor)
                          : route;
    }
    if (p->bRaster || !src || src->iType != STYPE_BITMAP || !src->pvScan0 ||
        !(p->flQualityFeatures & 0x40)) {
        return engine();
    }
    // The colour is a value of the source's format; 16-bit pixels are compared widened.
    const DWORD colour = ddi::pixelValue(src->iBitmapFormat, transparentColor);
    setTransparency(*p, 0, 0);
    if (!matchDeviceClip(*p, clip)) {
        setDeviceClip(*p, nullptr);
    }
    setNullBrush(*p);
    setNullPen(*p);
    // First white where the source will show (OR), then the source with its transparent colour
    // white (AND): the destination stays where the colour was.
    auto pair = [&](const RECTL& to, const RECTL& from) {
        const TransparentColour clear{kTransparentMask, colour}, put{1, colour};
        int first = sendImage(*p, src, xlate, to, from, 0xEE, &clear);
        if (first <= 0) {
            return first;
        }
        return sendImage(*p, src, xlate, to, from, 0x88, &put);
    };
    const RECTL d = normalised(*dstRect), s = normalised(*srcRect);
    RECTL clipRect{};
    if (clipToRect(clip, &d, clipRect)) {
        RECTL part = intersect(clipRect, d);
        if (empty(part)) {
            return TRUE;
        }
        RECTL from = (part.left == d.left && part.top == d.top && part.right == d.right &&
                      part.bottom == d.bottom)
                         ? s
                         : widened(mapToSource(part, d, s), s);
        if (pair(part, from) > 0) {
            return TRUE;
        }
    } else if (clip && clip->iDComplexity == DC_COMPLEX) {
        RECTL bounds{};
        if (setDeviceClipPath(*p, clip, &bounds) && pair(d, s) > 0) {
            return TRUE;
        }
    }
    return sendPerClipRect(*p, src, xlate, clip, d, s, 0xCC, pair) ? TRUE : FALSE;
}

} // namespace orvia::rendercore
