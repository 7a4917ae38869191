// Regions, clipping and paths. Regions hold device pixels; clip rectangles given in logical
// units are mapped when they are set, as GDI does.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/qt_bridge.h"

#include <QPainter>

namespace orvia::gdi {
namespace {

// Classifies by how many rectangles Qt needs to hold the area: none gives NULLREGION, one
// SIMPLEREGION, more COMPLEXREGION. An L shape takes two rectangles and so is complex. Functions
// that report a region type return this value.
int complexity(const QRegion& r) {
    return r.isEmpty() ? NULLREGION : (r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
}

// The object table takes ownership of the new object and the caller gets only the handle, which
// lives until DeleteObject, as SelectClipPath does with its temporary one.
HRGN newRegion(const QRegion& r) {
    auto o = std::make_unique<RegionObject>();
    o->region = r;
    return static_cast<HRGN>(addObject(std::move(o)));
}

// The pointer is borrowed from the object table. It is null when the handle gives no region, so
// every caller tests it before use.
RegionObject* regionOf(HRGN h) {
    return objectAs<RegionObject>(h, Kind::Region);
}

} // namespace

QRegion qregionOf(HRGN region) {
    RegionObject* o = regionOf(region);
    return o ? o->region : QRegion();
}

} // namespace orvia::gdi

using namespace orvia::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Corners may come in any order: (30, 40, 10, 20) gives the same region as (10, 20, 30, 40).
    return newRegion(QRegion(spanRect(std::min(left, right), std::min(top, bottom),
                                      std::max(left, right), std::max(top, bottom))));
}
HRGN CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return newRegion(QRegion(spanRect(left, top, right, bottom), QRegion::Ellipse));
}
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // Fewer than three points enclose no area, so they are refused before the array is read.
    if (!points || count < 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QPolygonF outline;
    outline.reserve(count);
    for (int i = 0; i < count; ++i) {
        outline << QPointF(points[i].x, points[i].y);
    }
    // Any mode other than WINDING counts as alternate filling. For a five-pointed star drawn in
    // one stroke, WINDING keeps the centre and alternate leaves it out.
    return newRegion(
        polygonRegion(outline, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    RegionObject* d = regionOf(dest);
    RegionObject* a = regionOf(src1);
    // RGN_COPY never looks at src2, so callers may pass null there. Standing in src1 lets the
    // shared null test below pass.
    RegionObject* b = mode == RGN_COPY ? a : regionOf(src2);
    if (!d || !a || !b) {
        return ERROR;
    }
    // Each operation builds a new QRegion before assigning it, so dest may be the same handle as
    // either source. An unknown mode leaves dest as it was.
    switch (mode) {
    case RGN_AND:
        d->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        d->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        d->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        d->region = a->region.subtracted(b->region);
        break;
    case RGN_COPY:
        d->region = a->region;
        break;
    default:
        return ERROR;
    }
    return complexity(d->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    RegionObject* r = regionOf(region);
    if (!r) {
        return FALSE;
    }
    r->region = QRegion(spanRect(left, top, right, bottom));
    return TRUE;
}
int OffsetRgn(HRGN region, int dx, int dy) {
    RegionObject* r = regionOf(region);
    if (!r) {
        return ERROR;
    }
    // A region moved past the coordinates' ends is refused, as it cannot be held.
    const QRect box = r->region.boundingRect();
    // The sums are made in 64 bits because an int edge plus an int shift could overflow before the
    // comparison. An empty region has no edges to test and is let through. A refused move leaves
    // the region unchanged.
    if (!box.isEmpty() &&
        ((long long)box.left() + dx < kCoordMin || (long long)box.right() + dx > kCoordMax ||
         (long long)box.top() + dy < kCoordMin || (long long)box.bottom() + dy > kCoordMax)) {
        return ERROR;
    }
    r->region.translate(dx, dy);
    return complexity(r->region);
}
int GetRgnBox(HRGN region, RECT* rect) {
    RegionObject* r = regionOf(region);
    if (!r || !rect) {
        return ERROR;
    }
    // QRect's right() and bottom() name the last pixel inside, while a RECT's edges lie one past
    // it. A region starting at x = 10 and 20 wide has right() 29 and is reported as 10 to 30.
    QRect b = r->region.boundingRect();
    *rect = r->region.isEmpty() ? RECT{0, 0, 0, 0}
                                : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return complexity(r->region);
}
BOOL PtInRegion(HRGN region, int x, int y) {
    RegionObject* r = regionOf(region);
    return r && r->region.contains(QPoint(x, y));
}
BOOL RectInRegion(HRGN region, const RECT* rect) {
    RegionObject* r = regionOf(region);
    return r && rect &&
           r->region.intersects(spanRect(rect->left, rect->top, rect->right, rect->bottom));
}
BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObject* ra = regionOf(a);
    RegionObject* rb = regionOf(b);
    // Compares the areas, not the handles, so two separately created regions can be equal. Two
    // invalid handles are not equal to each other.
    return ra && rb && ra->region == rb->region;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    DeviceContext* dc = dcOf(hdc);
    RegionObject* r = regionOf(region);
    if (!dc || !r) {
        return FALSE;
    }
    fillDeviceRegion(*dc, r->region, brush);
    return TRUE;
}
BOOL PaintRgn(HDC hdc, HRGN region) {
    DeviceContext* dc = dcOf(hdc);
    // The DC is looked up here only to find its selected brush; FillRgn does its own checks on the
    // DC and the region.
    return dc ? FillRgn(hdc, region, static_cast<HBRUSH>(dc->st.brush)) : FALSE;
}
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    DeviceContext* dc = dcOf(hdc);
    RegionObject* r = regionOf(region);
    if (!dc || !r) {
        return FALSE;
    }
    // The frame is the region less the region shrunk by the frame's size on every side.
    // A frame wider than the coordinates leaves nothing inside: the shifts stop at their range.
    width = std::min(width, kCoordMax);
    height = std::min(height, kCoordMax);
    QRegion inner = r->region;
    // Intersects the region with copies of itself shifted by minus, zero and plus the frame size
    // on both axes, nine in all. With width 2, a span of 0 to 10 meets -2 to 8 and 2 to 12,
    // leaving 2 to 8 as the inside. The counters are 64-bit as they run one step past the limit,
    // and the step of at least 1 ends the loop when a size is 0.
    for (long long dx = -(long long)width; dx <= width; dx += std::max(1, width)) {
        for (long long dy = -(long long)height; dy <= height; dy += std::max(1, height)) {
            inner = inner.intersected(r->region.translated(int(dx), int(dy)));
        }
    }
    fillDeviceRegion(*dc, r->region.subtracted(inner), brush);
    return TRUE;
}
BOOL InvertRgn(HDC hdc, HRGN region) {
    DeviceContext* dc = dcOf(hdc);
    RegionObject* r = regionOf(region);
    if (!dc || !r) {
        return FALSE;
    }
    // The pixel operation below works on a rectangle, so the DC's clip is narrowed to the region
    // for that one call to keep the rest of the bounding box untouched. The saved optional is put
    // back whole, so a DC that had no clip has none again.
    std::optional<QRegion> saved = dc->st.clip;
    dc->st.clip = saved ? saved->intersected(r->region) : r->region;
    combine(*dc, r->region.boundingRect(), nullptr, 0x55);
    dc->st.clip = saved;
    return TRUE;
}

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return ERROR;
    }
    RegionObject* r = regionOf(region);
    // Without a region only RGN_COPY has a meaning: it removes the clip. The other modes need
    // something to combine with and fail, leaving the clip alone.
    if (!r) {
        if (mode != RGN_COPY) {
            return ERROR;
        }
        dc->st.clip.reset();
        return SIMPLEREGION;
    }
    // An unset clip means the whole surface, which differs from a set but empty clip that lets
    // nothing through. Combining modes therefore start from the full surface: on an unclipped DC
    // 100 wide and 50 high, RGN_DIFF with a region covering x 0 to 20 at full height leaves 20 to
    // 100.
    QRegion all(0, 0, std::max(1, dc->widthPx()), std::max(1, dc->heightPx()));
    QRegion cur = dc->st.clip ? *dc->st.clip : all;
    switch (mode) {
    case RGN_COPY:
        cur = r->region;
        break;
    case RGN_AND:
        cur = cur.intersected(r->region);
        break;
    case RGN_OR:
        cur = cur.united(r->region);
        break;
    case RGN_XOR:
        cur = cur.xored(r->region);
        break;
    case RGN_DIFF:
        cur = cur.subtracted(r->region);
        break;
    default:
        return ERROR;
    }
    // The clip is a copy, so the caller may change or delete its region afterwards without
    // affecting the DC.
    dc->st.clip = cur;
    return complexity(cur);
}
int SelectClipRgn(HDC hdc, HRGN region) {
    return ExtSelectClipRgn(hdc, region, RGN_COPY);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return ERROR;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    QRegion all(0, 0, std::max(1, dc->widthPx()), std::max(1, dc->heightPx()));
    // The clip can only shrink here. On an unclipped surface 100 pixels wide, a rectangle mapped
    // to 50 to 200 gives a clip of 50 to 100. If nothing overlaps, the clip stays set and empty
    // rather than becoming unset.
    dc->st.clip = (dc->st.clip ? *dc->st.clip : all).intersected(r);
    return complexity(*dc->st.clip);
}
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return ERROR;
    }
    QRect r = deviceRect(*dc, left, top, right, bottom);
    QRegion all(0, 0, std::max(1, dc->widthPx()), std::max(1, dc->heightPx()));
    // With no clip set, the rectangle is cut out of the whole surface, so the result is always a
    // set clip, even when the rectangle misses the surface.
    dc->st.clip = (dc->st.clip ? *dc->st.clip : all).subtracted(r);
    return complexity(*dc->st.clip);
}
int GetClipBox(HDC hdc, RECT* rect) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !rect) {
        return ERROR;
    }
    QRegion all(0, 0, dc->widthPx(), dc->heightPx());
    // The stored clip may reach beyond the surface, as RGN_COPY takes a region unchanged, so it is
    // cut to the surface before being measured.
    QRegion vis = dc->st.clip ? all.intersected(*dc->st.clip) : all;
    QRect b = vis.boundingRect();
    POINT pts[2] = {{b.left(), b.top()}, {b.right() + 1, b.bottom() + 1}};
    // The box goes back in logical units. A mapping whose y axis points up turns device 0 and 100
    // into, say, 0 and -100, so the corners are put in order again below.
    DPtoLP(hdc, pts, 2);
    *rect = {std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y),
             std::max(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y)};
    return complexity(vis);
}
int GetClipRgn(HDC hdc, HRGN region) {
    DeviceContext* dc = dcOf(hdc);
    RegionObject* r = regionOf(region);
    if (!dc || !r) {
        return -1;
    }
    // Three results: -1 for a bad handle, 0 when no clip is set, with the caller's region left
    // untouched, and 1 when the clip was copied into it, in device pixels.
    if (!dc->st.clip) {
        return 0;
    }
    r->region = *dc->st.clip;
    return 1;
}
BOOL PtVisible(HDC hdc, int x, int y) {
    DeviceContext* dc = dcOf(hdc);
    return dc && visibleRegion(*dc).contains(devicePoint(*dc, x, y));
}

