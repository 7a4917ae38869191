// Raster transfers between engine bitmaps: EngBitBlt, EngCopyBits and EngStretchBlt. Pixels
// are combined with the graphics layer's ternary raster operations (platform/gdi/rop.h), so the
// engine and the graphics layer give the same bits for the same code.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/ddi/host.h"
#include "platform/gdi/halftone.h"
#include "platform/gdi/rop.h"

#include <algorithm>

using namespace orvia::ddi;

namespace orvia::ddi {

// Cuts the target to the surface, intersects it with the clip's rectangles and keeps the non-empty
// parts in the order they are enumerated. A target from -5 to 20 on a surface 10 wide becomes 0 to
// 10. No clip, or a trivial one, gives the cut target alone, and an empty result means nothing is
// visible. Callers may write pixels inside the result without further bounds checks. dst must not
// be null.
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
        // This must keep the layout of ENUMRECTS, a count followed by rectangles, because
        // CLIPOBJ_bEnum writes through that type.
        struct {
            ULONG c;
            RECTL arcl[16];
        } batch;
        BOOL more = TRUE;
        while (more) {
            // The last batch arrives together with FALSE, so its rectangles are added before more
            // is tested.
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

// The high four bits of a ternary code are the results for pattern 1, the low four those for
// pattern 0. If they agree, the pattern has no effect: 0xF0 needs it, 0xCC does not.
bool usesPattern(BYTE code) {
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}
// Bits 2, 3, 6 and 7 are the results for source 1 and the others those for source 0. 0xCC gives
// 0x33 against 0x00 and needs the source; 0xF0 gives 0x30 twice and does not.
bool usesSource(BYTE code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The bits a pixel value may occupy: 1 for 1 bpp, 0x0F for 4 bpp, 0xFF for 8 bpp. From 16 bpp up,
// pixels are handled as 24-bit colours, so the mask is 0xFFFFFF.
ULONG valueMask(const SURFOBJ* so) {
    int bpp = bitsPerPixel(so->iBitmapFormat);
    return bpp >= 16 ? 0xFFFFFFu : (1u << bpp) - 1;
}

// The mask's bit for a pixel: 1 takes the foreground code, 0 the background one.
bool maskBit(const SURFOBJ* mask, LONG x, LONG y) {
    // Pixels beyond the mask's edge count as 1, so a mask smaller than the rectangle leaves the
    // rest to the foreground code.
    if (x < 0 || y < 0 || x >= mask->sizlBitmap.cx || y >= mask->sizlBitmap.cy) {
        return true;
    }
    return readPixel(mask, x, y) != 0;
}

// A 1-bit choice between two raster codes. A null so means no mask; at is the mask pixel that
// belongs to the rectangle's top left corner, and background is the code used where the mask is 0.
struct Mask {
    SURFOBJ* so{nullptr};
    POINTL at{0, 0};
    BYTE background{0};
};

// A transparent colour: source pixels of that value leave the destination alone.
struct Transparent {
    bool active{false};
    ULONG value{0};
};

// The halftone mode: colour sources are averaged over the source pixels each destination pixel
// covers and, on a 1-bit destination, halftoned with the device's matrix from the origin.
struct Halftoning {
    bool active{false};
    const orvia::gdi::Halftone* matrix{nullptr};
    POINTL origin{0, 0};
    ULONG white{1}; // the destination's index of white
};

// The halftone of the device a surface belongs to, else the engine's 8 x 8 pattern.
const orvia::gdi::Halftone& deviceHalftone(const SURFOBJ* so) {
    if (so && so->hdev && hostOf(so->hdev)->halftone()) {
        return *hostOf(so->hdev)->halftone();
    }
    // Built on first use and then shared by surfaces whose device brings no halftone of its own.
    static const auto standard = orvia::gdi::Halftone::ordered(8);
    return *standard;
}

// Which of the two values of a 1-bit surface shows as white. Without a device it is 1; otherwise
// the lowest bit of the device's colour for white decides, so inverted devices come out right.
ULONG whiteIndex(const SURFOBJ* so) {
    return so && so->hdev ? hostOf(so->hdev)->deviceColor(0xFFFFFF) & 1 : 1;
}

// The mean colour (0x00RRGGBB) of the source pixels [x0, x1) x [y0, y1) that lie inside it.
ULONG meanColour(const SURFOBJ* src, LONG x0, LONG x1, LONG y0, LONG y1) {
    x0 = std::max<LONG>(x0, 0), y0 = std::max<LONG>(y0, 0);
    x1 = std::min(x1, src->sizlBitmap.cx), y1 = std::min(y1, src->sizlBitmap.cy);
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
    for (LONG y = y0; y < y1; ++y) {
        for (LONG x = x0; x < x1; ++x) {
            const ULONG c = readPixel(src, x, y);
            r += (c >> 16) & 0xFF, g += (c >> 8) & 0xFF, b += c & 0xFF;
            ++n;
        }
    }
    // The block lies wholly outside the source; this also avoids a division by zero.
    if (n == 0) {
        return 0;
    }
    // Adding n / 2 rounds to nearest: channel values 0 and 255 give (255 + 1) / 2 = 128.
    return ULONG((r + n / 2) / n) << 16 | ULONG((g + n / 2) / n) << 8 | ULONG((b + n / 2) / n);
}

// The common pixel loop behind the blits here. For each visible destination pixel it finds the
// source pixel, translates or halftones it, picks the raster code by the mask and combines
// pattern, source and destination. A null or bitless destination, or a source that is needed but
// absent, fails with ERROR_INVALID_PARAMETER; an empty rectangle succeeds without drawing. The
// source may be null when neither code in use depends on it.
bool transfer(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& dstRect,
              const RECTL& srcRect, const BRUSHOBJ* brush, const POINTL* brushOrigin, BYTE code,
              const Mask& mask = {}, const Transparent& transparent = {},
              const Halftoning& halftone = {}) {
    ULONG solidBrush = brush ? brush->iSolidColor : 0;
    if (!dst || !dst->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // With equal codes, as in 0xCCCC, the mask could not change the result, so it is not read at
    // all.
    const bool masked = mask.so && mask.so->pvScan0 && mask.background != code;
    // A transparent colour needs the source too, since its pixels decide what is skipped.
    bool needS = usesSource(code) || (masked && usesSource(mask.background)) || transparent.active;
    if (needS && (!src || !src->pvScan0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A pattern brush gives each pixel its pattern's colour from the brush origin.
    bool patterned =
        (usesPattern(code) || (masked && usesPattern(mask.background))) && solidBrush == 0xFFFFFFFF;
    LONG dw = dstRect.right - dstRect.left;
    LONG dh = dstRect.bottom - dstRect.top;
    LONG sw = srcRect.right - srcRect.left;
    LONG sh = srcRect.bottom - srcRect.top;
    // The source size matters only if the source is read. The check also keeps the divisions by dw
    // and dh below from dividing by zero.
    if (dw <= 0 || dh <= 0 || (needS && (sw <= 0 || sh <= 0))) {
        return true;
    }
    const ULONG valueMask = ::valueMask(dst);
    ULONG p = solidBrush & valueMask;
    bool stretch = needS && (sw != dw || sh != dh);
    // Halftoning takes colour sources only: indexed ones carry device colours already.
    const bool colourSource = needS && bitsPerPixel(src->iBitmapFormat) >= 16;
    // Averaging applies when at least one direction shrinks; enlarging in both directions repeats
    // the nearest source pixel instead.
    const bool averaged = halftone.active && colourSource && (sw > dw || sh > dh);
    const bool halftoned =
        halftone.active && colourSource && halftone.matrix && dst->iBitmapFormat == BMF_1BPP;
    // The source pixels a destination pixel covers, when it covers more than one.
    auto span = [](LONG i, LONG s, LONG d, LONG* from, LONG* to) {
        *from = LONG(std::int64_t(i) * s / d);
        *to = std::max<LONG>(LONG(std::int64_t(i + 1) * s / d), *from + 1);
    };
    for (const RECTL& r : clipRects(dst, clip, dstRect)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            // Positions are scaled from the rectangle's own corner, not the clipped one, so
            // clipping never shifts the picture. With sh = 2 and dh = 4, rows 0 and 1 read source
            // row 0 and rows 2 and 3 read row 1. The 64-bit product avoids overflow.
            LONG sy = stretch ? srcRect.top + LONG(std::int64_t(y - dstRect.top) * sh / dh)
                              : srcRect.top + (y - dstRect.top);
            bool rowInside = !needS || (sy >= 0 && sy < src->sizlBitmap.cy);
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG s = 0;
                LONG sx = x - dstRect.left + srcRect.left;
                if (needS) {
                    sx = stretch ? srcRect.left + LONG(std::int64_t(x - dstRect.left) * sw / dw)
                                 : srcRect.left + (x - dstRect.left);
                    // Destination pixels whose source lies outside the bitmap keep their value.
                    if (!rowInside || sx < 0 || sx >= src->sizlBitmap.cx) {
                        continue;
                    }
                    ULONG raw = readPixel(src, sx, sy);
                    // The comparison uses the raw source value, before the translation changes it.
                    if (transparent.active && raw == transparent.value) {
                        continue;
                    }
                    // With sw = 10 and dw = 4, destination pixel 1 covers source pixels 2 to 4:
                    // from = 10 / 4 = 2 and to = 20 / 4 = 5, exclusive. In a direction that is
                    // enlarged, span still gives at least one pixel.
                    if (averaged) {
                        LONG x0, x1, y0, y1;
                        span(x - dstRect.left, sw, dw, &x0, &x1);
                        span(y - dstRect.top, sh, dh, &y0, &y1);
                        raw = meanColour(src, srcRect.left + x0, srcRect.left + x1,
                                         srcRect.top + y0, srcRect.top + y1);
                    }
                    if (halftoned) {
                        // The matrix is indexed relative to the halftone origin, so strips drawn
                        // in separate calls with the same origin join without a seam.
                        const bool white = halftone.matrix->whiteRgb(raw, x - halftone.origin.x,
                                                                     y - halftone.origin.y);
                        s = white ? halftone.white : halftone.white ^ 1;
                    } else {
                        s = XLATEOBJ_iXlate(xlate, raw) & valueMask;
                    }
                }
                BYTE op = code;
                if (masked) {
                    // The mask follows the source pixels when a source is used, so it is stretched
                    // along with them; otherwise it follows the destination.
                    LONG mx = mask.at.x + (needS ? sx - srcRect.left : x - dstRect.left);
                    LONG my = mask.at.y + (needS ? sy - srcRect.top : y - dstRect.top);
                    op = maskBit(mask.so, mx, my) ? code : mask.background;
                }
                ULONG d = readPixel(dst, x, y);
                if (patterned) {
                    // For a pattern brush p changes per pixel; for a solid one it keeps the value
                    // set before the loop.
                    brushColorAt(brush, brushOrigin, x, y, &p);
                    p &= valueMask;
                }
                // Codes that invert set bits above the pixel's width, so the result is cut back to
                // the format.
                writePixel(dst, x, y, orvia::gdi::rop3Apply(op, p, s, d) & valueMask);
            }
        }
    }
    return true;
}

} // namespace

// Maps a source value to a destination value through the table. No object, a trivial one or one
// without a table returns the colour unchanged.
ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color) {
    if (!xlate || (xlate->flXlate & XO_TRIVIAL) || !(xlate->flXlate & XO_TABLE) ||
        !xlate->pulXlate) {
        return color;
    }
    // A value past the end of the table becomes 0 instead of reading beyond it.
    return color < xlate->cEntries ? xlate->pulXlate[color] : 0;
}

// Copies without scaling: the source rectangle is built from srcPoint with the size of dstRect, so
// transfer never stretches. The low byte of rop4 applies where the mask is 1, the next byte where
// it is 0. Missing points mean (0, 0).
BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4) {
    if (!dstRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    RECTL sr{sp.x, sp.y, sp.x + (dstRect->right - dstRect->left),
             sp.y + (dstRect->bottom - dstRect->top)};
    Mask m{mask, maskPoint ? *maskPoint : POINTL{0, 0}, BYTE(rop4 >> 8)};
    return transfer(dst, src, clip, xlate, *dstRect, sr, brush, brushOrigin, BYTE(rop4 & 0xFF), m)
               ? TRUE
               : FALSE;
}

BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint) {
    return EngBitBlt(dst, src, nullptr, clip, xlate, dstRect, srcPoint, nullptr, nullptr, nullptr,
                     0xCCCC);
}

BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode) {
    // 0xAACC copies the source where the mask is 1 and leaves the destination (0xAA) where it is
    // 0; without a mask, 0xCCCC is a plain copy.
    return EngStretchBltROP(dst, src, mask, clip, xlate, colorAdjustment, halftoneOrigin, dstRect,
                            srcRect, maskPoint, mode, nullptr, mask ? 0xAACC : 0xCCCC);
}

