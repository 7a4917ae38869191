// Geometry on the device surface: the cursor, rectangles and engine paths as path commands
// (each run in the smallest point type that holds its steps), and the device clip.
#include "driver/rendercore/vector.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

constexpr LONG kLimit = 32767;
// The largest multiple of 3 that a 16-bit count holds, so cutting a long run never splits a curve.
constexpr std::size_t kMaxRunPoints = 65535 - 65535 % 3;

struct Pt {
    LONG x, y;
};

// Engine coordinates have 4 fraction bits. The shift rounds down: 39 (2.4375) gives 2 and -1 gives
// -1. The result is held within the clip limit, or within 32,767 either way when that limit has no
// width, and clamped reports whether the point had to move.
Pt devicePoint(const PDEV& p, const POINTFIX& f, bool* clamped = nullptr) {
    LONG x = f.x >> 4, y = f.y >> 4;
    const RECTL& lim = p.rclClipLimit.right > p.rclClipLimit.left
                           ? p.rclClipLimit
                           : RECTL{-kLimit, -kLimit, kLimit, kLimit};
    LONG cx = std::clamp(x, lim.left, lim.right), cy = std::clamp(y, lim.top, lim.bottom);
    if (clamped) {
        *clamped = cx != x || cy != y;
    }
    return {cx, cy};
}

// 0 ubyte, 2 uint16, 3 sint16 for an absolute point.
int classifyPoint(LONG x, LONG y) {
    if (x >= 0 && x <= 255 && y >= 0 && y <= 255) {
        return 0;
    }
    return x >= 0 && y >= 0 ? 2 : 3;
}

// Both coordinates share one type, so the larger demand decides: (200, 100) takes bytes, (200,
// 300) unsigned words and (-1, 5) signed words. Words go out low byte first.
void pointTokens(Tokens& t, LONG x, LONG y) {
    switch (classifyPoint(x, y)) {
    case 0:
        t.tag(0xD0).byte(unsigned(x)).byte(unsigned(y));
        break;
    case 2:
        t.tag(0xD1)
            .le16(unsigned(std::min<LONG>(x, 65535)))
            .le16(unsigned(std::min<LONG>(y, 65535)));
        break;
    default:
        t.tag(0xD3)
            .le16(unsigned(std::clamp<LONG>(x, -32768, 32767)))
            .le16(unsigned(std::clamp<LONG>(y, -32768, 32767)));
    }
}

// Widens the point type so that v fits.
int widenType(int type, LONG v) {
    // Type 1 is a signed byte, beside the three types of classifyPoint. The type only widens, so
    // it can be folded over a whole run: 5, -3, 200 leads from 0 to 1 to 3.
    if (v < -128) {
        return 3;
    }
    if (v < 0) {
        return type == 0 ? 1 : type == 2 ? 3 : type;
    }
    if (v > 127) {
        // Values from 128 already take a word, so a later negative value can go from unsigned to
        // signed words without loss.
        return type == 0 ? 2 : type == 1 ? 3 : type;
    }
    return type;
}

// Writes v in the given type, low byte first, and clamps it to the range of that type so that it
// cannot wrap round.
void valueBytes(std::vector<BYTE>& out, int type, LONG v) {
    switch (type) {
    case 0:
        out.push_back(BYTE(std::clamp<LONG>(v, 0, 255)));
        break;
    case 1:
        out.push_back(BYTE(std::clamp<LONG>(v, -128, 127)));
        break;
    case 2: {
        unsigned u = unsigned(std::clamp<LONG>(v, 0, 65535));
        out.push_back(BYTE(u));
        out.push_back(BYTE(u >> 8));
        break;
    }
    default: {
        unsigned u = unsigned(std::clamp<LONG>(v, -32768, 32767));
        out.push_back(BYTE(u));
        out.push_back(BYTE(u >> 8));
    }
    }
}

