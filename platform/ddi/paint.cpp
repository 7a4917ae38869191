// The engine's own drawing of paths and lines on engine bitmaps: EngFillPath, EngStrokePath,
// EngStrokeAndFillPath and EngLineTo. The shape is rasterised aliased by Qt's raster engine, as
// the graphics layer draws it, into a mask; each covered pixel then takes the brush's colour
// through the mix's binary raster operation (platform/gdi/rop.h).
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/gdi/line_rule.h"
#include "platform/gdi/rop.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <cmath>

using namespace orvia::ddi;

namespace {

ULONG surfaceValueMask(const SURFOBJ* so) {
    int bpp = bitsPerPixel(so->iBitmapFormat);
    return bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1;
}

QPainterPath qtPath(PATHOBJ* po, FLONG fillMode) {
    QPainterPath out;
    out.setFillRule(fillMode == FP_WINDINGMODE ? Qt::WindingFill : Qt::OddEvenFill);
    EngPath* p = pathOf(po);
    auto pt = [](const POINTFIX& f) { return QPointF(f.x / 16.0, f.y / 16.0); };
    for (std::size_t i = 0; i < p->runs.size(); ++i) {
        const PATHDATA& r = p->runs[i];
        const POINTFIX* q = p->points.data() + p->starts[i];
        ULONG k = 0;
        if (r.flags & PD_BEGINSUBPATH) {
            out.moveTo(pt(q[0]));
            k = 1;
        }
        if (r.flags & PD_BEZIERS) {
            for (; k + 2 < r.count; k += 3) {
                out.cubicTo(pt(q[k]), pt(q[k + 1]), pt(q[k + 2]));
            }
        } else {
            for (; k < r.count; ++k) {
                out.lineTo(pt(q[k]));
            }
        }
        if (r.flags & PD_CLOSEFIGURE) {
            out.closeSubpath();
        }
    }
    return out;
}

float floatOf(LONG bits) {
    return std::bit_cast<float>(bits);
}

// The pen of line attributes: a cosmetic line is one pixel wide with square ends, as the
// graphics layer draws thin pens; a geometric one has its width, joins and ends.
QPen qtPen(const LINEATTRS* la) {
    QPen pen(Qt::black);
    bool geometric = la && (la->fl & LA_GEOMETRIC);
    double width = geometric ? floatOf(la->elWidth.l) : 0.0;
    if (!geometric || width <= 1.0) {
        pen.setWidthF(0.0);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setWidthF(width);
        pen.setCapStyle(la->iEndCap == ENDCAP_BUTT     ? Qt::FlatCap
                        : la->iEndCap == ENDCAP_SQUARE ? Qt::SquareCap
                                                       : Qt::RoundCap);
        pen.setJoinStyle(la->iJoin == JOIN_BEVEL   ? Qt::BevelJoin
                         : la->iJoin == JOIN_MITER ? Qt::SvgMiterJoin
                                                   : Qt::RoundJoin);
        if (la->iJoin == JOIN_MITER) {
            pen.setMiterLimit(std::max(1.0f, floatOf(LONG(la->eMiterLimit))));
        }
    }
    if (la && la->cstyle && la->pstyle) {
        // Style entries are pixels (cosmetic) or device units (geometric); Qt counts dashes in
        // pen widths.
        double unit = pen.widthF() > 1.0 ? pen.widthF() : 1.0;
        QList<qreal> dashes;
        for (ULONG i = 0; i < la->cstyle && i < 64; ++i) {
            double v = geometric ? floatOf(la->pstyle[i].l) : double(la->pstyle[i].l);
            dashes.push_back(std::max(v / unit, 0.01));
        }
        if (dashes.size() % 2) {
            dashes.append(dashes); // an odd style repeats with dashes and gaps swapped
        }
        pen.setDashPattern(dashes);
    }
    return pen;
}

// Paints the covered pixels of `draw` (which paints in device pixels) with the brush and mix.
bool paintMask(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* bo, POINTL* origin, MIX mix,
               const QRectF& extent, const std::function<void(QPainter&)>& draw) {
    if (!so || !so->pvScan0 || !bo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    QRect area = extent.toAlignedRect().adjusted(-2, -2, 2, 2);
    RECTL target{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    std::vector<RECTL> rects = clipRects(so, clip, target);
    if (rects.empty()) {
        return true;
    }
    RECTL box = rects[0];
    for (const RECTL& r : rects) {
        box = RECTL{std::min(box.left, r.left), std::min(box.top, r.top),
                    std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    QImage mask(int(box.right - box.left), int(box.bottom - box.top),
                QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-double(box.left), -double(box.top));
        draw(p);
    }
    ULONG keep = surfaceValueMask(so);
    int fore = int(mix & 0xFF), back = int((mix >> 8) & 0xFF);
    if (fore < 1 || fore > 16) {
        fore = 13; // R2_COPYPEN
    }
    if (back < 1 || back > 16) {
        back = fore;
    }
    for (const RECTL& r : rects) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(int(y - box.top)));
            for (LONG x = r.left; x < r.right; ++x) {
                if (qAlpha(m[x - box.left]) < 128) {
                    continue;
                }
                ULONG c = 0;
                int op = brushColorAt(bo, origin, x, y, &c) ? fore : back;
                ULONG d = readPixel(so, x, y);
                writePixel(so, x, y, orvia::gdi::rop2Apply(op, c & keep, d) & keep);
            }
        }
    }
    return true;
}

// An ellipse's path (PO_ELLIPSE, its bounds the ellipse's box) is drawn as the painter draws
// ellipses, which is not quite the curve it approximates.
void drawShape(QPainter& p, PATHOBJ* po, const QPainterPath& qp) {
    if (po->fl & PO_ELLIPSE) {
        p.drawEllipse(qp.controlPointRect());
    } else {
        p.drawPath(qp);
    }
}

QRectF strokeExtent(const QPainterPath& path, const QPen& pen) {
    double m = pen.widthF() * (pen.joinStyle() == Qt::SvgMiterJoin ? pen.miterLimit() : 1.0) + 2;
    return path.controlPointRect().adjusted(-m, -m, m, m);
}

} // namespace

