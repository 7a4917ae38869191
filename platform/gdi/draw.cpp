// Lines, shapes and fills with the DC's pen, brush and binary raster operation. Shapes are
// drawn aliased in device pixels; right and bottom edges are exclusive, as GDI draws them.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/line_rule.h"

#include <QPainter>
#include <cmath>

namespace orvia::gdi {

namespace {

// Draws lines, curves, figures and fills through a device context. Calls such as LineTo and
// Rectangle go to a recorder if the DC has one, join the open path if there is one, and otherwise
// map their points to device pixels and give drawShape a bounding box and a painting callback.
// drawShape takes pen and brush from the DC, clips to the visible region and paints directly for
// R2_COPYPEN, or through a separate layer for other binary operations. Open paths hold logical
// coordinates, surfaces device pixels. Pixel work on a surface starts with pull, and push follows
// a change.
const BYTE kHatchBits[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// Pens, hatches and plain brushes take their colours from here, so what the painter is given is
// already the surface's nearest match.
QColor surfaceColour(const Surface& s, COLORREF c) {
    return QColor::fromRgb(s.nearest(toQRgb(c)));
}

// Hatch lines in `fg` over the background colour, or over nothing in transparent mode.
QImage hatchTexture(DeviceContext& dc, const Surface& s, COLORREF fg, ULONG_PTR hatch) {
    QImage tex(8, 8, QImage::Format_ARGB32);
    QRgb line = surfaceColour(s, fg).rgb();
    // Zero alpha leaves the gaps untouched, both when painting directly and in drawShape's layer,
    // where pixels of low alpha are skipped.
    QRgb bg = dc.st.bkMode == OPAQUE ? surfaceColour(s, dc.st.bkColor).rgb() : qRgba(0, 0, 0, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The remainder keeps any hatch value inside the table of six, and the highest bit of
            // a row byte is the leftmost pixel.
            tex.setPixel(x, y, (kHatchBits[hatch % 6][y] >> (7 - x)) & 1 ? line : bg);
        }
    }
    return tex;
}

// The numbers alternate dash and gap and are counted in pen widths: PS_DASH gives 18 pixels on and
// 6 off for a one-pixel pen, 54 and 18 for a pen of three. Styles not listed leave the pen solid.
void setStockDashes(QPen& pen, int style) {
    switch (style) {
    case PS_DASH:
        pen.setDashPattern({18, 6});
        break;
    case PS_DOT:
        pen.setDashPattern({3, 3});
        break;
    case PS_DASHDOT:
        pen.setDashPattern({9, 6, 3, 6});
        break;
    case PS_DASHDOTDOT:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    default:
        break;
    }
}

// An extended pen: geometric pens keep their ends, joins, the DC's miter limit and their
// brush; dash lengths of a user style are logical units (geometric) or pixels (cosmetic).
QPen extendedPen(DeviceContext& dc, const Surface& s, const PenObject& p) {
    const bool geometric = (p.extStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    const int style = int(p.extStyle & PS_STYLE_MASK);
    const double scale = deviceScale(dc);
    // A cosmetic pen ignores its stored width. Zero makes Qt draw one device pixel under any
    // transform.
    const double w = geometric ? p.pen.lopnWidth.x * scale : 0.0;
    QPen pen(surfaceColour(s, p.extBrush.lbColor));
    if (p.extBrush.lbStyle == BS_HATCHED) {
        pen.setBrush(QBrush(hatchTexture(dc, s, p.extBrush.lbColor, p.extBrush.lbHatch)));
    }
    const bool wide = w > 1.0;
    pen.setWidthF(wide ? w : 0.0);
    if (wide) {
        const DWORD cap = p.extStyle & PS_ENDCAP_MASK;
        const DWORD join = p.extStyle & PS_JOIN_MASK;
        pen.setCapStyle(cap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                        : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                  : Qt::RoundCap);
        pen.setJoinStyle(join == PS_JOIN_MITER   ? Qt::SvgMiterJoin
                         : join == PS_JOIN_BEVEL ? Qt::BevelJoin
                                                 : Qt::RoundJoin);
        pen.setMiterLimit(dc.st.miterLimit);
    } else {
        // Thin pens do not use the caps, joins or miter limit asked for; those apply above one
        // device pixel.
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::SquareCap);
    }
    if (style == PS_ALTERNATE) {
        pen.setDashPattern({1, 1});
    } else if (style == PS_USERSTYLE && !p.userStyle.empty()) {
        // The painter counts dashes in pen widths (one pixel for a one-pixel pen).
        const double unit = geometric ? scale / (wide ? w : 1.0) : 1.0;
        // For a geometric pen of logical width 4 at scale 2, w is 8 and the unit 2 / 8 = 0.25. A
        // dash of 12 logical units becomes 3 pen widths, which is 24 pixels, or 12 units at that
        // scale.
        QList<qreal> dashes;
        // Qt wants dashes and gaps in pairs, so an odd list is gone through twice: 5, 2, 3 becomes
        // 5, 2, 3, 5, 2, 3, and each length serves once as a dash and once as a gap.
        for (int round = 0; round < (p.userStyle.size() % 2 ? 2 : 1); ++round) {
            for (DWORD e : p.userStyle) {
                dashes << qreal(e) * unit;
            }
        }
        pen.setDashPattern(dashes);
    } else {
        setStockDashes(pen, style);
    }
    return pen;
}

// Builds the painter's pen from the pen selected in the DC. A missing pen or a PS_NULL one draws
// nothing, extended pens have their own rules, and a DC pen takes its colour from the DC at the
// time of drawing.
QPen qpenFor(DeviceContext& dc, const Surface& s) {
    auto* p = objectAs<PenObject>(dc.st.pen, Kind::Pen);
    if (!p || (p->pen.lopnStyle & PS_STYLE_MASK) == PS_NULL) {
        return Qt::NoPen;
    }
    if (p->extended) {
        return extendedPen(dc, s, *p);
    }
    COLORREF c = p->dcPen ? dc.st.dcPenColor : p->pen.lopnColor;
    double w = p->pen.lopnWidth.x * deviceScale(dc);
    QPen pen(surfaceColour(s, c));
    pen.setWidthF(w <= 1.0 ? 0.0 : w); // 0: one device pixel, whatever the mapping
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(w <= 1.0 ? Qt::SquareCap : Qt::RoundCap);
    setStockDashes(pen, int(p->pen.lopnStyle & PS_STYLE_MASK));
    return pen;
}

} // namespace

// Builds the painter's brush for a handle. A handle that is no brush, or a null brush, fills
// nothing. Hatches and patterns become textures made anew on each call, since they depend on the
// DC's current colours and on the surface.
QBrush qbrushFor(DeviceContext& dc, const Surface& s, HGDIOBJ handle) {
    auto* b = objectAs<BrushObject>(handle, Kind::Brush);
    if (!b || b->brush.lbStyle == BS_NULL) {
        return Qt::NoBrush;
    }
    if (b->dcBrush) {
        return QBrush(surfaceColour(s, dc.st.dcBrushColor));
    }
    if (b->brush.lbStyle == BS_SOLID) {
        return QBrush(surfaceColour(s, b->brush.lbColor));
    }
    QImage tex;
    if (b->brush.lbStyle == BS_HATCHED) {
        tex = hatchTexture(dc, s, b->brush.lbColor, b->brush.lbHatch);
    } else {
        tex = QImage(b->patternWidth, b->patternHeight, QImage::Format_ARGB32);
        for (int y = 0; y < b->patternHeight; ++y) {
            for (int x = 0; x < b->patternWidth; ++x) {
                std::uint32_t v = b->pattern[size_t(y) * b->patternWidth + x];
                // A monochrome pattern has no colours of its own: set pixels take the DC's
                // background colour and clear ones its text colour. Coloured patterns get full
                // alpha here.
                QRgb c = b->patternMono ? toQRgb(v ? dc.st.bkColor : dc.st.textColor)
                                        : (v | 0xFF000000u);
                // Full alpha is set again after the colour match, so pattern pixels count as drawn
                // in drawShape's layer.
                tex.setPixel(x, y, s.nearest(c) | 0xFF000000u);
            }
        }
    }
    return QBrush(tex);
}

// Tells how many pixels a stroke may reach beyond the points it follows. Callers add it to their
// bounds, and drawShape cuts its working area to the result, so too small a margin would clip
// thick lines and miter tips.
int penMargin(DeviceContext& dc) {
    auto* p = objectAs<PenObject>(dc.st.pen, Kind::Pen);
    if (!p) {
        return 2;
    }
    // A miter reaches half the width times the limit from the line's end.
    double reach = 1.0;
    if (p->extended && (p->extStyle & PS_JOIN_MASK) == PS_JOIN_MITER) {
        reach = std::max(1.0, double(dc.st.miterLimit) / 2);
    }
    // A degenerate or extreme transform gives no width a page can hold (or none at all): the
    // margin is then as wide as any page.
    constexpr double kWidest = 1 << 20;
    // A miter pen of width 5 at scale 2 with a limit of 10 has a reach of 5, so the margin is 5 *
    // 2 * 5 = 50, and 52 with the two spare pixels.
    const double margin = std::ceil(p->pen.lopnWidth.x * deviceScale(dc) * reach);
    // Not-a-number is tested first, because clamp would let it through and its conversion to int
    // is undefined.
    return int(std::isnan(margin) ? kWidest : std::clamp(margin, -kWidest, kWidest)) + 2;
}

// Common end of the shape calls. The callback draws in device coordinates with pen, brush and
// brush origin already set, and must stay within bounds plus the pen margin, as only that area is
// prepared for the layer and for monochrome surfaces.
void drawShape(DeviceContext& dc, const QRect& bounds, bool usePen, bool useBrush,
               const std::function<void(QPainter&)>& draw) {
    Surface* s = dc.surface();
    if (!s) {
        return;
    }
    s->pull();
    QRegion vis = visibleRegion(dc);
    const int reach = usePen ? penMargin(dc) : 2;
    // Nothing beyond the visible region's box is worked on, so a huge shape costs no more than the
    // part that can be seen.
    QRect area = vis.boundingRect().intersected(grownBy(bounds, reach));
    if (area.isEmpty()) {
        return;
    }
    QPen pen = usePen ? qpenFor(dc, *s) : QPen(Qt::NoPen);
    QBrush brush = useBrush ? qbrushFor(dc, *s, dc.st.brush) : QBrush(Qt::NoBrush);
    // A printer may take the whole shape as painter commands; the surface is then left alone and
    // there is nothing to push.
    if (dc.kind == DcKind::Printer &&
        printerRouteShape(dc, grownBy(bounds, reach), pen, brush, draw)) {
        return;
    }
    if (dc.st.rop2 == R2_COPYPEN) {
        auto paint = [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen);
            p.setBrush(brush);
            p.setBrushOrigin(dc.st.brushOrg.x, dc.st.brushOrg.y);
            draw(p);
        };
        if (s->mono()) {
            paintOnMono(*s, vis, area, paint);
        } else {
            QPainter p(&s->image);
            p.setClipRegion(vis);
            paint(p);
        }
        s->push();
        return;
    }
    // Other binary operations: draw on a clear layer, then combine its pixels with the surface.
    QImage layer(area.size(), QImage::Format_ARGB32);
    // Cleared to zero alpha, so that after drawing the alpha tells which pixels the shape touched.
    layer.fill(0);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, false);
        // The layer's corner stands for area's corner. Moving the painter before the clip is set
        // lets clip, brush origin and callback go on using device coordinates.
        p.translate(-area.topLeft());
        p.setClipRegion(vis);
        p.setPen(pen);
        p.setBrush(brush);
        p.setBrushOrigin(dc.st.brushOrg.x, dc.st.brushOrg.y);
        draw(p);
    }
    // Binary operations may invert all 32 bits; the mask brings the result back to a valid index
    // or colour. Inverting index 0 on a 4-bit surface gives 0xFFFFFFFF, and 15 after the mask.
    std::uint32_t keep = s->indexed() ? ((1u << s->bpp) - 1) : 0xFFFFFFu;
    for (int y = 0; y < area.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uchar* bits = s->image.scanLine(area.top() + y);
        auto* out = reinterpret_cast<QRgb*>(bits) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            // The layer is drawn without smoothing, so this separates drawn pixels from untouched
            // ones and from transparent hatch gaps.
            if (qAlpha(in[x]) < 128) {
                continue;
            }
            if (s->mono()) {
                int at = area.left() + x;
                setMonoBit(
                    bits, at,
                    rop2Apply(dc.st.rop2, s->bitAt(in[x], at, area.top() + y), monoBit(bits, at)));
            } else if (s->indexed()) {
                // On indexed surfaces the operation combines palette indices, not colours, so the
                // result depends on the order of the table.
                std::uint32_t r =
                    rop2Apply(dc.st.rop2, s->indexOf(in[x]), s->indexOf(out[x])) & keep;
                // The masked index can still lie past a table shorter than the depth allows, in
                // which case the last colour is used.
                out[x] = s->colors[std::min<size_t>(r, s->colors.size() - 1)];
            } else {
                out[x] = (rop2Apply(dc.st.rop2, in[x] & 0xFFFFFF, out[x] & 0xFFFFFF) & keep) |
                         0xFF000000u;
            }
        }
    }
    s->push();
}

