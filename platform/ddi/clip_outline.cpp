// The outline of a clip region: the boundary of the union of its rectangles as closed polygons,
// so a driver can send one clip path instead of painting once per rectangle.
//
// Every rectangle contributes its edges clockwise; edges on one line are summed interval by
// interval, so the edges two neighbouring rectangles share cancel. What is left is chained into
// loops. The winding number of every point stays the number of rectangles holding it, so the
// outline fills the region exactly under either fill rule.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace orvia::ddi;

namespace {

struct Pt {
    LONG x, y;
    bool operator==(const Pt&) const = default;
    auto operator<=>(const Pt&) const = default;
};

struct Segment {
    Pt from, to;
};

// Directed intervals on one line; +1 runs towards larger coordinates.
struct Interval {
    LONG a, b;
    int dir;
};

// Sums the intervals of one line and appends what is left as segments between neighbouring
// break points (not merged, so every corner of a crossing edge is an end point).
template <class MakePoint>
void sumLine(const std::vector<Interval>& in, MakePoint point, std::vector<Segment>& out) {
    std::vector<LONG> breaks;
    for (const Interval& i : in) {
        breaks.push_back(i.a);
        breaks.push_back(i.b);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    std::vector<int> delta(breaks.size(), 0);
    auto index = [&](LONG v) {
        return std::size_t(std::lower_bound(breaks.begin(), breaks.end(), v) - breaks.begin());
    };
    for (const Interval& i : in) {
        delta[index(i.a)] += i.dir;
        delta[index(i.b)] -= i.dir;
    }
    int count = 0;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        count += delta[k];
        for (int n = 0; n < std::abs(count); ++n) {
            Pt a = point(breaks[k]), b = point(breaks[k + 1]);
            out.push_back(count > 0 ? Segment{a, b} : Segment{b, a});
        }
    }
}

std::vector<Segment> boundary(const std::vector<RECTL>& rects) {
    std::map<LONG, std::vector<Interval>> vertical, horizontal;
    for (const RECTL& r : rects) {
        if (r.left >= r.right || r.top >= r.bottom) {
            continue;
        }
        horizontal[r.top].push_back({r.left, r.right, +1});    // top, left to right
        vertical[r.right].push_back({r.top, r.bottom, +1});    // right side, downwards
        horizontal[r.bottom].push_back({r.left, r.right, -1}); // bottom, right to left
        vertical[r.left].push_back({r.top, r.bottom, -1});     // left side, upwards
    }
    std::vector<Segment> out;
    for (const auto& [x, line] : vertical) {
        sumLine(
            line,
            [x = x](LONG y) {
                return Pt{x, y};
            },
            out);
    }
    for (const auto& [y, line] : horizontal) {
        sumLine(
            line,
            [y = y](LONG x) {
                return Pt{x, y};
            },
            out);
    }
    return out;
}

// Far beyond any surface; keeps the 28.4 values in range.
constexpr LONG kFar = 0x7FFFFFF;

LONG sign(LONG v) {
    return (v > 0) - (v < 0);
}

// Follows the segments into closed loops; each vertex has as many ways in as out.
std::vector<std::vector<Pt>> loops(const std::vector<Segment>& segments) {
    std::multimap<Pt, std::size_t> leaving;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        leaving.emplace(segments[i].from, i);
    }
    std::vector<std::vector<Pt>> out;
    while (!leaving.empty()) {
        auto first = leaving.begin();
        const Pt start = first->first;
        std::size_t s = first->second;
        leaving.erase(first);
        std::vector<Pt> loop{start};
        while (true) {
            const Pt at = segments[s].to;
            if (at == start) {
                break;
            }
            loop.push_back(at);
            auto [from, to] = leaving.equal_range(at);
            if (from == to) {
                break; // cannot happen for rectangles; the loop is closed as it stands
            }
            // Where two pieces touch at a corner, turning the way the edges run round a
            // rectangle keeps each piece a loop of its own.
            const LONG dx = sign(at.x - segments[s].from.x), dy = sign(at.y - segments[s].from.y);
            auto next = from;
            for (auto it = from; it != to; ++it) {
                const Segment& c = segments[it->second];
                if (sign(c.to.x - c.from.x) == -dy && sign(c.to.y - c.from.y) == dx) {
                    next = it;
                    break;
                }
            }
            s = next->second;
            leaving.erase(next);
        }
        // Corners only: a point between two steps along the same line goes.
        std::vector<Pt> corners;
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const Pt& prev = loop[(i + loop.size() - 1) % loop.size()];
            const Pt& next = loop[(i + 1) % loop.size()];
            const Pt& here = loop[i];
            bool straight =
                (prev.x == here.x && here.x == next.x) || (prev.y == here.y && here.y == next.y);
            if (!straight) {
                corners.push_back(here);
            }
        }
        if (corners.size() >= 4) {
            out.push_back(std::move(corners));
        }
    }
    return out;
}

std::vector<RECTL> regionRects(CLIPOBJ* clip) {
    if (clip->iDComplexity != DC_COMPLEX) {
        return {clip->rclBounds};
    }
    return reinterpret_cast<EngClip*>(clip)->rects;
}

} // namespace

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
    if (!clip) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PATHOBJ* path = EngCreatePath();
    if (!path) {
        return nullptr;
    }
    auto fix = [](const Pt& p) {
        return POINTFIX{std::clamp(p.x, -kFar, kFar) * 16, std::clamp(p.y, -kFar, kFar) * 16};
    };
    for (const auto& loop : loops(boundary(regionRects(clip)))) {
        std::vector<POINTFIX> rest;
        rest.reserve(loop.size() - 1);
        for (std::size_t i = 1; i < loop.size(); ++i) {
            rest.push_back(fix(loop[i]));
        }
        if (!PATHOBJ_bMoveTo(path, fix(loop[0])) ||
            !PATHOBJ_bPolyLineTo(path, rest.data(), ULONG(rest.size())) ||
            !PATHOBJ_bCloseFigure(path)) {
            EngDeletePath(path);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return path;
}
