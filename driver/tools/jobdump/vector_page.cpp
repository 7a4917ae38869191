// The token renderer: a state machine over the page's operators drawing into a grey bitmap.
#include "driver/tools/jobdump/vector_page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace orvia::jobdump {

namespace {

// Draws the tokens of one page into an 8-bit grey bitmap and unpacks the two compressed row
// formats that images use. renderPage hands the page's operators in order to a Renderer, whose run
// either changes the drawing state or draws with it. Fills walk the path through scan, strokes
// gather a coverage mask first, and images are collected row by row until their end operator; all
// three finish in put, which applies the clip and the raster operation. State carries over between
// operators, so their order matters. A drawing error is noted in the page and rendering goes on.
struct Point {
    double x, y;
};
using Subpath = std::vector<Point>;

// A downloaded brush tile. It keeps both its source size and its size on the page, because brushAt
// scales from one to the other at each lookup.
struct Pattern {
    int width{0}, height{0}; // source pixels
    int dw{0}, dh{0};        // size on the page
    int depth{0};            // 0 one bit, 1 four bits, 2 eight bits
    bool direct{false};      // colour mapping 0: grey or RGB bytes
    std::vector<std::uint8_t> rows;
    std::size_t rowBytes{0};
};

// What a brush or pen paints with: nothing, one grey, or the id of a pattern. The brush resolves
// its id in m_patterns when it draws, not when it is set.
struct Source {
    enum Kind { None, Solid, Pattern } kind{None};
    int grey{0};
    int pattern{0};
};

// An image on its way in: beginImage resets it, readImage appends unpacked rows, and endImage
// scales and draws them. No pixel reaches the page before the end operator.
struct Image {
    bool open{false};
    bool oneBit{false}; // 1-bit indexed rows (4-byte aligned): 0 white, 1 black
    int sw{0}, sh{0}, dw{0}, dh{0};
    int x{0}, y{0};
    std::vector<std::vector<std::uint8_t>> rows;
    // The row that delta rows are applied to, starting as zeros. Its length also serves as the
    // byte length of an unpacked PackBits row.
    std::vector<std::uint8_t> seed;
};

// The weights add up to 100, so equal components keep their value: 255, 255, 255 gives 255. The
// division truncates, so pure red gives 7650 / 100 = 76.
int greyOfRgb(int r, int g, int b) {
    return (r * 30 + g * 59 + b * 11) / 100;
}

// Works bit by bit: the pattern, source and destination bits form a number from 0 to 7 that picks
// one bit of rop. With rop 252 (binary 11111100) bits 2 to 7 are set, so the result is pattern OR
// source and the destination is ignored.
std::uint8_t rop3(int rop, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
    std::uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        int idx = ((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1);
        out |= std::uint8_t(((rop >> idx) & 1) << bit);
    }
    return out;
}

// Holds the drawing state between operators. One instance draws one page and is spent after take.
class Renderer {
public:
    // The page starts all white with the whole page as clip. Everything that sets m_clip later
    // keeps its drawable area inside the page, and put relies on that for its indexing.
    Renderer(int w, int h, int components) : m_components(components) {
        m_page.width = w;
        m_page.height = h;
        m_page.pixels.assign(std::size_t(w) * std::size_t(h), 255);
        m_clip = {0, 0, w, h};
    }