// Fills a region in device pixels with a brush, ignoring the DC's own brush and binary operation.
// Both are swapped for the length of the drawShape call, which reads them from the DC, and put
// back afterwards.
void fillDeviceRegion(DeviceContext& dc, const QRegion& region, HBRUSH brush) {
    Surface* s = dc.surface();
    if (!s) {
        return;
    }
    HGDIOBJ saved = dc.st.brush;
    int savedRop = dc.st.rop2;
    dc.st.brush = brush;
    dc.st.rop2 = R2_COPYPEN;
    // With no pen set, drawRect covers exactly the rectangle's pixels, so neighbouring rectangles
    // of the region neither overlap nor leave gaps.
    drawShape(dc, region.boundingRect(), false, true, [&](QPainter& p) {
        for (const QRect& r : region) {
            p.drawRect(r);
        }
    });
    dc.st.brush = saved;
    dc.st.rop2 = savedRop;
}

// Fills with a plain colour without needing a brush object or changing the DC's state. Unlike
// fillDeviceRegion it paints straight onto the surface and does not offer the shape to a printer.
void fillDeviceRegionColor(DeviceContext& dc, const QRegion& region, COLORREF color) {
    Surface* s = dc.surface();
    if (!s) {
        return;
    }
    s->pull();
    const QColor fill = QColor::fromRgb(s->nearest(toQRgb(color)));
    auto paint = [&](QPainter& p) {
        for (const QRect& r : region) {
            p.fillRect(r, fill);
        }
    };
    const QRegion vis = visibleRegion(dc);
    if (s->mono()) {
        paintOnMono(*s, vis, region.boundingRect(), paint);
    } else {
        QPainter p(&s->image);
        p.setClipRegion(vis);
        paint(p);
    }
    s->push();
}

} // namespace orvia::gdi