BOOL EngFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QPainterPath qp = qtPath(path, options);
    return paintMask(so, clip, brush, brushOrigin, mix, qp.controlPointRect(),
                     [&](QPainter& p) {
                         p.setPen(Qt::NoPen);
                         p.setBrush(Qt::black);
                         drawShape(p, path, qp);
                     })
               ? TRUE
               : FALSE;
}

BOOL EngStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QPainterPath qp = qtPath(path, FP_ALTERNATEMODE);
    QPen pen = qtPen(line);
    return paintMask(so, clip, brush, brushOrigin, mix, strokeExtent(qp, pen),
                     [&](QPainter& p) {
                         p.setPen(pen);
                         p.setBrush(Qt::NoBrush);
                         drawShape(p, path, qp);
                     })
               ? TRUE
               : FALSE;
}

BOOL EngStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                          MIX mixFill, FLONG options) {
    // The interior first, then the outline over it, as a filled and outlined shape is drawn.
    if (fill && !EngFillPath(so, path, clip, fill, brushOrigin, mixFill, options)) {
        return FALSE;
    }
    return !stroke || EngStrokePath(so, path, clip, xform, stroke, brushOrigin, line, mixFill)
               ? TRUE
               : FALSE;
}

BOOL EngLineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL*, MIX mix) {
    int ex = int(x2), ey = int(y2);
    if (!orvia::gdi::openLineEnd(int(x1), int(y1), ex, ey)) {
        return TRUE; // the end point is left out: nothing to draw
    }
    QPen pen = qtPen(nullptr);
    QPointF a(x1, y1), b(ex, ey);
    QRectF extent = QRectF(a, b).normalized().adjusted(-2, -2, 2, 2);
    return paintMask(so, clip, brush, nullptr, mix, extent,
                     [&](QPainter& p) {
                         p.setPen(pen);
                         QPointF pts[2] = {a, b};
                         p.drawPolyline(pts, 2);
                     })
               ? TRUE
               : FALSE;
}