    void run(const TokenOp& op) {
        switch (op.code) {
        case 0x85: // NewPath
            m_path.clear();
            break;
        case 0x6B: // SetCursor
            // A cursor move opens a new subpath holding just this point. If no line follows, the
            // subpath stays at one point, which both scan and stroke skip.
            m_cursor = {op.number(0x4C, 0), op.number(0x4C, 1)};
            m_path.push_back({m_cursor});
            break;
        case 0x84: // CloseSubPath
            if (!m_path.empty() && !m_path.back().empty()) {
                // The start is copied before push_back, since growing the vector could invalidate
                // a reference to it. The repeated point is what lets stroke see a closed figure
                // and join it at its start.
                Point first = m_path.back().front();
                m_path.back().push_back(first);
                m_cursor = first;
                // Later lines start a new subpath at the closing point instead of extending the
                // closed one.
                m_path.push_back({m_cursor});
            }
            break;
        case 0x9B:
        case 0x9D:
            // The second argument tells whether the points are offsets from the cursor.
            lines(op, op.code == 0x9D);
            break;
        case 0x93:
        case 0x95:
            beziers(op, op.code == 0x95);
            break;
        case 0xA1: { // RectanglePath
            const TokenValue* v = op.attr(0x42);
            if (v && v->numbers.size() == 4) {
                addBox(v->numbers);
            }
            break;
        }
        case 0xA0: { // Rectangle: painted at once
            const TokenValue* v = op.attr(0x42);
            if (v && v->numbers.size() == 4) {
                // The rectangle borrows m_path for painting, so the path under construction is put
                // aside and restored. The cursor does not move.
                auto saved = m_path;
                m_path.clear();
                addBox(v->numbers);
                paint();
                m_path = saved;
            }
            break;
        }
        case 0x86:
            paint();
            break;
        case 0x63:
            m_brush = source(op, 0x04);
            break;
        case 0x79:
            m_pen = source(op, 0x05);
            break;
        case 0x7A:
            // A pen thinner than one pixel is drawn one pixel wide, so that hairlines do not fall
            // between pixel centres.
            m_penWidth = std::max(1.0, op.number(0x4B, 0, 1));
            break;
        case 0x71: // SetLineCap: 0 butt, 1 round, 2 square
            m_cap = int(op.number(0x47, 0, 1));
            break;
        case 0x72: // SetLineJoin: 0 miter, 1 round, 2 bevel, 3 none
            m_join = int(op.number(0x48, 0, 1));
            break;
        case 0x73: // SetMiterLimit
            m_miterLimit = std::max(1.0, op.number(0x49, 0, 10));
            break;
        case 0x7B:
            m_rop = int(op.number(0x2C, 0, 252));
            break;
        case 0x78:
            m_paintTx = int(op.number(0x2D));
            break;
        case 0x7C:
            m_sourceTx = int(op.number(0x2D));
            break;
        case 0x6E:
            m_evenOdd = op.number(0x46) != 0;
            break;
        case 0x68: { // SetClipRectangle
            const TokenValue* v = op.attr(0x42);
            if (v && v->numbers.size() == 4) {
                // The corners may come in either order. Fractions are cut off, and the right and
                // bottom edges are exclusive: a box from 10 to 20 lets columns 10 to 19 through.
                int l = int(std::min(v->numbers[0], v->numbers[2]));
                int r = int(std::max(v->numbers[0], v->numbers[2]));
                int t = int(std::min(v->numbers[1], v->numbers[3]));
                int b = int(std::max(v->numbers[1], v->numbers[3]));
                // A box wholly off the page gives a right edge at or before the left one, or
                // likewise for top and bottom. Such a clip is empty and lets nothing be drawn.
                m_clip = {std::max(l, 0), std::max(t, 0), std::min(r, m_page.width),
                          std::min(b, m_page.height)};
                // The new rectangle replaces a clip path rather than narrowing it, so the mask has
                // to go too.
                m_clipMask.clear();
            }
            break;
        }
        case 0x69: // SetClipToPage
            m_clip = {0, 0, m_page.width, m_page.height};
            m_clipMask.clear();
            break;
        case 0x62: // SetClipReplace: the current path's interior
            replaceClip();
            break;
        case 0x7F: // SetClipMode
            // Takes effect at the next replaceClip; a mask already built is not changed.
            m_clipEvenOdd = op.number(0x54) != 0;
            break;
        case 0xB3:
            beginPattern(op);
            break;
        case 0xB4:
            m_patterns[m_definingPattern].rows = op.data;
            break;
        case 0xB0:
            beginImage(op);
            break;
        case 0xB1:
            readImage(op);
            break;
        case 0xB2:
            endImage();
            break;
        default:
            break; // state the renderer does not draw (line joins, caps, dashes, text)
        }
    }

    // Moves the bitmap out, so run must not be called afterwards.
    GreyPage take() { return std::move(m_page); }

private:
    struct Box {
        int l, t, r, b;
    };

    // Turns an operator's attributes into a brush or pen. The null attribute wins over the others,
    // then a grey level, then a three-element colour, then a pattern id. With none of them the
    // source is None, and paint leaves out that part.
    Source source(const TokenOp& op, std::uint8_t nullAttr) {
        Source s;
        if (op.attr(nullAttr)) {
            return s;
        }
        if (const TokenValue* g = op.attr(0x09)) {
            s.kind = Source::Solid;
            s.grey = g->numbers.empty() ? 0 : int(g->numbers[0]);
        } else if (const TokenValue* c = op.attr(0x0B); c && c->array.size() == 3) {
            s.kind = Source::Solid;
            s.grey = greyOfRgb(c->array[0], c->array[1], c->array[2]);
        } else if (const TokenValue* id = op.attr(0x08)) {
            s.kind = Source::Pattern;
            s.pattern = id->numbers.empty() ? 0 : int(id->numbers[0]);
        }
        return s;
    }