using namespace orvia::gdi;

namespace {

// Maps logical points in order, one for one. The count must not be negative, since reserve takes
// it as an unsigned size.
std::vector<QPoint> devicePoints(DeviceContext& dc, const POINT* pts, int n) {
    std::vector<QPoint> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        out.push_back(devicePoint(dc, pts[i].x, pts[i].y));
    }
    return out;
}

// Box around the points, widened by the margin on all sides. The two-corner QRect includes both
// corners, so a single point with margin 2 gives a box of 5 by 5. No points give an empty box.
QRect boundsOf(const std::vector<QPoint>& pts, int margin) {
    if (pts.empty()) {
        return {};
    }
    int l = pts[0].x(), r = l, t = pts[0].y(), b = t;
    for (const QPoint& p : pts) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRect(QPoint(l, t), QPoint(r, b)).adjusted(-margin, -margin, margin, margin);
}

// Runs the callback on the DC's path while one is open and tells whether it did; on true the
// caller must not draw. The path object is made on first use, and callbacks add logical
// coordinates.
bool recordPath(DeviceContext& dc, const std::function<void(QPainterPath&)>& add) {
    if (!dc.pathOpen) {
        return false;
    }
    if (!dc.path) {
        dc.path.emplace();
    }
    add(*dc.path);
    return true;
}