// Paths: figures are recorded in logical units while a path is open and drawn, filled or
// turned into a clip region afterwards.

BOOL BeginPath(HDC hdc) {
    // A recording DC hands the call on and returns the recorder's answer; the DC's own path state
    // is not touched. The other path calls that test for a recorder do the same.
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::BeginPath});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    dc->pathOpen = true;
    // Starts an empty path and drops any earlier one, finished or not.
    dc->path.emplace();
    return TRUE;
}
BOOL EndPath(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::EndPath});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->pathOpen) {
        return FALSE;
    }
    // The path itself stays, and from now on it can be drawn, filled or turned into a region.
    // Those calls refuse a path that is still open.
    dc->pathOpen = false;
    return TRUE;
}
BOOL AbortPath(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::AbortPath});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    // Succeeds in any path state, including when there is no path at all.
    dc->pathOpen = false;
    dc->path.reset();
    return TRUE;
}
BOOL CloseFigure(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::CloseFigure});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->pathOpen || !dc->path) {
        return FALSE;
    }
    dc->path->closeSubpath();
    return TRUE;
}

static BOOL renderPath(HDC hdc, bool stroke, bool fill) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || dc->pathOpen || !dc->path) {
        return FALSE;
    }
    // The mapping and fill mode in force now are applied, not those at BeginPath, so a change of
    // either after recording affects the result.
    QPainterPath path = dc->pageTransform().map(*dc->path);
    path.setFillRule(dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // Drawing uses the mapped local copy and the DC's path is spent. A second StrokePath or
    // FillPath fails until a new path is recorded, which is why StrokeAndFillPath does both in one
    // pass.
    dc->path.reset();
    drawShape(*dc, grownBy(path.boundingRect().toAlignedRect(), 4), stroke, fill,
              [&](QPainter& p) { p.drawPath(path); });
    return TRUE;
}
BOOL StrokePath(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::StrokePath});
    }
    return renderPath(hdc, true, false);
}
BOOL FillPath(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::FillPath});
    }
    return renderPath(hdc, false, true);
}
BOOL StrokeAndFillPath(HDC hdc) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::StrokeAndFillPath});
    }
    return renderPath(hdc, true, true);
}