// One run of lines or whole curves after the current point.
void writeRun(PDEV& p, Tokens& t, const POINTFIX* pts, std::size_t n, bool bezier, Pt& current) {
    // The run needs at least one point, and for curves a multiple of 3. It is measured before
    // anything is written, because one type, sent ahead of the data, has to hold all values. On
    // return current is the last point, where the next run starts.
    std::vector<Pt> points(n), steps(n);
    int type = 0;
    bool absolute = false, perCurve = false;
    Pt start = current;
    for (std::size_t i = 0; i < n; ++i) {
        bool clamped = false;
        points[i] = devicePoint(p, pts[i], &clamped);
        // Line steps count from the previous point, but all three points of a curve count from the
        // curve's start. From (10,10), the points (12,15), (20,18), (25,10) give (2,5), (10,8),
        // (15,0).
        Pt from = bezier ? start : current;
        steps[i] = {points[i].x - from.x, points[i].y - from.y};
        if (bezier) {
            // A clamped point, or a step that 16 bits do not hold, takes the curve's absolute
            // form.
            perCurve = perCurve || clamped || std::abs(steps[i].x) > kLimit ||
                       std::abs(steps[i].y) > kLimit;
            // The third point ends the curve and is the start of the next one.
            if (i % 3 == 2) {
                start = points[i];
            }
        } else {
            // Two valid points can lie further apart than a signed word holds: -20,000 to 20,000
            // is a step of 40,000. The run then goes out as absolute points.
            absolute = absolute || std::abs(steps[i].x) > kLimit || std::abs(steps[i].y) > kLimit;
            current = points[i];
        }
        type = widenType(widenType(type, steps[i].x), steps[i].y);
    }
    if (bezier) {
        current = points[n - 1];
    }
    // Each point picks its own type here, so one far point does not widen the others, and every
    // curve gets its own operator.
    if (perCurve) {
        for (std::size_t i = 0; i + 2 < n; i += 3) {
            static constexpr BYTE kAttrs[3] = {0x51, 0x52, 0x45};
            for (int k = 0; k < 3; ++k) {
                pointTokens(t, points[i + std::size_t(k)].x, points[i + std::size_t(k)].y);
                t.attr(kAttrs[k]);
            }
            t.op(0x93);
        }
        return;
    }
    if (absolute) {
        // The points themselves go out: their type is that of the points, not of the steps.
        type = 0;
        for (const Pt& q : points) {
            type = widenType(widenType(type, q.x), q.y);
        }
    }
    // The count takes one byte up to 255 and a word above that.
    if (n < 256) {
        t.ubyte(unsigned(n));
    } else {
        t.uint16(unsigned(n));
    }
    t.attr(0x4D).ubyte(unsigned(type)).attr(0x50);
    t.op(bezier ? 0x95 : absolute ? 0x9B : 0x9D);
    std::vector<BYTE> data;
    data.reserve(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        // The data must match the operator chosen above: points for the absolute form, steps for
        // the relative ones.
        const Pt& v = absolute ? points[i] : steps[i];
        valueBytes(data, type, v.x);
        valueBytes(data, type, v.y);
    }
    t.embedded(data);
}

} // namespace

bool writeCursorPosition(PDEV& p, LONG x, LONG y) {
    Tokens t;
    pointTokens(t, x, y);
    return t.attr(0x4C).op(0x6B).send(p);
}

// An edge pair of equal values is widened to one unit, so a line-like rectangle still paints: 10
// to 10 becomes 10 to 11. Edges are then held in the unsigned 16-bit range.
bool writeRectangle(PDEV& p, LONG left, LONG top, LONG right, LONG bottom) {
    if (right == left) {
        right = left + 1;
    }
    if (bottom == top) {
        bottom = top + 1;
    }
    auto c = [](LONG v) { return unsigned(std::clamp<LONG>(v, 0, 65535)); };
    unsigned l = c(left), tp = c(top), r = c(right), b = c(bottom);
    // Clamping can shrink a rectangle outside the range to a point: (-20,-20) to (-5,-5) becomes
    // all zeros. There is nothing to draw, which counts as success.
    if (l == r && tp == b) {
        return true;
    }
    Tokens t;
    const bool colour = isColorOutput(p);
    // Colour output builds a path and paints it, with the same first and last operators as
    // writeAndPaintPath; otherwise a single operator does it.
    if (colour) {
        t.op(0x85);
    }
    t.tag(0xE1).le16(l).le16(tp).le16(r).le16(b).attr(0x42);
    if (colour) {
        t.op(0xA1).op(0x86);
    } else {
        t.op(0xA0);
    }
    return t.send(p);
}