// A polyline whose last point is left out, as GDI leaves out a line's end point.
void drawOpenPolyline(QPainter& p, std::vector<QPoint> pts) {
    // A single point has no line to draw, and the code below needs a point before the last one.
    if (pts.size() < 2) {
        return;
    }
    QPoint& end = pts.back();
    const QPoint& prev = pts[pts.size() - 2];
    // For one-pixel pens openLineEnd moves the end point in place, in this call's own copy of the
    // list. Thicker pens keep the end point as it is. When it returns false for a lone segment
    // nothing is drawn, while a longer polyline still has its other segments.
    if (p.pen().widthF() <= 1.0) {
        if (!openLineEnd(prev.x(), prev.y(), end.rx(), end.ry()) && pts.size() == 2) {
            return;
        }
    }
    p.drawPolyline(pts.data(), int(pts.size()));
}

} // namespace

// Sets the current position in logical units, without drawing, and returns the former one through
// old if that is given. In an open path it also starts a new figure.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (old) {
        *old = dc->st.current;
    }
    dc->st.current = {x, y};
    recordPath(*dc, [&](QPainterPath& p) { p.moveTo(x, y); });
    return TRUE;
}

// Draws from the current position to the given point and moves the position there. The position
// moves even if the line goes into a path or nothing is visible, but not when a recorder takes the
// call.
BOOL LineTo(HDC hdc, int x, int y) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::LineTo, .v = {x, y}});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    POINT from = dc->st.current;
    dc->st.current = {x, y};
    if (recordPath(*dc, [&](QPainterPath& p) {
            // A position set before the path was opened is not in it yet, so an empty path first
            // gets the line's start; without this Qt would start the line at the origin.
            if (p.elementCount() == 0) {
                p.moveTo(from.x, from.y);
            }
            p.lineTo(x, y);
        })) {
        return TRUE;
    }
    POINT pts[2] = {from, {x, y}};
    std::vector<QPoint> dp = devicePoints(*dc, pts, 2);
    if (dc->kind == DcKind::Printer && printerRouteLine(*dc, dp[0], dp[1])) {
        return TRUE;
    }
    drawShape(*dc, boundsOf(dp, penMargin(*dc)), true, false,
              [&](QPainter& p) { drawOpenPolyline(p, dp); });
    return TRUE;
}