    // Adds the box as a subpath of its own, with the first corner repeated at the end so that
    // stroke treats it as closed.
    void addBox(const std::vector<double>& n) {
        m_path.push_back({{n[0], n[1]}, {n[2], n[1]}, {n[2], n[3]}, {n[0], n[3]}, {n[0], n[1]}});
    }

    // The subpath that new points go to. A line drawn straight after NewPath has no subpath yet,
    // so one is started at the cursor.
    Subpath& current() {
        if (m_path.empty()) {
            m_path.push_back({m_cursor});
        }
        return m_path.back();
    }

    // Points of a LinePath or LineRelPath: embedded data of the point type, or one EndPoint.
    void lines(const TokenOp& op, bool relative) {
        std::vector<Point> pts = points(op);
        if (pts.empty() && op.attr(0x45)) {
            pts.push_back({op.number(0x45, 0), op.number(0x45, 1)});
        }
        for (Point q : pts) {
            // A relative point is an offset from the point before it, as the cursor moves along
            // with each one. From (10, 10), the offsets (5, 0) and (0, 5) lead to (15, 10) and
            // (15, 15).
            Point to = relative ? Point{m_cursor.x + q.x, m_cursor.y + q.y} : q;
            // current must run before the cursor moves, because on an empty path it takes the
            // cursor as the starting point.
            current().push_back(to);
            m_cursor = to;
        }
    }

    // Takes points in threes: two control points and an end point. One or two points left over at
    // the end are ignored.
    void beziers(const TokenOp& op, bool relative) {
        std::vector<Point> pts = points(op);
        if (pts.empty() && op.attr(0x45)) {
            pts = {{op.number(0x51, 0), op.number(0x51, 1)},
                   {op.number(0x52, 0), op.number(0x52, 1)},
                   {op.number(0x45, 0), op.number(0x45, 1)}};
        }
        for (std::size_t i = 0; i + 2 < pts.size(); i += 3) {
            // Unlike in lines, all three relative points are offsets from the start of the curve,
            // so the start is kept in a while the curve is computed.
            Point a = m_cursor, c[3];
            for (int k = 0; k < 3; ++k) {
                c[k] = relative
                           ? Point{a.x + pts[i + std::size_t(k)].x, a.y + pts[i + std::size_t(k)].y}
                           : pts[i + std::size_t(k)];
            }
            // The curve is flattened into 16 straight pieces. Step 0 is left out because it is the
            // cursor position, which the subpath normally ends with already.
            for (int s = 1; s <= 16; ++s) {
                double t = s / 16.0, u = 1 - t;
                current().push_back({u * u * u * a.x + 3 * u * u * t * c[0].x +
                                         3 * u * t * t * c[1].x + t * t * t * c[2].x,
                                     u * u * u * a.y + 3 * u * u * t * c[0].y +
                                         3 * u * t * t * c[1].y + t * t * t * c[2].y});
            }
            m_cursor = c[2];
        }
    }

    // Decodes the operator's embedded data into x, y pairs. An empty result without an error means
    // there was no point type or no data, and the callers then fall back to the attributes.
    std::vector<Point> points(const TokenOp& op) {
        std::vector<Point> out;
        int type = int(op.number(0x50, 0, -1));
        std::size_t n = std::size_t(op.number(0x4D, 0, 0));
        if (type < 0 || op.data.empty()) {
            return out;
        }
        // Types 0 and 1 have one byte per coordinate, the rest two. Three points of type 3
        // therefore need 3 * 2 * 2 = 12 bytes.
        std::size_t size = type < 2 ? 1 : 2;
        // The whole length is checked here, which is why the value reader below does no checks of
        // its own.
        if (op.data.size() < n * 2 * size) {
            m_page.error = "short point data";
            return out;
        }
        auto value = [&](std::size_t at) -> double {
            switch (type) {
            case 0:
                return op.data[at];
            case 1:
                return std::int8_t(op.data[at]);
            case 2:
                return op.data[at] | op.data[at + 1] << 8;
            default:
                return std::int16_t(op.data[at] | op.data[at + 1] << 8);
            }
        };
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back({value(i * 2 * size), value(i * 2 * size + size)});
        }
        return out;
    }