BOOL EngStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      void*, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
    if (!dstRect || !srcRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A mirrored rectangle is drawn as its normal form.
    RECTL d = *dstRect, s = *srcRect;
    if (d.right < d.left) {
        std::swap(d.left, d.right);
    }
    if (d.bottom < d.top) {
        std::swap(d.top, d.bottom);
    }
    Mask m{mask, maskPoint ? *maskPoint : POINTL{0, 0}, BYTE(rop4 >> 8)};
    POINTL origin{0, 0};
    Halftoning h;
    // Other modes leave h inactive, and transfer then takes the nearest source pixel.
    if (mode == HALFTONE_MODE && dst) {
        h.active = true;
        h.matrix = &deviceHalftone(dst);
        h.origin = halftoneOrigin ? *halftoneOrigin : POINTL{0, 0};
        h.white = whiteIndex(dst);
    }
    return transfer(dst, src, clip, xlate, d, s, brush, &origin, BYTE(rop4 & 0xFF), m, {}, h)
               ? TRUE
               : FALSE;
}

BOOL EngTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                       RECTL* srcRect, ULONG transparentColor, ULONG) {
    if (!dstRect || !srcRect || !src) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The colour is a value of the source's format; 16-bit pixels are compared widened.
    const ULONG value = pixelValue(src->iBitmapFormat, transparentColor);
    // Code 0xCC copies the remaining pixels; with the default Mask and no halftoning, the colour
    // test is all that skips a pixel inside the source.
    return transfer(dst, src, clip, xlate, *dstRect, *srcRect, nullptr, nullptr, 0xCC, {},
                    Transparent{true, value})
               ? TRUE
               : FALSE;
}