// Draws connected lines through the points. The current position is neither used nor changed, and
// fewer than two points fail.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::Polyline, .points = points, .pointCount = count});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !points || count < 2) {
        return FALSE;
    }
    if (recordPath(*dc, [&](QPainterPath& p) {
            p.moveTo(points[0].x, points[0].y);
            for (int i = 1; i < count; ++i) {
                p.lineTo(points[i].x, points[i].y);
            }
        })) {
        return TRUE;
    }
    std::vector<QPoint> dp = devicePoints(*dc, points, count);
    drawShape(*dc, boundsOf(dp, penMargin(*dc)), true, false,
              [&](QPainter& p) { drawOpenPolyline(p, dp); });
    return TRUE;
}

namespace {

// A figure list of lines and cubic curves as PolyDraw's types give it (PT_MOVETO starts a
// figure, PT_LINETO a line, PT_BEZIERTO three points of a curve, PT_CLOSEFIGURE closes after
// the point), from `from` when the first point does not start a figure. False for types that
// do not make whole curves or are unknown.
bool figurePath(POINT from, const POINT* points, const BYTE* types, int count,
                const std::function<QPointF(const POINT&)>& map, QPainterPath& out) {
    // Sets the start for lists that go on from the current position. If the list opens with
    // PT_MOVETO, Qt replaces this point, as nothing has been drawn from it.
    out.moveTo(map(from));
    for (int i = 0; i < count;) {
        // The close flag is a bit added to the point's type, so it is taken off before comparing
        // and read again from the last point of each step.
        const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        bool close = false;
        if (kind == PT_MOVETO) {
            out.moveTo(map(points[i]));
            close = types[i] & PT_CLOSEFIGURE;
            ++i;
        } else if (kind == PT_LINETO) {
            out.lineTo(map(points[i]));
            close = types[i] & PT_CLOSEFIGURE;
            ++i;
        } else if (kind == PT_BEZIERTO) {
            // A curve needs three PT_BEZIERTO points in a row. With four such points the first
            // three make a curve, and the fourth finds i + 2 = 5 beyond the count, so the list is
            // refused.
            if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
                return false;
            }
            out.cubicTo(map(points[i]), map(points[i + 1]), map(points[i + 2]));
            close = types[i + 2] & PT_CLOSEFIGURE;
            i += 3;
        } else {
            return false;
        }
        if (close) {
            out.closeSubpath();
        }
    }
    return true;
}