    // The brush's grey at a page pixel; false where a transparent pattern leaves it.
    bool brushAt(int x, int y, std::uint8_t& grey) {
        // Callers make sure the brush is not None; that case is not told apart here.
        if (m_brush.kind == Source::Solid) {
            grey = std::uint8_t(m_brush.grey);
            return true;
        }
        auto it = m_patterns.find(m_brush.pattern);
        if (it == m_patterns.end() || it->second.width <= 0 || it->second.dw <= 0 ||
            it->second.dh <= 0) {
            // A brush that names an unknown pattern, or one without a usable size, paints solid
            // black.
            grey = 0;
            return true;
        }
        const Pattern& p = it->second;
        // Tiles are anchored at the page origin, not at the shape, so neighbouring shapes share
        // one unbroken pattern. With width 8 and dw 32, page column 37 is tile column 5 and source
        // column 5 * 8 / 32 = 1.
        int px = (x % p.dw) * p.width / p.dw, py = (y % p.dh) * p.height / p.dh;
        std::size_t at = std::size_t(py) * p.rowBytes;
        if (at + p.rowBytes > p.rows.size()) {
            grey = 0;
            return true;
        }
        const std::uint8_t* row = p.rows.data() + at;
        if (p.depth == 0) {
            // The leftmost pixel is in the highest bit. A set bit is black; a clear bit is white,
            // or leaves the page as it is when m_paintTx is not 0.
            bool set = (row[px / 8] >> (7 - px % 8)) & 1;
            grey = set ? 0 : 255;
            return set || m_paintTx == 0;
        }
        if (p.depth == 2 && p.direct && p.rowBytes >= std::size_t(3 * p.width)) {
            grey = std::uint8_t(greyOfRgb(row[3 * px], row[3 * px + 1], row[3 * px + 2]));
        } else if (p.depth == 2) {
            grey = row[px];
        } else {
            // Two pixels share a byte, the even one in the high half. Multiplying by 17 stretches
            // 0 to 15 over the full range, so 15 becomes 255.
            int v = (row[px / 2] >> (px % 2 ? 0 : 4)) & 0xF;
            grey = std::uint8_t(v * 17);
        }
        return true;
    }

    // The one place where drawing changes a page pixel. The box test comes first because it also
    // keeps the mask and pixel indexes in range.
    void put(int x, int y, std::uint8_t pattern, std::uint8_t src) {
        if (x < m_clip.l || x >= m_clip.r || y < m_clip.t || y >= m_clip.b) {
            return;
        }
        if (!m_clipMask.empty() &&
            !m_clipMask[std::size_t(y) * std::size_t(m_page.width) + std::size_t(x)]) {
            return;
        }
        std::uint8_t& d =
            m_page.pixels[std::size_t(y) * std::size_t(m_page.width) + std::size_t(x)];
        // The result depends on what is already there for many operations, so a shape must hand
        // over a pixel just once. Scan and stroke are both built to keep to that.
        d = rop3(m_rop, pattern, src, d);
    }

    // Fills before stroking, so that the outline lies on top of the interior. The path is kept and
    // can be painted again until NewPath.
    void paint() {
        if (m_brush.kind != Source::None) {
            fill();
        }
        if (m_pen.kind != Source::None) {
            stroke();
        }
    }

    void fill() {
        // The source operand is 0, as there is no image; the brush goes in as the pattern operand.
        scan(m_evenOdd, [&](int x, int y) {
            std::uint8_t g;
            if (brushAt(x, y, g)) {
                put(x, y, g, 0);
            }
        });
    }