// Builds the path without painting it, so that it can serve as a fill or as a clip outline. All
// tokens go out in one send at the end, and an invalid curve count therefore leaves nothing half
// sent.
bool writePath(PDEV& p, PATHOBJ* path) {
    Tokens t;
    t.op(0x85);
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    // Kept across the batches of the enumeration, since a batch can continue the subpath of the
    // one before and its steps count from that last point.
    Pt current{0, 0};
    BOOL more = TRUE;
    while (more) {
        // A FALSE result still comes with a last batch, so the data is handled before the loop
        // ends.
        more = PATHOBJ_bEnum(path, &pd);
        const POINTFIX* pts = pd.pptfx;
        std::size_t n = pts ? pd.count : 0;
        // The first point of a subpath only moves the cursor; it is taken off before the points
        // are counted as lines or curves.
        if ((pd.flags & PD_BEGINSUBPATH) && n > 0) {
            current = devicePoint(p, pts[0]);
            pointTokens(t, current.x, current.y);
            t.attr(0x4C).op(0x6B);
            ++pts;
            --n;
        }
        const bool bezier = pd.flags & PD_BEZIERS;
        if (bezier && n % 3 != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // A single point can only be a line here, as the curve check has passed. It goes out as an
        // absolute point.
        if (n == 1) {
            current = devicePoint(p, pts[0]);
            t.tag(0xD3).le16(unsigned(current.x)).le16(unsigned(current.y)).attr(0x45).op(0x9B);
        } else {
            // The count is a 16-bit value: longer runs go out in pieces of whole curves.
            for (std::size_t at = 0; at < n; at += kMaxRunPoints) {
                writeRun(p, t, pts + at, std::min(kMaxRunPoints, n - at), bezier, current);
            }
        }
        if (pd.flags & PD_CLOSEFIGURE) {
            t.op(0x84);
        }
    }
    return t.send(p);
}

bool writeAndPaintPath(PDEV& p, PATHOBJ* path) {
    return writePath(p, path) && Tokens().op(0x86).send(p);
}

// The pen, brush, raster operation and transparency must be set before the rectangle is written,
// because that call paints at once. The null pen leaves the fill without an outline. Returns 1, or
// -1 when the brush or the rectangle fails.
int fillSolidRect(PDEV& p, const RECTL& r, DWORD color, BYTE rop, bool transparent) {
    setNullPen(p);
    if (!selectSolidBrush(p, color)) {
        return -1;
    }
    setRop(p, rop);
    WORD tx = transparent ? 1 : 0;
    setTransparency(p, tx, tx);
    return writeRectangle(p, r.left, r.top, r.right, r.bottom) ? 1 : -1;
}

// The device clip.

bool matchDeviceClip(PDEV& p, CLIPOBJ* clip) {
    // Tells whether the device already has this clip. A rectangle never matches and is sent each
    // time; no clip or a trivial one matches only while the page clip is set. On the way it clears
    // ulClipId where the remembered outline stops being valid.
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
        if (p.gs.flSources & SRC_CLIP_PAGE) {
            if (clip->iDComplexity == DC_RECT) {
                p.gs.ulClipId = 0;
            }
            return false;
        }
        if (clip->iDComplexity == DC_RECT) {
            p.gs.ulClipId = 0;
            return false;
        }
        // The outline is the region's own edge, so its bounds are the clip's.
        const RECTL& b = clip->rclBounds;
        const RECTL& k = p.gs.rclClipBounds;
        // An id of 0 is never a match. The bounds are compared as well, with the 1 that
        // setDeviceClipPath adds to right and bottom.
        return p.gs.ulClipId != 0 && p.gs.ulClipId == clip->iUniq && k.left == b.left &&
               k.top == b.top && k.right == b.right + 1 && k.bottom == b.bottom + 1;
    }
    p.gs.ulClipId = 0;
    return (p.gs.flSources & SRC_CLIP_PAGE) != 0;
}

// Null means the whole page, and that is sent only if it is not the current clip. Both ways forget
// the remembered outline, so a later complex clip is sent again.
bool setDeviceClip(PDEV& p, const RECTL* rect) {
    if (!rect) {
        if (p.gs.flSources & SRC_CLIP_PAGE) {
            return true;
        }
        // The device keeps a clip until it is told otherwise (SetClipToPage).
        p.gs.flSources |= SRC_CLIP_PAGE;
        p.gs.ulClipId = 0;
        return Tokens().op(0x69).send(p);
    }
    p.gs.flSources &= WORD(~SRC_CLIP_PAGE);
    p.gs.ulClipId = 0;
    // Keeps two edges at least 2 apart in the direction they already have: 10 and 11 become 10 and
    // 12, 10 and 9 become 10 and 8. Equal edges stay equal.
    auto keep2 = [](LONG a, LONG& b) {
        if (a < b && b < a + 2) {
            b = a + 2;
        } else if (a > b && b > a - 2) {
            b = a - 2;
        }
    };
    LONG l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    keep2(l, r);
    keep2(t, b);
    auto s = [](LONG v) { return unsigned(std::clamp<LONG>(v, -32768, 32767)); };
    Tokens tk;
    tk.ubyte(0).attr(0x53);
    tk.tag(0xE3).le16(s(l)).le16(s(t)).le16(s(r)).le16(s(b)).attr(0x42).op(0x68);
    return tk.send(p);
}