// Strokes a figure list given in logical points with the pen, or adds it to the open path (as a
// figure of its own, or going on with the path's last one).
BOOL drawFigures(DeviceContext& dc, POINT from, const POINT* points, const BYTE* types, int count,
                 bool newFigure) {
    // The list is first built in logical units, which also checks the types: a bad list fails
    // before the path or the surface is touched.
    QPainterPath logical;
    if (!figurePath(
            from, points, types, count, [](const POINT& p) { return QPointF(p.x, p.y); },
            logical)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (recordPath(dc, [&](QPainterPath& p) {
            if (newFigure || p.elementCount() == 0) {
                p.addPath(logical);
            } else {
                p.connectPath(logical);
            }
        })) {
        return TRUE;
    }
    // In device pixels, each point where the mapping puts it: curves come out the same from
    // any caller that hands over the same points.
    QPainterPath device;
    // The result can be ignored because the same types have already passed above.
    figurePath(
        from, points, types, count,
        [&](const POINT& p) { return QPointF(devicePoint(dc, p.x, p.y)); }, device);
    // A cubic curve stays inside the hull of its start, control and end points, so the box around
    // all of them holds the stroke's centre line without tracing the curve.
    std::vector<QPoint> corners{devicePoint(dc, from.x, from.y)};
    for (int i = 0; i < count; ++i) {
        corners.push_back(devicePoint(dc, points[i].x, points[i].y));
    }
    drawShape(dc, boundsOf(corners, penMargin(dc)), true, false,
              [&](QPainter& p) { p.drawPath(device); });
    return TRUE;
}

// Types for curves only: after a start point, three points a curve.
std::vector<BYTE> curveTypes(DWORD count) {
    return std::vector<BYTE>(count, PT_BEZIERTO);
}

} // namespace

// Draws joined curves: one start point and three points for each curve, so 4, 7, 10 and so on are
// valid counts, and 7 points make two curves. Other counts fail with ERROR_INVALID_PARAMETER.
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::PolyBezier,
                               .points = points,
                               .pointCount = int(std::min<DWORD>(count, 0x7FFFFFFF))});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0 || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The current position takes no part, and stays.
    std::vector<BYTE> types = curveTypes(count - 1);
    return drawFigures(*dc, points[0], points + 1, types.data(), int(count - 1), true);
}

// Like PolyBezier, but the first curve starts at the current position, so the count is a multiple
// of three. In an open path it continues the last figure.
BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::PolyBezierTo,
                               .points = points,
                               .pointCount = int(std::min<DWORD>(count, 0x7FFFFFFF))});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !points || count < 3 || count % 3 != 0 || count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> types = curveTypes(count);
    BOOL ok = drawFigures(*dc, dc->st.current, points, types.data(), int(count), false);
    // The position moves to the last point on success alone, so a refused list leaves it where it
    // was.
    if (ok) {
        dc->st.current = points[count - 1];
    }
    return ok;
}

// Draws a mixed list of lines and curves from the current position. A list that opens with
// PT_MOVETO goes into an open path as a figure of its own. Otherwise it is joined to the last
// figure. On success the last point becomes the current position.
BOOL PolyDraw(HDC hdc, const POINT* points, const BYTE* types, int count) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(
            hdc,
            {.op = RecordedOp::PolyDraw, .points = points, .pointCount = count, .bits = types});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !points || !types || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL ok = drawFigures(*dc, dc->st.current, points, types, count, types[0] == PT_MOVETO);
    if (ok) {
        dc->st.current = points[count - 1];
    }
    return ok;
}

// Draws several closed polygons as one path, with counts giving how many consecutive points belong
// to each. Sharing one path lets the fill mode act across polygons: with the odd-even rule, a
// square inside another is left as a hole.
BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(
            hdc,
            {.op = RecordedOp::PolyPolygon, .v = {polygons}, .points = points, .counts = counts});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !points || !counts || polygons <= 0) {
        return FALSE;
    }
    QPainterPath path;
    path.setFillRule(dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<QPoint> all;
    const POINT* p = points;
    for (int k = 0; k < polygons; ++k) {
        // A polygon of fewer than two points refuses the whole call, and nothing has been drawn at
        // this stage.
        if (counts[k] < 2) {
            return FALSE;
        }
        std::vector<QPoint> dp = devicePoints(*dc, p, counts[k]);
        path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(dp.begin(), dp.end()))));
        path.closeSubpath();
        all.insert(all.end(), dp.begin(), dp.end());
        p += counts[k];
    }
    if (dc->pathOpen) {
        // The figures were built in device pixels, while the open path holds logical units, so
        // they are mapped back before being added.
        QTransform inv = dc->pageTransform().inverted();
        recordPath(*dc, [&](QPainterPath& pp) { pp.addPath(inv.map(path)); });
        return TRUE;
    }
    drawShape(*dc, boundsOf(all, penMargin(*dc)), true, true,
              [&](QPainter& qp) { qp.drawPath(path); });
    return TRUE;
}