    // Calls f for every pixel inside the clip box whose centre the path holds.
    template <class F> void scan(bool evenOdd, F f) {
        // An edge always runs downwards, y0 < y1, and dir remembers which way the path went: 1 for
        // down, -1 for up.
        struct Edge {
            double x0, y0, x1, y1;
            int dir;
        };
        std::vector<Edge> edges;
        double top = 1e9, bottom = -1e9;
        for (const auto& sp : m_path) {
            if (sp.size() < 2) {
                continue;
            }
            for (std::size_t i = 0; i < sp.size(); ++i) {
                // The index wraps round, so an open subpath is closed for filling. If it was
                // closed already, this last edge has no length and is dropped by the next test.
                Point a = sp[i], b = sp[(i + 1) % sp.size()];
                // Horizontal edges never cross a scan line, and leaving them out keeps the
                // division for the crossing point away from zero.
                if (a.y == b.y) {
                    continue;
                }
                edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1}
                                          : Edge{b.x, b.y, a.x, a.y, -1});
                top = std::min(top, std::min(a.y, b.y));
                bottom = std::max(bottom, std::max(a.y, b.y));
            }
        }
        // These limits may be a row too wide, as the crossing test decides. With no edges, top
        // stays above bottom and the loop does not run.
        int y0 = std::max(m_clip.t, int(std::floor(top))),
            y1 = std::min(m_clip.b, int(std::ceil(bottom)) + 1);
        std::vector<std::pair<double, int>> xs;
        for (int y = y0; y < y1; ++y) {
            // Filling samples at the middle of the pixel, half a unit below its coordinate.
            double cy = y + 0.5;
            xs.clear();
            for (const Edge& e : edges) {
                // The lower end is excluded, so a corner shared by two edges that continue
                // downwards is counted once and the winding stays right.
                if (cy >= e.y0 && cy < e.y1) {
                    xs.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
                }
            }
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            // Looks at each gap between neighbouring crossings and draws it if the winding so far
            // says inside. The gaps do not overlap, so no pixel is visited twice.
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += evenOdd ? 1 : xs[i].second;
                bool inside = evenOdd ? (winding % 2) != 0 : winding != 0;
                if (!inside) {
                    continue;
                }
                // Rounds to the first pixel whose centre is at or right of the crossing. Crossings
                // at 2 and 5 give ceil(1.5) = 2 and ceil(4.5) = 5, so columns 2, 3 and 4 are drawn
                // and a shape starting at 5 does not overlap.
                int from = std::max(m_clip.l, int(std::ceil(xs[i].first - 0.5)));
                int to = std::min(m_clip.r, int(std::ceil(xs[i + 1].first - 0.5)));
                for (int x = from; x < to; ++x) {
                    f(x, y);
                }
            }
        }
    }

    // The clip becomes the current path's interior under the clip mode.
    void replaceClip() {
        // The old clip must be dropped before the scan, which stays inside m_clip; otherwise the
        // new clip would be cut down by the old one. An empty path leaves an all-zero mask, which
        // blocks all drawing.
        m_clip = {0, 0, m_page.width, m_page.height};
        m_clipMask.assign(std::size_t(m_page.width) * std::size_t(m_page.height), 0);
        scan(m_clipEvenOdd, [&](int x, int y) {
            m_clipMask[std::size_t(y) * std::size_t(m_page.width) + std::size_t(x)] = 1;
        });
    }

    // The pixels whose centres lie in a convex polygon (either winding).
    // The part of the stroke's area its shapes reached: only that is put on the page.
    struct Reached {
        // The limits start inside out, so the first box added sets all four. If nothing is added,
        // the final loop in stroke has no rows to visit.
        int x0{INT_MAX}, y0{INT_MAX}, x1{INT_MIN}, y1{INT_MIN};
        void add(int l, int t, int r, int b) {
            if (l < r && t < b) {
                x0 = std::min(x0, l), y0 = std::min(y0, t), x1 = std::max(x1, r),
                y1 = std::max(y1, b);
            }
        }
    };

    // Marks pixels in the mask, which covers the box at bl, bt of size bw by bh. The polygon must
    // be convex, because a pixel counts as inside when it is on the same side of all edges.
    static void coverConvex(const std::vector<Point>& poly, int bl, int bt, int bw, int bh,
                            std::vector<std::uint8_t>& covered, Reached& reached) {
        double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18, area = 0;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point& a = poly[i];
            const Point& b = poly[(i + 1) % poly.size()];
            minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
            area += a.x * b.y - b.x * a.y;
        }
        // The sum is twice the signed area. A polygon squashed to a line has no inside and would
        // have no reliable sign.
        if (std::fabs(area) < 1e-12) {
            return;
        }
        // The sign flips the edge test for polygons listed the other way round, so callers need
        // not care about the direction.
        const double sign = area > 0 ? 1 : -1;
        const int x0 = std::max(bl, int(std::floor(minX))), x1 = std::min(bl + bw, int(maxX) + 1);
        const int y0 = std::max(bt, int(std::floor(minY))), y1 = std::min(bt + bh, int(maxY) + 1);
        reached.add(x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                bool inside = true;
                for (std::size_t i = 0; i < poly.size() && inside; ++i) {
                    const Point& a = poly[i];
                    const Point& b = poly[(i + 1) % poly.size()];
                    // Tests the point (x, y) itself, without the half-pixel shift of scan. The
                    // small tolerance keeps pixels lying exactly on an edge from being lost to
                    // rounding.
                    inside = sign * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) >= -1e-9;
                }
                if (inside) {
                    covered[std::size_t(y - bt) * std::size_t(bw) + std::size_t(x - bl)] = 1;
                }
            }
        }
    }

    // Used for round ends and round joins. Pixels exactly on the rim count, with a small tolerance
    // for rounding.
    static void coverDisc(Point c, double r, int bl, int bt, int bw, int bh,
                          std::vector<std::uint8_t>& covered, Reached& reached) {
        const int x0 = std::max(bl, int(std::floor(c.x - r))),
                  x1 = std::min(bl + bw, int(c.x + r) + 1);
        const int y0 = std::max(bt, int(std::floor(c.y - r))),
                  y1 = std::min(bt + bh, int(c.y + r) + 1);
        reached.add(x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r + 1e-9) {
                    covered[std::size_t(y - bt) * std::size_t(bw) + std::size_t(x - bl)] = 1;
                }
            }
        }
    }

    // Strokes the path with the pen's width, ends (butt, round, square) and joins (miter up to
    // the miter length, round, bevel, none). A device coordinate names a pixel's centre: a
    // one-pixel line on row 100 covers that row only.
    void stroke() {
        const double half = m_penWidth / 2.0;
        // All pieces of the stroke are merged in this mask before anything is drawn. Segments,
        // ends and joins overlap, and drawing them one by one would apply the raster operation
        // twice there; an inverting one would undo itself.
        std::vector<std::uint8_t> covered;
        int bl = m_clip.l, bt = m_clip.t, bw = m_clip.r - m_clip.l, bh = m_clip.b - m_clip.t;
        if (bw <= 0 || bh <= 0) {
            return;
        }
        covered.assign(std::size_t(bw) * std::size_t(bh), 0);
        Reached reached;
        auto unit = [](Point a, Point b) {
            double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
            return len > 0 ? Point{dx / len, dy / len} : Point{0, 0};
        };
        for (const auto& sp : m_path) {
            if (sp.size() < 2) {
                continue; // a cursor move alone strokes nothing
            }
            // Points repeated in a row add nothing.
            std::vector<Point> pts;
            for (const Point& q : sp) {
                // A repeated point would give a segment without direction, which has no width and
                // would spoil the joins beside it.
                if (pts.empty() || q.x != pts.back().x || q.y != pts.back().y) {
                    pts.push_back(q);
                }
            }
            // A line that goes nowhere leaves a dot with round ends and nothing with the other two
            // styles.
            if (pts.size() == 1 && sp.size() > 1) {
                if (m_cap == 1) {
                    coverDisc(pts[0], half, bl, bt, bw, bh, covered, reached);
                }
                continue;
            }
            const bool closed =
                pts.size() > 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                Point a = pts[i], b = pts[i + 1];
                const Point d = unit(a, b);
                // The direction turned by a right angle and scaled to half the pen width; adding
                // and subtracting it gives the long sides of the segment.
                const Point n{-d.y * half, d.x * half};
                if (m_cap == 2 && !closed) { // square ends reach half the width beyond
                    if (i == 0) {
                        a = {a.x - d.x * half, a.y - d.y * half};
                    }
                    // Not an else branch: when the line is a single segment, both of its ends must
                    // be extended.
                    if (i + 2 == pts.size()) {
                        b = {b.x + d.x * half, b.y + d.y * half};
                    }
                }
                coverConvex({{a.x + n.x, a.y + n.y},
                             {b.x + n.x, b.y + n.y},
                             {b.x - n.x, b.y - n.y},
                             {a.x - n.x, a.y - n.y}},
                            bl, bt, bw, bh, covered, reached);
            }
            if (!closed && m_cap == 1) {
                coverDisc(pts.front(), half, bl, bt, bw, bh, covered, reached);
                coverDisc(pts.back(), half, bl, bt, bw, bh, covered, reached);
            }
            // Joins at the inner points, and where a closed figure meets its start.
            const std::size_t n = pts.size();
            // In a closed figure the last point repeats the first, so the loop stops before it and
            // handles that corner at index 0, with pts[n - 2] as the point before.
            for (std::size_t i = closed ? 0 : 1; i + 1 < n; ++i) {
                const Point prev = i == 0 ? pts[n - 2] : pts[i - 1];
                const Point p = pts[i], next = pts[i + 1];
                if (m_join == 1) {
                    coverDisc(p, half, bl, bt, bw, bh, covered, reached);
                    continue;
                }
                if (m_join == 3) {
                    continue;
                }
                const Point d1 = unit(prev, p), d2 = unit(p, next);
                const double turn = d1.x * d2.y - d1.y * d2.x;
                // This also catches the exact reversal, where 1 + cosine would be zero and the
                // divisions below would fail.
                if (std::fabs(turn) < 1e-12) {
                    continue; // straight on, or straight back
                }
                // Picks the outer side of the bend, where the two segments leave a wedge open. On
                // the inner side they overlap already.
                const double side = turn > 0 ? -1 : 1;
                const Point o1{p.x - side * d1.y * half, p.y + side * d1.x * half};
                const Point o2{p.x - side * d2.y * half, p.y + side * d2.x * half};
                const double cosine = d1.x * d2.x + d1.y * d2.y;
                const double ratio = std::sqrt(2.0 / (1.0 + cosine)); // miter length / width
                // For a right angle the cosine is 0 and the ratio about 1.41, well within the
                // default limit of 10. Going right and then down at p, o1 is half above p, o2 is
                // half to its right, and the tip is half right and half up. Sharper bends beyond
                // the limit fall back to the bevel.
                if (m_join == 0 && ratio <= m_miterLimit) {
                    const double k = half / (1.0 + cosine);
                    const Point tip{p.x + side * (-d1.y - d2.y) * k,
                                    p.y + side * (d1.x + d2.x) * k};
                    coverConvex({p, o1, tip, o2}, bl, bt, bw, bh, covered, reached);
                } else {
                    coverConvex({p, o1, o2}, bl, bt, bw, bh, covered, reached);
                }
            }
        }
        // Reached was clipped to the mask's box when it was filled, so the row index stays inside
        // the mask.
        for (int y = reached.y0; y < reached.y1; ++y) {
            const std::uint8_t* row = covered.data() + std::size_t(y - bt) * std::size_t(bw);
            for (int x = reached.x0; x < reached.x1; ++x) {
                if (row[x - bl]) {
                    put(x, y, std::uint8_t(m_pen.grey), 0);
                }
            }
        }
    }

    // Defining an id again replaces the old pattern, including its rows.
    void beginPattern(const TokenOp& op) {
        Pattern p;
        p.width = int(op.number(0x6C));
        p.height = int(op.number(0x6B));
        p.dw = int(op.number(0x67, 0));
        p.dh = int(op.number(0x67, 1));
        p.depth = int(op.number(0x62));
        p.direct = op.number(0x64) == 0;
        // The operator that brings the rows does not look up an id of its own, so the id is
        // remembered here.
        m_definingPattern = int(op.number(0x69));
        m_patterns[m_definingPattern] = p;
    }

    void beginImage(const TokenOp& op) {
        m_image = Image{};
        m_image.open = true;
        m_image.sw = int(op.number(0x6C));
        m_image.sh = int(op.number(0x6B));
        m_image.dw = int(op.number(0x67, 0));
        m_image.dh = int(op.number(0x67, 1));
        // The image is placed where the cursor is now; moving the cursor while rows arrive has no
        // effect on it.
        m_image.x = int(m_cursor.x);
        m_image.y = int(m_cursor.y);
        m_image.oneBit = op.number(0x62) == 0 && op.number(0x64) == 1;
        // One-bit rows are padded to 4 bytes: 33 pixels give (33 + 31) / 32 * 4 = 8 bytes. Other
        // rows have m_components bytes per pixel.
        m_image.seed.assign(m_image.oneBit ? (std::size_t(m_image.sw) + 31) / 32 * 4
                                           : std::size_t(m_image.sw) * std::size_t(m_components),
                            0);
    }

    void readImage(const TokenOp& op) {
        if (!m_image.open) {
            m_page.error = "image rows outside an image";
            return;
        }
        int rows = int(op.number(0x63));
        int mode = int(op.number(0x65));
        // The position runs on through all rows of the block, since a row's packed length is known
        // only after unpacking it.
        std::size_t at = 0, rowBytes = m_image.seed.size();
        for (int r = 0; r < rows; ++r) {
            std::vector<std::uint8_t> row;
            bool ok = mode == 3 ? applyDeltaRow(op.data, at, m_image.seed)
                                : unpackBitsRow(op.data, at, rowBytes, row);
            if (!ok) {
                m_page.error = "bad image row";
                return;
            }
            // Delta rows change the seed in place, so a copy is stored; the seed itself is needed
            // for the next row, also in a later block.
            m_image.rows.push_back(mode == 3 ? m_image.seed : row);
        }
        // Bytes left over are reported, but the rows already unpacked are kept.
        if (at != op.data.size()) {
            m_page.error = "image block longer than its rows";
        }
    }

    void endImage() {
        Image& im = m_image;
        im.open = false;
        if (im.sw <= 0 || im.sh <= 0 || im.dw <= 0 || im.dh <= 0) {
            return;
        }
        for (int y = 0; y < im.dh; ++y) {
            // Picks the nearest earlier source row, so rows are repeated or skipped: with sh 2 and
            // dh 4, page rows 0 to 3 use source rows 0, 0, 1, 1. If rows are missing, drawing
            // stops and the rest of the area is untouched.
            int sy = y * im.sh / im.dh;
            if (sy >= int(im.rows.size())) {
                break;
            }
            const auto& row = im.rows[std::size_t(sy)];
            for (int x = 0; x < im.dw; ++x) {
                int sx = x * im.sw / im.dw;
                std::uint8_t g =
                    im.oneBit           ? ((row[std::size_t(sx) / 8] >> (7 - sx % 8)) & 1 ? 0 : 255)
                    : m_components == 3 ? std::uint8_t(greyOfRgb(row[std::size_t(sx) * 3],
                                                                 row[std::size_t(sx) * 3 + 1],
                                                                 row[std::size_t(sx) * 3 + 2]))
                                        : row[std::size_t(sx)];
                // With source transparency on, white image pixels leave the page as it is.
                if (m_sourceTx && g == 255) {
                    continue;
                }
                // Without a brush the pattern operand is 0, so the default operation, pattern OR
                // source, gives the image's own grey.
                std::uint8_t pat = 0;
                if (m_brush.kind != Source::None) {
                    brushAt(im.x + x, im.y + y, pat);
                }
                put(im.x + x, im.y + y, pat, g);
            }
        }
    }

    // Its error text holds the latest problem, as a later one overwrites it.
    GreyPage m_page;
    int m_components;
    Box m_clip;
    Point m_cursor{0, 0};
    std::vector<Subpath> m_path;
    Source m_brush, m_pen;
    double m_penWidth{1};
    // Until the page says otherwise, ends and joins are round.
    int m_cap{1};
    int m_join{1};
    double m_miterLimit{10};
    int m_rop{252};
    int m_paintTx{0}, m_sourceTx{0};
    bool m_evenOdd{false};
    bool m_clipEvenOdd{false};
    std::vector<std::uint8_t> m_clipMask; // empty: the clip box alone
    std::map<int, Pattern> m_patterns;
    int m_definingPattern{0};
    Image m_image;
};

} // namespace

