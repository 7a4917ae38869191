// Regions made from outlines, as CreatePolygonRgn and a selected clip path make them: ordinary
// shapes keep the toolkit's own pixels, and outlines far taller or wider than any page still
// hold the pixels on the page (a metafile's clip path may run that far).
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <QPolygon>
#include <QRegion>
#include <climits>
#include <string>
#include <vector>

namespace clip_path_cases {

constexpr int kSide = 64;

struct Outline {
    std::string name;
    std::vector<POINT> points;
    int fillMode;
    std::vector<POINT> inside, outside;
    bool ordinary; // small enough that the toolkit's own conversion is the reference
};

// A five-pointed star drawn in one stroke around the page's centre, `scale` times 30 pixels
// from the centre to each point: its middle is inside under WINDING only.
std::vector<POINT> star(int scale) {
    const POINT unit[] = {{0, -30}, {18, 24}, {-29, -9}, {29, -9}, {-18, 24}};
    std::vector<POINT> out;
    for (POINT p : unit) {
        out.push_back({32 + p.x * scale, 32 + p.y * scale});
    }
    return out;
}

std::vector<Outline> outlines() {
    return {
        {"triangle on the page",
         {{2, 2}, {60, 2}, {2, 60}},
         ALTERNATE,
         {{4, 4}, {20, 20}},
         {{50, 50}, {62, 62}},
         true},
        {"star, alternate", star(1), ALTERNATE, {{32, 8}}, {{32, 32}, {5, 5}}, true},
        {"star, winding", star(1), WINDING, {{32, 8}, {32, 32}}, {{5, 5}}, true},
        // The page lies deep in the star's middle.
        {"star far taller than the page, alternate",
         star(100000),
         ALTERNATE,
         {},
         {{0, 0}, {63, 63}, {32, 32}},
         false},
        {"star far taller than the page, winding",
         star(100000),
         WINDING,
         {{0, 0}, {63, 63}, {32, 32}},
         {},
         false},
        // Half a million rows tall, about 32 pixels wide where it crosses the page.
        {"thin wedge far taller than the page",
         {{32, -200000}, {72, 300000}, {-8, 300000}},
         ALTERNATE,
         {{32, 10}, {40, 10}},
         {{5, 10}, {60, 10}},
         false},
        {"triangle as wide as the integers",
         {{INT_MIN, 0}, {INT_MAX, 0}, {32, 40}},
         ALTERNATE,
         {{32, 10}, {0, 1}, {63, 1}},
         {{32, 41}, {10, 60}},
         false},
    };
}

struct Page {
    HDC dc{};
    HBITMAP bmp{};
    Page() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, kSide, kSide);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
    }
    ~Page() {
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};

QRegion toolkitRegion(const Outline& o) {
    QPolygon polygon;
    for (POINT p : o.points) {
        polygon << QPoint(p.x, p.y);
    }
    return QRegion(polygon, o.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

TEST(Outlines, PolygonRegionsHoldThePixelsInside) {
    for (const Outline& o : outlines()) {
        SCOPED_TRACE(o.name);
        HRGN region = CreatePolygonRgn(o.points.data(), int(o.points.size()), o.fillMode);
        ASSERT_NE(region, nullptr);
        for (POINT p : o.inside) {
            EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
        }
        for (POINT p : o.outside) {
            EXPECT_FALSE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
        }
        if (o.ordinary) {
            const QRegion reference = toolkitRegion(o);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    ASSERT_EQ(bool(PtInRegion(region, x, y)), reference.contains(QPoint(x, y)))
                        << x << "," << y;
                }
            }
        }
        DeleteObject(region);
    }
}

TEST(Outlines, ClipPathsLetDrawingOnlyInside) {
    Page m;
    for (const Outline& o : outlines()) {
        SCOPED_TRACE(o.name);
        PatBlt(m.dc, 0, 0, kSide, kSide, WHITENESS);
        SetPolyFillMode(m.dc, o.fillMode);
        ASSERT_TRUE(BeginPath(m.dc));
        ASSERT_TRUE(Polygon(m.dc, o.points.data(), int(o.points.size())));
        ASSERT_TRUE(EndPath(m.dc));
        ASSERT_TRUE(SelectClipPath(m.dc, RGN_COPY));
        PatBlt(m.dc, 0, 0, kSide, kSide, BLACKNESS);
        SelectClipRgn(m.dc, nullptr);
        for (POINT p : o.inside) {
            EXPECT_EQ(GetPixel(m.dc, p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
        }
        for (POINT p : o.outside) {
            EXPECT_EQ(GetPixel(m.dc, p.x, p.y), RGB(255, 255, 255)) << p.x << "," << p.y;
        }
        if (o.ordinary) {
            const QRegion reference = toolkitRegion(o);
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    ASSERT_EQ(GetPixel(m.dc, x, y) == RGB(0, 0, 0),
                              reference.contains(QPoint(x, y)))
                        << x << "," << y;
                }
            }
        }
    }
}

} // namespace clip_path_cases