namespace {

// The closed path's inside in device pixels, the path used up; none without a closed path.
std::optional<QRegion> takePathRegion(DeviceContext* dc, const std::optional<QRect>& reach) {
    // Also takes a null DC, so callers can pass on a failed lookup unchecked.
    if (!dc || dc->pathOpen || !dc->path) {
        return std::nullopt;
    }
    QPainterPath path = dc->pageTransform().map(*dc->path);
    path.setFillRule(dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    dc->path.reset();
    // toFillPolygon joins all figures into one polygon, so the fill rule must go with it to keep
    // holes between figures.
    return reach ? polygonRegion(path.toFillPolygon(), path.fillRule(), *reach)
                 : polygonRegion(path.toFillPolygon(), path.fillRule());
}

} // namespace

HRGN PathToRegion(HDC hdc) {
    // No reach is given: the region stands on its own and may be used away from this surface, so
    // it keeps the path's full extent.
    std::optional<QRegion> region = takePathRegion(dcOf(hdc), std::nullopt);
    return region ? newRegion(*region) : nullptr;
}

BOOL SelectClipPath(HDC hdc, int mode) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::SelectClipPath, .v = {mode}});
    }
    // A clip only shows on this surface: a path reaching far beyond it is converted no further
    // than a little past its edges.
    DeviceContext* dc = dcOf(hdc);
    const QRect reach =
        dc ? QRect(0, 0, dc->widthPx(), dc->heightPx())
                 .adjusted(-kClipPathSlack, -kClipPathSlack, kClipPathSlack, kClipPathSlack)
           : QRect();
    std::optional<QRegion> region = takePathRegion(dc, reach);
    if (!region) {
        return FALSE;
    }
    // A temporary handle lets ExtSelectClipRgn do the combining. It copies the region into the DC,
    // so the handle can be deleted straight after. The path is already used up, even if the mode
    // is then refused.
    HRGN r = newRegion(*region);
    int res = ExtSelectClipRgn(hdc, r, mode);
    DeleteObject(r);
    return res != ERROR;
}