// A length byte read as signed starts each piece: 0 or more means that many plus one literal
// bytes, below zero a repeated byte, and -128 is skipped. For example 02 0A 0B 0C FE FF gives 0A
// 0B 0C and then 1 + 2 = 3 times FF. On success, at is left at the next row.
bool unpackBitsRow(const std::vector<std::uint8_t>& in, std::size_t& at, std::size_t rowBytes,
                   std::vector<std::uint8_t>& row) {
    row.clear();
    while (row.size() < rowBytes) {
        if (at >= in.size()) {
            return false;
        }
        int n = std::int8_t(in[at++]);
        if (n >= 0) {
            if (at + std::size_t(n) + 1 > in.size()) {
                return false;
            }
            row.insert(row.end(), in.begin() + std::ptrdiff_t(at),
                       in.begin() + std::ptrdiff_t(at + std::size_t(n) + 1));
            at += std::size_t(n) + 1;
        } else if (n != -128) {
            if (at >= in.size()) {
                return false;
            }
            row.insert(row.end(), std::size_t(1 - n), in[at++]);
        }
    }
    // A piece that runs past the end of the row makes it too long, and that counts as a failure.
    return row.size() == rowBytes;
}

// Reads a two-byte length, low byte first, and then commands that overwrite parts of the seed;
// bytes not named keep the value from the row above. A length of 0 repeats that row unchanged.
// After a failure the seed may be partly changed.
bool applyDeltaRow(const std::vector<std::uint8_t>& in, std::size_t& at,
                   std::vector<std::uint8_t>& seed) {
    if (at + 2 > in.size()) {
        return false;
    }
    std::size_t count = in[at] | in[at + 1] << 8;
    at += 2;
    std::size_t end = at + count, pos = 0;
    if (end > in.size()) {
        return false;
    }
    while (at < end) {
        int cmd = in[at++];
        // The top three bits hold the number of new bytes less one, the low five the distance to
        // skip. 0x43 means skip 3 bytes and replace 3.
        std::size_t n = std::size_t(cmd >> 5) + 1, offset = std::size_t(cmd & 31);
        // A distance of 31 goes on in further bytes, up to the first that is not 255. The bytes
        // 255 and 4 after it make 31 + 255 + 4 = 290.
        if (offset == 31) {
            int more;
            do {
                if (at >= end) {
                    return false;
                }
                more = in[at++];
                offset += std::size_t(more);
            } while (more == 255);
        }
        // The distance counts from the end of the previous replacement, not from the start of the
        // row.
        pos += offset;
        // Stops a command from reading into the next row's data or writing beyond the seed.
        if (at + n > end || pos + n > seed.size()) {
            return false;
        }
        std::copy(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n),
                  seed.begin() + std::ptrdiff_t(pos));
        at += n;
        pos += n;
    }
    return true;
}

// Starts a new Renderer at each call, so state and patterns come from this page's own operators
// alone.
GreyPage renderPage(const std::vector<TokenOp>& ops, int page, int width, int height,
                    int components) {
    Renderer r(width, height, components);
    for (const TokenOp& op : ops) {
        if (op.page == page) {
            r.run(op);
        }
    }
    return r.take();
}

} // namespace orvia::jobdump
