// Engine paths: built from moves, lines and Beziers in 28.4 device coordinates, and handed to
// drivers as PATHOBJs that they enumerate run by run.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>
#include <new>

using namespace orvia::ddi;

namespace {

// Appends points as a run of the given kind, joining the last run when it has the same kind.
bool addRun(EngPath* p, FLONG kind, const POINTFIX* pts, ULONG n) {
    if (!p->open) {
        return false; // a line or curve needs a current point
    }
    // An open path has at least one run, since PATHOBJ_bMoveTo pushes one. The push_back below may
    // move the runs, so the points are counted through back() again and not through this
    // reference.
    PATHDATA& last = p->runs.back();
    bool beziers = kind & PD_BEZIERS;
    // A run holding only the subpath's first point takes the kind of what follows.
    bool lastEmpty = (last.flags & PD_BEGINSUBPATH) && last.count == 1;
    // A move followed by one Bezier thus gives a single run of 4 points with both PD_BEGINSUBPATH
    // and PD_BEZIERS. Lines need no such step, as the move's run has no PD_BEZIERS.
    if (lastEmpty && beziers) {
        last.flags |= PD_BEZIERS;
    } else if ((last.flags & PD_BEZIERS) != (kind & PD_BEZIERS)) {
        p->runs.push_back(PATHDATA{kind, 0, nullptr});
        // Kept parallel to runs: the index of the run's first point, not a pointer, because the
        // insert below may reallocate the points.
        p->starts.push_back(p->points.size());
    }
    p->points.insert(p->points.end(), pts, pts + n);
    p->runs.back().count += n;
    if (beziers) {
        p->po.fl |= PO_BEZIERS;
        // Segments are counted, not points: three points to a curve, one to a line, and none for
        // the move.
        p->po.cCurves += n / 3;
    } else {
        p->po.cCurves += n;
    }
    for (ULONG i = 0; i < n; ++i) {
        // The low four bits are the fraction: 32 is pixel 2, while 40 is 2.5 and clears the flag
        // for good.
        if ((pts[i].x & 15) || (pts[i].y & 15)) {
            p->po.fl &= ~PO_ALL_INTEGERS;
        }
    }
    return true;
}

// After this, lines and curves are refused until the next move. Closing only sets a flag; the
// first point is not repeated at the end.
void endSubpath(EngPath* p, bool close) {
    if (!p->open) {
        return;
    }
    p->runs.back().flags |= PD_ENDSUBPATH | (close ? PD_CLOSEFIGURE : 0);
    p->open = false;
}

} // namespace

PATHOBJ* EngCreatePath() {
    auto* p = new (std::nothrow) EngPath;
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    p->po.fl = PO_ALL_INTEGERS;
    return &p->po;
}

void EngDeletePath(PATHOBJ* path) {
    delete pathOf(path);
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point) {
    if (!path) {
        return FALSE;
    }
    EngPath* p = pathOf(path);
    endSubpath(p, false);
    p->runs.push_back(PATHDATA{PD_BEGINSUBPATH, 0, nullptr});
    p->starts.push_back(p->points.size());
    p->open = true;
    p->points.push_back(point);
    p->runs.back().count = 1;
    if ((point.x & 15) || (point.y & 15)) {
        p->po.fl &= ~PO_ALL_INTEGERS;
    }
    return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
    return path && points && addRun(pathOf(path), 0, points, count) ? TRUE : FALSE;
}

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
    if (!path || !points || count % 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return addRun(pathOf(path), PD_BEZIERS, points, count) ? TRUE : FALSE;
}

BOOL PATHOBJ_bCloseFigure(PATHOBJ* path) {
    if (!path || !pathOf(path)->open) {
        return FALSE;
    }
    endSubpath(pathOf(path), true);
    return TRUE;
}

void PATHOBJ_vEnumStart(PATHOBJ* path) {
    if (!path) {
        return;
    }
    EngPath* p = pathOf(path);
    endSubpath(p, false);
    p->next = 0;
}

// Returns TRUE only while further runs remain, so the last run comes with FALSE and the caller
// must use data before testing the result. A path without runs gives a zeroed PATHDATA and FALSE.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) {
    if (!path || !data) {
        return FALSE;
    }
    EngPath* p = pathOf(path);
    endSubpath(p, false);
    if (p->next >= p->runs.size()) {
        *data = PATHDATA{0, 0, nullptr};
        return FALSE;
    }
    std::size_t i = p->next++;
    *data = p->runs[i];
    // The pointer is made only now and stays valid until the path gets more points or is deleted.
    data->pptfx = p->points.data() + p->starts[i];
    return p->next < p->runs.size() ? TRUE : FALSE;
}

void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds) {
    if (!bounds) {
        return;
    }
    *bounds = RECTFX{0, 0, 0, 0};
    if (!path || pathOf(path)->points.empty()) {
        return;
    }
    const auto& pts = pathOf(path)->points;
    // Starting from the first point keeps the origin out of the bounds of a path that does not
    // reach it. Bezier control points count too, so the box can be larger than the curve.
    RECTFX b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINTFIX& q : pts) {
        b.xLeft = std::min(b.xLeft, q.x);
        b.yTop = std::min(b.yTop, q.y);
        b.xRight = std::max(b.xRight, q.x);
        b.yBottom = std::max(b.yBottom, q.y);
    }
    *bounds = b;
}
