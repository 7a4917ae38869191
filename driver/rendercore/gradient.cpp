// Gradient fills drawn by the driver: the shading is computed into a 24-bit bitmap of the
// bounding rectangle (row by row when that bitmap cannot be had) and then copied. Rectangles go
// out as the parts they cover; triangles cover only their inside: on the banding surface through a
// mask, on the device surface by an image that clears their inside and one that puts the shading
// there.
#include "driver/rendercore/blt_ops.h"
#include "driver/rendercore/emf_record.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace orvia::rendercore {

namespace {

constexpr LONG kMaxSide = 0x7FFF;

// A strip of the bounding rectangle: rows [top, top + rows) of it.
struct Strip {
    SURFOBJ* bits; // 24-bit: blue, green, red
    SURFOBJ* mask; // 1-bit: the pixels inside a triangle; none for rectangles
    LONG left, top, rows, width;
};

void putPixel(const Strip& s, LONG x, LONG y, unsigned r, unsigned g, unsigned b) {
    BYTE* px = static_cast<BYTE*>(s.bits->pvScan0) + std::ptrdiff_t(y) * s.bits->lDelta + 3 * x;
    px[0] = BYTE(b);
    px[1] = BYTE(g);
    px[2] = BYTE(r);
    if (s.mask) {
        BYTE* m = static_cast<BYTE*>(s.mask->pvScan0) + std::ptrdiff_t(y) * s.mask->lDelta;
        m[x >> 3] = BYTE(m[x >> 3] | (0x80 >> (x & 7)));
    }
}

// Triangles: a pixel is inside when the three triangles it makes with the corners add up to
// the whole; its colour weighs each corner by the triangle opposite it.
void drawTriangles(const Strip& s, const TRIVERTEX* v, ULONG count, const GRADIENT_TRIANGLE* mesh,
                   ULONG meshCount) {
    for (ULONG m = 0; m < meshCount; ++m) {
        const GRADIENT_TRIANGLE& t = mesh[m];
        if (t.Vertex1 >= count || t.Vertex2 >= count || t.Vertex3 >= count) {
            continue;
        }
        const TRIVERTEX &va = v[t.Vertex1], &vb = v[t.Vertex2], &vc = v[t.Vertex3];
        const POINTL a{va.x, va.y}, b{vb.x, vb.y}, c{vc.x, vc.y};
        const std::int64_t whole = triangleArea2(a, b, c);
        if (whole == 0) {
            continue; // corners on one line: nothing inside, and nothing to divide by
        }
        for (LONG y = 0; y < s.rows; ++y) {
            bool wasInside = false;
            for (LONG x = 0; x < s.width; ++x) {
                const POINTL pt{s.left + x, s.top + y};
                const std::int64_t wa = triangleArea2(pt, b, c), wb = triangleArea2(a, pt, c),
                                   wc = triangleArea2(a, b, pt);
                if (wa + wb + wc != whole) {
                    if (wasInside) {
                        break;
                    }
                    continue;
                }
                wasInside = true;
                auto channel = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) {
                    return unsigned((std::int64_t(ca / 256) * wa + std::int64_t(cb / 256) * wb +
                                     std::int64_t(cc / 256) * wc) /
                                    whole);
                };
                putPixel(s, x, y, channel(va.Red, vb.Red, vc.Red),
                         channel(va.Green, vb.Green, vc.Green), channel(va.Blue, vb.Blue, vc.Blue));
            }
        }
    }
}

// Rectangles shaded along x (mode 0) or y (mode 1) between their two corners; the parts of the
// strip they cover are added to `covered` (page coordinates).
void drawRectangles(const Strip& s, const TRIVERTEX* v, ULONG count, const GRADIENT_RECT* mesh,
                    ULONG meshCount, ULONG mode, std::vector<RECTL>& covered) {
    for (ULONG m = 0; m < meshCount; ++m) {
        if (mesh[m].UpperLeft >= count || mesh[m].LowerRight >= count) {
            continue;
        }
        const TRIVERTEX &a = v[mesh[m].UpperLeft], &b = v[mesh[m].LowerRight];
        const LONG x0 = std::max(std::min(a.x, b.x), s.left),
                   x1 = std::min(std::max(a.x, b.x), s.left + s.width);
        const LONG y0 = std::max(std::min(a.y, b.y), s.top),
                   y1 = std::min(std::max(a.y, b.y), s.top + s.rows);
        if (x0 >= x1 || y0 >= y1) {
            continue;
        }
        covered.push_back(RECTL{x0, y0, x1, y1});
        const bool across = mode == GRADIENT_FILL_RECT_H;
        const LONG from = across ? a.x : a.y;
        const LONG span = across ? b.x - a.x : b.y - a.y;
        auto value = [&](COLOR16 ca, COLOR16 cb, LONG at) {
            const LONG c0 = ca >> 8, c1 = cb >> 8;
            return span == 0 ? unsigned(c0)
                             : unsigned(c0 + LONG(std::int64_t(c1 - c0) * (at - from) / span));
        };
        for (LONG y = y0; y < y1; ++y) {
            for (LONG x = x0; x < x1; ++x) {
                const LONG at = across ? x : y;
                putPixel(s, x - s.left, y - s.top, value(a.Red, b.Red, at),
                         value(a.Green, b.Green, at), value(a.Blue, b.Blue, at));
            }
        }
    }
}