// One polygon is the simple case of PolyPolygon, including its fill mode and path handling. The
// local count lives until that call returns.
BOOL Polygon(HDC hdc, const POINT* points, int count) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::Polygon, .points = points, .pointCount = count});
    }
    INT n = count;
    return PolyPolygon(hdc, points, &n, 1);
}

// Fills and frames a rectangle whose right and bottom edges are left out. In an open path the
// corners are added in logical units; a target less than one pixel wide or high draws nothing and
// still succeeds.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::Rectangle, .v = {left, top, right, bottom}});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (recordPath(*dc, [&](QPainterPath& p) {
            p.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
        })) {
        return TRUE;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    if (r.width() < 1 || r.height() < 1) {
        return TRUE;
    }
    // Interior and frame are drawn in two steps because Qt's outline reaches one pixel past the
    // rectangle on the right and bottom, while the fill does not.
    drawShape(*dc, r, true, true, [&](QPainter& p) {
        QPen pen = p.pen();
        QBrush brush = p.brush();
        p.setPen(Qt::NoPen);
        p.drawRect(r); // interior: [left, right) x [top, bottom)
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
        double w = pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF());
        if (pen.style() != Qt::NoPen) {
            // The frame lies inside the rectangle for one-pixel pens.
            double inset = w <= 1 ? 0 : w / 2 - 0.5;
            // The inset keeps thick frames inside too. With width 3 the inset is 1: for a
            // rectangle 10 pixels wide at 0 the line's centre runs from 1 to 8 and covers pixels 0
            // to 9.
            p.drawRect(QRectF(r.left() + inset, r.top() + inset, r.width() - 1 - 2 * inset,
                              r.height() - 1 - 2 * inset));
        }
        (void)brush;
    });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(
            hdc, {.op = RecordedOp::RoundRect, .v = {left, top, right, bottom, width, height}});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    double s = deviceScale(*dc);
    drawShape(*dc, r, true, true, [&](QPainter& p) {
        // Width and height describe the full corner ellipse in logical units, and Qt takes radii:
        // a width of 20 at scale 1.5 gives 15. One pixel less in size keeps the thin outline off
        // the excluded edges.
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1), width * s / 2,
                          height * s / 2);
    });
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::Ellipse, .v = {left, top, right, bottom}});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (recordPath(*dc, [&](QPainterPath& p) {
            p.addEllipse(QRectF(QPointF(left, top), QPointF(right, bottom)));
        })) {
        return TRUE;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    drawShape(*dc, r, true, true, [&](QPainter& p) {
        // The same one-pixel reduction as for the other outlined shapes, so that a thin outline
        // ends on the last column and row inside the box.
        p.drawEllipse(QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    });
    return TRUE;
}

// Angle in degrees from the box centre to a point, counter-clockwise from the right, with y
// negated since device rows grow downwards. Scaling y by width over height treats the ellipse as a
// circle: in a box 100 by 50, an offset of 50 right and 25 up gives 45. The minimum height avoids
// dividing by zero.
static double angleOf(const QRectF& r, int x, int y) {
    QPointF c = r.center();
    return std::atan2(-(y - c.y()) * r.width() / std::max(1.0, r.height()), x - c.x()) * 180.0 /
           M_PI;
}

// Shared by Arc and Pie. The two extra points need not lie on the ellipse, as just their direction
// from the centre counts. The brush is used for a pie alone.
static BOOL arcShape(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                     int ye, bool pie) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    QPoint s = devicePoint(*dc, xs, ys), e = devicePoint(*dc, xe, ye);
    QRectF rf(r.left(), r.top(), r.width() - 1, r.height() - 1);
    double a0 = angleOf(rf, s.x(), s.y()), a1 = angleOf(rf, e.x(), e.y());
    double span = a1 - a0; // counter-clockwise, as arcs are drawn by default
    // Brings the sweep into the counter-clockwise range above 0: from 90 to 0 degrees it becomes
    // 270. Start and end in the same direction give 0 and so the full ellipse.
    if (span <= 0) {
        span += 360;
    }
    drawShape(*dc, r, true, pie, [&](QPainter& p) {
        if (pie) {
            // Qt counts these angles in sixteenths of a degree, so 45 degrees is passed as 720.
            p.drawPie(rf, int(a0 * 16), int(span * 16));
        } else {
            p.drawArc(rf, int(a0 * 16), int(span * 16));
        }
    });
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc,
                         {.op = RecordedOp::Arc, .v = {left, top, right, bottom, xs, ys, xe, ye}});
    }
    return arcShape(hdc, left, top, right, bottom, xs, ys, xe, ye, false);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc,
                         {.op = RecordedOp::Pie, .v = {left, top, right, bottom, xs, ys, xe, ye}});
    }
    return arcShape(hdc, left, top, right, bottom, xs, ys, xe, ye, true);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::FillRect, .rect = rect, .object = brush});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !rect) {
        return 0;
    }
    // A system colour index plus one stands for that colour's brush.
    if (reinterpret_cast<uintptr_t>(brush) <= 31) {
        // COLOR_WINDOW is 5 and is passed as 6, for example; taking one off gives the index back.
        brush = GetSysColorBrush(int(reinterpret_cast<uintptr_t>(brush)) - 1);
    }
    fillDeviceRegion(
        *dc, QRegion(deviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom)), brush);
    return 1;
}