// Fills rectangles or triangles with colours blended between their vertices. The mode decides how
// mesh is read: as GRADIENT_TRIANGLE for triangles, else as GRADIENT_RECT, so the two must agree.
// Entries that name a vertex beyond count are skipped and the others are still drawn.
BOOL EngGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ*, TRIVERTEX* vertices, ULONG count,
                     void* mesh, ULONG meshCount, RECTL* bounds, POINTL*, ULONG mode) {
    if (!dst || !dst->pvScan0 || !vertices || !mesh || !bounds || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto channel = [](const TRIVERTEX& v, int c) {
        // Vertex channels have 16 bits; dividing by 256 brings them to the 8-bit scale, so 0xFF00
        // becomes 255.
        return double(c == 0 ? v.Red : c == 1 ? v.Green : v.Blue) / 256.0;
    };
    // Device value of an RGB colour: nearest palette entry on indexed surfaces is left to the
    // caller's palette, so indexed targets take grey levels of their format.
    auto put = [&](LONG x, LONG y, double r, double g, double b) {
        ULONG rgb = ULONG(std::clamp(r, 0.0, 255.0)) << 16 | ULONG(std::clamp(g, 0.0, 255.0)) << 8 |
                    ULONG(std::clamp(b, 0.0, 255.0));
        writePixel(dst, x, y, rgb);
    };
    for (ULONG m = 0; m < meshCount; ++m) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const auto& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
            if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) {
                continue;
            }
            const TRIVERTEX &a = vertices[t.Vertex1], &b = vertices[t.Vertex2],
                            &c = vertices[t.Vertex3];
            auto cross = [](double ax, double ay, double bx, double by, double px, double py) {
                return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            };
            // Twice the signed area. Its sign depends on the order of the corners, and dividing by
            // it below makes the weights positive inside the triangle for either order.
            double area = cross(a.x, a.y, b.x, b.y, c.x, c.y);
            if (area == 0) {
                continue; // collinear corners cover nothing
            }
            // The right and bottom edges of a RECTL are exclusive, so one is added to keep the
            // outermost corners.
            RECTL box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                      std::max({a.x, b.x, c.x}) + 1, std::max({a.y, b.y, c.y}) + 1};
            for (const RECTL& r : clipRects(dst, clip, box)) {
                for (LONG y = r.top; y < r.bottom; ++y) {
                    for (LONG x = r.left; x < r.right; ++x) {
                        // Each weight is the share of the small triangle opposite its corner, and
                        // the three add up to 1. For corners (0,0), (4,0), (0,4) and the point
                        // (1,1) they are 8/16, 4/16 and 4/16.
                        double wa = cross(b.x, b.y, c.x, c.y, x, y) / area;
                        double wb = cross(c.x, c.y, a.x, a.y, x, y) / area;
                        double wc = cross(a.x, a.y, b.x, b.y, x, y) / area;
                        // A negative weight means the point is outside; points on an edge have a
                        // weight of 0 and are drawn.
                        if (wa < 0 || wb < 0 || wc < 0) {
                            continue;
                        }
                        double ch[3];
                        for (int k = 0; k < 3; ++k) {
                            ch[k] = wa * channel(a, k) + wb * channel(b, k) + wc * channel(c, k);
                        }
                        put(x, y, ch[0], ch[1], ch[2]);
                    }
                }
            }
            continue;
        }
        const auto& g = static_cast<const GRADIENT_RECT*>(mesh)[m];
        if (g.UpperLeft >= count || g.LowerRight >= count) {
            continue;
        }
        const TRIVERTEX &a = vertices[g.UpperLeft], &b = vertices[g.LowerRight];
        RECTL box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        const bool across = mode == GRADIENT_FILL_RECT_H;
        const double span = across ? double(b.x - a.x) : double(b.y - a.y);
        for (const RECTL& r : clipRects(dst, clip, box)) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                for (LONG x = r.left; x < r.right; ++x) {
                    // The blend runs from a to b even if b lies to the left or above, since both
                    // differences are then negative. From a.x = 0 to b.x = 4, t is 0, 0.25, 0.5
                    // and 0.75; b's full colour falls on the exclusive edge and is not reached.
                    double t = span == 0 ? 0 : (across ? x - a.x : y - a.y) / span;
                    put(x, y, channel(a, 0) + t * (channel(b, 0) - channel(a, 0)),
                        channel(a, 1) + t * (channel(b, 1) - channel(a, 1)),
                        channel(a, 2) + t * (channel(b, 2) - channel(a, 2)));
                }
            }
        }
    }
    return TRUE;
}

// Starts an enumeration and returns the number of rectangles. The clip must be part of an EngClip,
// since the list and the read position are kept there. One clip therefore supports one enumeration
// at a time.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG, ULONG, ULONG) {
    if (!clip) {
        return 0;
    }
    auto* c = reinterpret_cast<EngClip*>(clip);
    c->next = 0;
    // Simple clips have just their bounds, which become a list of one so that CLIPOBJ_bEnum needs
    // no special case. A complex clip keeps the list it already has.
    if (clip->iDComplexity != DC_COMPLEX) {
        c->rects.assign(1, clip->rclBounds);
    }
    return ULONG(c->rects.size());
}

// Copies the next rectangles into the buffer, continuing where the last call stopped, and returns
// TRUE while more remain. With 40 rectangles and room for 16, three calls deliver 16, 16 and 8,
// the third with FALSE. CLIPOBJ_cEnumStart must come first to reset the position. A buffer smaller
// than ENUMRECTS is refused and left untouched.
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