// Sets a complex clip from its outline and remembers it by id and bounds, so the same clip is not
// sent twice in a row. False means the outline could not be used; forEachClipRect then falls back
// to rectangles.
bool setDeviceClipPath(PDEV& p, CLIPOBJ* clip, RECTL* bounds) {
    if (matchDeviceClip(p, clip)) {
        if (bounds) {
            *bounds = p.gs.rclClipBounds;
        }
        return true;
    }
    if (!clip || clip->iDComplexity != DC_COMPLEX) {
        return false;
    }
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip);
    if (!outline) {
        return false;
    }
    // The outline, then SetClipReplace with the interior (ClipRegion 0).
    const bool sent = writePath(p, outline) && Tokens().ubyte(0).attr(0x53).op(0x62).send(p);
    // The bounds are read before the path is deleted. The outline belongs to this function and is
    // deleted whether or not it was sent.
    RECTFX fx{};
    PATHOBJ_vGetBounds(outline, &fx);
    EngDeletePath(outline);
    if (!sent) {
        p.gs.ulClipId = 0; // sent again next time
        return false;
    }
    p.gs.flSources &= WORD(~SRC_CLIP_PAGE);
    p.gs.ulClipId = clip->iUniq;
    // Whole units, with right and bottom moved on by one: an xRight of 320 gives 20 + 1 = 21,
    // which matchDeviceClip compares with a clip bound of 20.
    p.gs.rclClipBounds = {fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight >> 4) + 1, (fx.yBottom >> 4) + 1};
    if (bounds) {
        *bounds = p.gs.rclClipBounds;
    }
    return true;
}

// Reduces clip and rectangle to one rectangle where that is possible; a complex clip, or no clip
// and no rectangle, gives false. Disjoint rectangles still give true, with a right edge left of
// the left one or a bottom above the top.
bool clipToRect(CLIPOBJ* clip, const RECTL* rect, RECTL& out) {
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        if (!rect) {
            return false;
        }
        out = *rect;
        return true;
    }
    if (clip->iDComplexity == DC_RECT) {
        out = clip->rclBounds;
        if (rect) {
            out = {std::max(rect->left, out.left), std::max(rect->top, out.top),
                   std::min(rect->right, out.right), std::min(rect->bottom, out.bottom)};
        }
        return true;
    }
    return false;
}

// Sets the device clip for one drawing call. There is no fallback here when an outline fails;
// forEachClipRect has one.
bool selectClipForDrawing(PDEV& p, CLIPOBJ* clip) {
    if (matchDeviceClip(p, clip)) {
        return true;
    }
    if (clip && clip->iDComplexity == DC_RECT) {
        return setDeviceClip(p, &clip->rclBounds);
    }
    if (clip && clip->iDComplexity == DC_COMPLEX) {
        return setDeviceClipPath(p, clip, nullptr);
    }
    return setDeviceClip(p, nullptr);
}

// Calls paint with the device clip already set, once where one clip is enough and otherwise once
// per merged rectangle. Without a clip paint gets an all-zero rectangle. Returns 1 when all went
// well, -1 when a paint failed and 0 for an unknown complexity.
int forEachClipRect(PDEV& p, CLIPOBJ* clip, const std::function<int(const RECTL&)>& paint) {
    if (!clip || clip->iDComplexity == DC_TRIVIAL) {
        if (!matchDeviceClip(p, clip)) {
            setDeviceClip(p, nullptr);
        }
        return paint(RECTL{0, 0, 0, 0}) > 0 ? 1 : -1;
    }
    if (clip->iDComplexity == DC_RECT) {
        if (!matchDeviceClip(p, clip)) {
            setDeviceClip(p, &clip->rclBounds);
        }
        return paint(clip->rclBounds) > 0 ? 1 : -1;
    }
    if (clip->iDComplexity != DC_COMPLEX) {
        return 0;
    }
    if (setDeviceClipPath(p, clip, nullptr)) {
        return paint(clip->rclBounds) > 0 ? 1 : -1;
    }
    int result = 1;
    bool haveRun = false;
    RECTL run{};
    // A failed paint is remembered but does not stop the remaining rectangles.
    auto flush = [&] {
        if (haveRun) {
            setDeviceClip(p, &run);
            if (paint(run) <= 0) {
                result = -1;
            }
        }
    };
    CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
    // Room for one rectangle, so each call of the enumeration delivers at most one.
    struct {
        ULONG c;
        RECTL r[1];
    } e{};
    BOOL more = TRUE;
    while (more) {
        more = CLIPOBJ_bEnum(clip, sizeof e, reinterpret_cast<ULONG*>(&e));
        for (ULONG i = 0; i < e.c && i < 1; ++i) {
            const RECTL& r = e.r[i];
            // Rectangles stacked without a gap and with equal sides are joined: (0,0,50,10) and
            // (0,10,50,20) become (0,0,50,20), with one clip and one paint.
            if (haveRun && r.left == run.left && r.right == run.right && r.top == run.bottom) {
                run.bottom = r.bottom;
                continue;
            }
            flush();
            run = r;
            haveRun = true;
        }
    }
    // The last run has no successor to push it out.
    flush();
    return result;
}

} // namespace orvia::rendercore