// Puts a drawn strip on the destination: the rectangles it covers, or its triangles' inside.
bool output(PDEV& p, SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, const Strip& s, bool triangles,
            const std::vector<RECTL>& covered) {
    RECTL to{s.left, s.top, s.left + s.width, s.top + s.rows};
    POINTL zero{0, 0};
    if (!triangles) {
        for (RECTL r : covered) {
            POINTL from{r.left - s.left, r.top - s.top};
            BOOL ok = p.bRaster ? EngCopyBits(dst, s.bits, clip, xlate, &r, &from)
                                : vecCopyBits(dst, s.bits, clip, nullptr, &r, &from);
            if (!ok) {
                return false;
            }
        }
        return true;
    }
    if (!p.bRaster) {
        // White inside the triangles first (OR with a white-inside image), then the shading
        // ANDed there; outside both images are neutral, so the destination stays.
        LONG w = s.width, h = s.rows;
        EngBitmap clear = makeEngBitmap(w, h, BMF_24BPP);
        if (!clear) {
            return false;
        }
        for (LONG y = 0; y < h; ++y) {
            const BYTE* m = static_cast<const BYTE*>(s.mask->pvScan0) + y * s.mask->lDelta;
            BYTE* row = static_cast<BYTE*>(clear->pvScan0) + y * clear->lDelta;
            for (LONG x = 0; x < w; ++x) {
                const BYTE v = (m[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0;
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        }
        BRUSHOBJ none{0, nullptr, 0};
        return vecBitBlt(dst, clear.get(), nullptr, clip, nullptr, &to, &zero, nullptr, &none,
                         &zero, 0xEEEE) &&
               vecBitBlt(dst, s.bits, nullptr, clip, nullptr, &to, &zero, nullptr, &none, &zero,
                         0x8888);
    }
    return EngBitBlt(dst, s.bits, s.mask, clip, xlate, &to, &zero, &zero, nullptr, nullptr,
                     0xAACC) != FALSE;
}

bool drawGradient(PDEV& p, SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, const TRIVERTEX* v,
                  ULONG count, const void* mesh, ULONG meshCount, const RECTL& bounds, ULONG mode) {
    RECTL r = bounds;
    if (r.right < r.left) {
        std::swap(r.left, r.right);
    }
    if (r.bottom < r.top) {
        std::swap(r.top, r.bottom);
    }
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) {
        return true;
    }
    if (w > kMaxSide || h > kMaxSide) {
        return false;
    }
    const bool triangles = mode == GRADIENT_FILL_TRIANGLE;
    LONG rowsPerStrip = h;
    EngBitmap bits = makeEngBitmap(w, h, BMF_24BPP);
    if (!bits) {
        rowsPerStrip = 1; // row by row
        bits = makeEngBitmap(w, 1, BMF_24BPP);
        if (!bits) {
            return false;
        }
    }
    EngBitmap mask;
    if (triangles) {
        mask = makeEngBitmap(w, rowsPerStrip, BMF_1BPP);
        if (!mask) {
            return false;
        }
    }
    for (LONG top = 0; top < h; top += rowsPerStrip) {
        Strip s{bits.get(), mask.get(), r.left, r.top + top, std::min(rowsPerStrip, h - top), w};
        // Rectangles start black, triangles white (their outside is not drawn).
        std::memset(bits->pvBits, triangles ? 0xFF : 0, bits->cjBits);
        if (mask) {
            std::memset(mask->pvBits, 0, mask->cjBits);
        }
        std::vector<RECTL> covered;
        if (triangles) {
            drawTriangles(s, v, count, static_cast<const GRADIENT_TRIANGLE*>(mesh), meshCount);
        } else {
            drawRectangles(s, v, count, static_cast<const GRADIENT_RECT*>(mesh), meshCount, mode,
                           covered);
        }
        if (!output(p, dst, clip, xlate, s, triangles, covered)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::int64_t triangleArea2(POINTL a, POINTL b, POINTL c) {
    const std::int64_t v = std::int64_t(b.x) * c.y + std::int64_t(c.x) * a.y +
                           std::int64_t(a.x) * b.y - std::int64_t(a.x) * c.y -
                           std::int64_t(b.x) * a.y - std::int64_t(c.x) * b.y;
    return v < 0 ? -v : v;
}

BOOL vecGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count,
                     void* mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode) {
    PDEV* p = pdevOf(dst);
    if (auto done = drawingCallOpening(p, dst)) {
        return *done;
    }
    if (int route = p->bRaster ? -1 : emf::recordRoute(*p); route >= 0) {
        if (route != 2) {
            return route;
        }
        const std::size_t meshBytes =
            mode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT);
        return vertices && mesh ? emf::recordGradientFill(
                                      *p, clip,
                                      std::span<const BYTE>(reinterpret_cast<const BYTE*>(vertices),
                                                            count * sizeof(TRIVERTEX)),
                                      count,
                                      std::span<const BYTE>(static_cast<const BYTE*>(mesh),
                                                            meshCount * meshBytes),
                                      meshCount, mode)
                                : FALSE;
    }
    if (vertices && mesh && bounds && mode <= GRADIENT_FILL_TRIANGLE && count > 0 &&
        drawGradient(*p, dst, clip, xlate, vertices, count, mesh, meshCount, *bounds, mode)) {
        return TRUE;
    }
    return EngGradientFill(dst, clip, xlate, vertices, count, mesh, meshCount, bounds, ditherOrigin,
                           mode);
}

} // namespace orvia::rendercore
