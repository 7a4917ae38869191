// Raster transfers between engine bitmaps: EngBitBlt, EngCopyBits and EngStretchBlt. Pixels
// are combined with the graphics layer's ternary raster operations (platform/gdi/rop.h), so the
// engine and the graphics layer give the same bits for the same code.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/gdi/rop.h"

#include <algorithm>

using namespace orvia::ddi;

namespace orvia::ddi {

std::vector<RECTL> clipRects(SURFOBJ* dst, CLIPOBJ* clip, const RECTL& target) {
    RECTL r{std::max(target.left, LONG(0)), std::max(target.top, LONG(0)),
            std::min(target.right, dst->sizlBitmap.cx),
            std::min(target.bottom, dst->sizlBitmap.cy)};
    std::vector<RECTL> out;
    auto add = [&](const RECTL& c) {
        RECTL i{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                std::min(r.bottom, c.bottom)};
        if (i.left < i.right && i.top < i.bottom) {
            out.push_back(i);
        }
    };
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        add(r);
    } else if (clip->iDComplexity == DC_RECT) {
        add(clip->rclBounds);
    } else {
        CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
        struct {
            ULONG c;
            RECTL arcl[16];
        } batch;
        BOOL more = TRUE;
        while (more) {
            more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
            for (ULONG i = 0; i < batch.c; ++i) {
                add(batch.arcl[i]);
            }
        }
    }
    return out;
}

} // namespace orvia::ddi

namespace {

bool usesPattern(BYTE code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
bool usesSource(BYTE code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}

ULONG valueMask(const SURFOBJ* so) {
    int bpp = bitsPerPixel(so->iBitmapFormat);
    return bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1;
}

bool transfer(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& dstRect,
              const RECTL& srcRect, const BRUSHOBJ* brush, const POINTL* brushOrigin, BYTE code) {
    ULONG solidBrush = brush ? brush->iSolidColor : 0;
    if (!dst || !dst->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    bool needS = usesSource(code);
    if (needS && (!src || !src->pvScan0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A pattern brush gives each pixel its pattern's colour from the brush origin.
    bool patterned = usesPattern(code) && solidBrush == 0xFFFFFFFF;
    LONG dw = dstRect.right - dstRect.left;
    LONG dh = dstRect.bottom - dstRect.top;
    LONG sw = srcRect.right - srcRect.left;
    LONG sh = srcRect.bottom - srcRect.top;
    if (dw <= 0 || dh <= 0 || (needS && (sw <= 0 || sh <= 0))) {
        return true;
    }
    ULONG mask = valueMask(dst);
    ULONG p = solidBrush & mask;
    bool stretch = needS && (sw != dw || sh != dh);
    for (const RECTL& r : clipRects(dst, clip, dstRect)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            LONG sy = stretch ? srcRect.top + LONG(std::int64_t(y - dstRect.top) * sh / dh)
                              : srcRect.top + (y - dstRect.top);
            bool rowInside = !needS || (sy >= 0 && sy < src->sizlBitmap.cy);
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG s = 0;
                if (needS) {
                    LONG sx = stretch
                                  ? srcRect.left + LONG(std::int64_t(x - dstRect.left) * sw / dw)
                                  : srcRect.left + (x - dstRect.left);
                    if (!rowInside || sx < 0 || sx >= src->sizlBitmap.cx) {
                        continue;
                    }
                    s = XLATEOBJ_iXlate(xlate, readPixel(src, sx, sy)) & mask;
                }
                ULONG d = readPixel(dst, x, y);
                if (patterned) {
                    brushColorAt(brush, brushOrigin, x, y, &p);
                    p &= mask;
                }
                writePixel(dst, x, y, orvia::gdi::rop3Apply(code, p, s, d) & mask);
            }
        }
    }
    return true;
}

} // namespace

ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color) {
    if (!xlate || (xlate->flXlate & XO_TRIVIAL) || !(xlate->flXlate & XO_TABLE) ||
        !xlate->pulXlate) {
        return color;
    }
    return color < xlate->cEntries ? xlate->pulXlate[color] : 0;
}

BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL*, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
    if (!dstRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    RECTL sr{sp.x, sp.y, sp.x + (dstRect->right - dstRect->left),
             sp.y + (dstRect->bottom - dstRect->top)};
    return transfer(dst, src, clip, xlate, *dstRect, sr, brush, brushOrigin, BYTE(rop4 & 0xFF))
               ? TRUE
               : FALSE;
}

BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint) {
    return EngBitBlt(dst, src, nullptr, clip, xlate, dstRect, srcPoint, nullptr, nullptr, nullptr,
                     0xCCCC);
}

BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, void*,
                   POINTL*, RECTL* dstRect, RECTL* srcRect, POINTL*, ULONG) {
    if (!dstRect || !srcRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return transfer(dst, src, clip, xlate, *dstRect, *srcRect, nullptr, nullptr, 0xCC) ? TRUE
                                                                                       : FALSE;
}

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG, ULONG, ULONG) {
    if (!clip) {
        return 0;
    }
    auto* c = reinterpret_cast<EngClip*>(clip);
    c->next = 0;
    if (clip->iDComplexity != DC_COMPLEX) {
        c->rects.assign(1, clip->rclBounds);
    }
    return ULONG(c->rects.size());
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* buffer) {
    auto* out = reinterpret_cast<ENUMRECTS*>(buffer);
    if (!clip || !out || size < sizeof(ENUMRECTS)) {
        return FALSE;
    }
    auto* c = reinterpret_cast<EngClip*>(clip);
    ULONG room = ULONG((size - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL));
    // The caller's buffer holds `room` rectangles, more than the record declares.
    auto* rects =
        reinterpret_cast<RECTL*>(reinterpret_cast<BYTE*>(buffer) + offsetof(ENUMRECTS, arcl));
    ULONG n = 0;
    while (n < room && c->next < c->rects.size()) {
        rects[n++] = c->rects[c->next++];
    }
    out->c = n;
    return c->next < c->rects.size() ? TRUE : FALSE;
}