// Draws a frame one device pixel thick whatever the mapping, by taking the rectangle shrunk by one
// pixel out of the full one. At a width or height of two pixels or less nothing remains to take
// out, and the whole area is filled.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !rect) {
        return 0;
    }
    QRect r = deviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty()) {
        return 1;
    }
    QRegion frame = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    fillDeviceRegion(*dc, frame, brush);
    return 1;
}

// Inverts the pixels through PatBlt, so a second call restores them. The sizes are subtracted in a
// wider type because the two edges may lie further apart than an int can hold.
BOOL InvertRect(HDC hdc, const RECT* rect) {
    return rect ? PatBlt(hdc, rect->left, rect->top, fitInt((long long)rect->right - rect->left),
                         fitInt((long long)rect->bottom - rect->top), DSTINVERT)
                : FALSE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !rect) {
        return FALSE;
    }
    // A dotted frame drawn with XOR, so a second call removes it.
    QRect r = deviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // The dots are gathered in one region, where a corner added by both loops counts once;
    // inverting it twice would make it vanish.
    QRegion dots;
    for (int x = r.left(); x < r.right(); x += 2) {
        dots += QRect(x, r.top(), 1, 1);
        dots += QRect(x, r.bottom(), 1, 1);
    }
    for (int y = r.top(); y < r.bottom(); y += 2) {
        dots += QRect(r.left(), y, 1, 1);
        dots += QRect(r.right(), y, 1, 1);
    }
    std::optional<QRegion> saved = dc->st.clip;
    // The dots serve as a temporary clip within the DC's own, so a single inversion of the box
    // touches just them. The former clip has to be put back afterwards.
    dc->st.clip = saved ? saved->intersected(dots) : dots;
    // 0x55 is the raster operation byte of DSTINVERT, which uses no source, so no pixel block is
    // passed.
    combine(*dc, r.adjusted(0, 0, 1, 1), nullptr, 0x55);
    dc->st.clip = saved;
    return TRUE;
}

// Sets one pixel and returns the colour the surface could give it, which may differ from the one
// asked for. A recorder gives the requested colour back instead. Points outside the visible region
// yield CLR_INVALID.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::SetPixel, .v = {x, y, int(color)}}) ? color
                                                                                     : CLR_INVALID;
    }
    DeviceContext* dc = dcOf(hdc);
    Surface* s = dc ? dc->surface() : nullptr;
    if (!s) {
        return CLR_INVALID;
    }
    QPoint p = devicePoint(*dc, x, y);
    if (!visibleRegion(*dc).contains(p)) {
        return CLR_INVALID;
    }
    s->pull();
    QRgb c = s->nearest(toQRgb(color));
    // A 1-bit image takes the index (of a halftoned colour, the one of that place).
    s->image.setPixel(p, s->mono() ? s->bitAt(c, p.x(), p.y()) : c);
    s->push();
    return toColorRef(c);
}

// Reads one pixel's colour. The point is checked against the surface's size and not the visible
// region, so pixels outside the clip can be read too.
COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = dcOf(hdc);
    Surface* s = dc ? dc->surface() : nullptr;
    if (!s) {
        return CLR_INVALID;
    }
    QPoint p = devicePoint(*dc, x, y);
    if (!QRect(0, 0, s->width(), s->height()).contains(p)) {
        return CLR_INVALID;
    }
    // Drawing may have changed the pixels elsewhere, so they are fetched before reading; nothing
    // is changed here, and no push follows.
    s->pull();
    return toColorRef(s->image.pixel(p));
}
