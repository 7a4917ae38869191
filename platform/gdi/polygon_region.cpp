// The pixels inside a polygon, as a region. The toolkit's scan conversion gives back an empty
// region for a polygon more than 100,000 rows tall (and loses its edge table doing so), and its
// edge arithmetic runs past the int range for widths near it; a metafile's clip path easily
// spans that far. So a polygon reaching beyond the square below is first cut to it: the square
// holds the largest surface the layer makes with room to spare on every side, and the toolkit
// converts anything inside it soundly. Cutting a closed outline along a straight line keeps the
// winding number of every point on the kept side, so inside the square the region is the
// polygon's own under either fill rule; only what no surface can show is dropped.
#include "platform/gdi/internal.h"

namespace orvia::gdi {
namespace {

constexpr double kMargin = 16384;
constexpr double kLow = -kMargin;
constexpr double kHigh = kLargestBitmapSide + kMargin;
static_assert(kHigh - kLow < 100000, "the toolkit converts polygons of up to 100,000 rows");

// One step of cutting a closed outline by a half-plane: the corners on the kept side stay, and
// each edge that crosses the line gets a corner where it crosses. `kept` says whether a point
// is on the kept side; `crossing` gives the point where the line from a to b meets the line.
template <class Kept, class Crossing>
QPolygonF cutBy(const QPolygonF& outline, Kept kept, Crossing crossing) {
    QPolygonF out;
    out.reserve(outline.size() + 2);
    for (qsizetype i = 0; i < outline.size(); ++i) {
        const QPointF& from = outline[i == 0 ? outline.size() - 1 : i - 1];
        const QPointF& to = outline[i];
        const bool fromKept = kept(from), toKept = kept(to);
        if (fromKept != toKept) {
            out << crossing(from, to);
        }
        if (toKept) {
            out << to;
        }
    }
    return out;
}

QPointF atX(const QPointF& a, const QPointF& b, double x) {
    return {x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())};
}
QPointF atY(const QPointF& a, const QPointF& b, double y) {
    return {a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y};
}

QPolygonF cutTo(QPolygonF p, const QRectF& reach) {
    const double left = reach.left(), right = reach.right();
    const double top = reach.top(), bottom = reach.bottom();
    p = cutBy(
        p, [&](const QPointF& q) { return q.x() >= left; },
        [&](const QPointF& a, const QPointF& b) { return atX(a, b, left); });
    p = cutBy(
        p, [&](const QPointF& q) { return q.x() <= right; },
        [&](const QPointF& a, const QPointF& b) { return atX(a, b, right); });
    p = cutBy(
        p, [&](const QPointF& q) { return q.y() >= top; },
        [&](const QPointF& a, const QPointF& b) { return atY(a, b, top); });
    return cutBy(
        p, [&](const QPointF& q) { return q.y() <= bottom; },
        [&](const QPointF& a, const QPointF& b) { return atY(a, b, bottom); });
}

} // namespace

QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule) {
    return polygonRegion(polygon, rule,
                         QRect(QPoint(int(kLow), int(kLow)), QPoint(int(kHigh), int(kHigh))));
}

QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule, const QRect& reach) {
    const QRectF square(QPointF(kLow, kLow), QPointF(kHigh, kHigh));
    const QRectF within = QRectF(reach.left(), reach.top(), reach.right() - reach.left(),
                                 reach.bottom() - reach.top())
                              .intersected(square);
    if (within.isEmpty()) {
        return {};
    }
    // An outline inside the reach goes to the toolkit as it is, so ordinary shapes keep exactly
    // the pixels they always had.
    const QRectF bounds = polygon.boundingRect();
    const bool inside = bounds.left() >= within.left() && bounds.right() <= within.right() &&
                        bounds.top() >= within.top() && bounds.bottom() <= within.bottom();
    const QPolygonF fitted = inside ? polygon : cutTo(polygon, within);
    if (fitted.size() < 3) {
        return {};
    }
    return QRegion(fitted.toPolygon(), rule);
}

} // namespace orvia::gdi
