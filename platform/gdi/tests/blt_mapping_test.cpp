// BitBlt between DCs whose mappings give the same logical rectangle different device sizes: the
// copy is the stretch of the source's device rectangle onto the destination's, as StretchBlt with
// the same extents on both sides draws it; a turned source has no rectangle and fails.
#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/dib_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using gditest::DibCanvas;

constexpr int kSrcW = 16, kSrcH = 12, kDestW = 64, kDestH = 64;

// A colour of its own for every source pixel, so a pixel copied from the wrong place shows.
COLORREF sourceColour(int x, int y) {
    return RGB(x * 15, y * 20, 100 + x + y);
}

void paintSource(DibCanvas& c) {
    for (int y = 0; y < kSrcH; ++y) {
        for (int x = 0; x < kSrcW; ++x) {
            SetPixel(c.dc, x, y, sourceColour(x, y));
        }
    }
}

using Mapping = std::function<void(HDC)>;

void unmapped(HDC) {}

// Logical (wx, wy) maps to device (vx, vy), the logical origin to device (ox, oy).
void mapScaled(HDC dc, int vx, int vy, int ox = 0, int oy = 0, int wx = 1, int wy = 1) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, wx, wy, nullptr);
    SetViewportExtEx(dc, vx, vy, nullptr);
    SetViewportOrgEx(dc, ox, oy, nullptr);
}

void mapWorld(HDC dc, XFORM x) {
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &x);
}

TEST(BitBltMapping, CopiesAsStretchBltWithTheSameExtentsOnBothSides) {
    struct Case {
        const char* name;
        Mapping dest, src;
        int x, y, w, h, xs, ys;
    } cases[] = {
        {"same mapping", unmapped, unmapped, 5, 7, 12, 9, 2, 1},
        {"destination enlarged", [](HDC d) { mapScaled(d, 3, 2); }, unmapped, 2, 3, 12, 9, 1, 2},
        {"destination reduced", [](HDC d) { mapScaled(d, 1, 1, 0, 0, 2, 3); }, unmapped, 4, 6, 16,
         12, 0, 0},
        {"source enlarged", unmapped, [](HDC s) { mapScaled(s, 2, 2); }, 3, 3, 8, 6, 0, 0},
        {"extents running back", unmapped, unmapped, 30, 30, -12, -9, 14, 10},
        {"destination mapping running up", [](HDC d) { mapScaled(d, 2, -2, 0, 60); }, unmapped, 1,
         2, 12, 9, 0, 0},
        {"destination turned a quarter",
         [](HDC d) {
             mapWorld(d, {0, 1, -1, 0, 40, 0});
         },
         unmapped, 2, 3, 12, 9, 1, 1},
        {"destination turned and halved",
         [](HDC d) {
             mapWorld(d, {0, 0.5f, -0.5f, 0, 40, 4});
         },
         unmapped, 2, 3, 16, 12, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas src(kSrcW, kSrcH), bit(kDestW, kDestH), stretch(kDestW, kDestH);
        paintSource(src);
        c.src(src.dc);
        c.dest(bit.dc);
        c.dest(stretch.dc);
        ASSERT_TRUE(BitBlt(bit.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
        ASSERT_TRUE(
            StretchBlt(stretch.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, c.w, c.h, SRCCOPY));
        int drawn = 0, differing = 0;
        for (int y = 0; y < kDestH; ++y) {
            for (int x = 0; x < kDestW; ++x) {
                drawn += bit.at(x, y) != 0xFFFFFF;
                differing += bit.at(x, y) != stretch.at(x, y);
            }
        }
        EXPECT_GT(drawn, 20);
        EXPECT_EQ(differing, 0);
    }
}

TEST(BitBltMapping, AScaledDestinationGetsTheSourceStretchedToItsDeviceRectangle) {
    // Three device pixels across and two down for each logical one: the 12 x 9 source pixels
    // fill 36 x 18 device pixels from (6, 6), each source pixel a 3 x 2 block.
    DibCanvas src(kSrcW, kSrcH), dest(kDestW, kDestH);
    paintSource(src);
    mapScaled(dest.dc, 3, 2);
    ASSERT_TRUE(BitBlt(dest.dc, 2, 3, 12, 9, src.dc, 1, 2, SRCCOPY));
    for (int y = 0; y < kDestH; ++y) {
        for (int x = 0; x < kDestW; ++x) {
            const bool inside = x >= 6 && x < 42 && y >= 6 && y < 24;
            const COLORREF want =
                inside ? sourceColour(1 + (x - 6) / 3, 2 + (y - 6) / 2) : COLORREF(0xFFFFFF);
            ASSERT_EQ(dest.at(x, y), want) << x << "," << y;
        }
    }
}

TEST(BitBltMapping, ASameSizedCopyMovesEveryPixelOneForOne) {
    DibCanvas src(kSrcW, kSrcH), dest(kDestW, kDestH);
    paintSource(src);
    ASSERT_TRUE(BitBlt(dest.dc, 20, 30, 10, 8, src.dc, 3, 2, SRCCOPY));
    for (int y = 0; y < kDestH; ++y) {
        for (int x = 0; x < kDestW; ++x) {
            const bool inside = x >= 20 && x < 30 && y >= 30 && y < 38;
            ASSERT_EQ(dest.at(x, y), inside ? sourceColour(x - 17, y - 28) : COLORREF(0xFFFFFF))
                << x << "," << y;
        }
    }
}

TEST(BitBltMapping, ATurnedOrShearedSourceFailsAndDrawsNothing) {
    const XFORM turns[] = {{0, 1, -1, 0, 16, 0}, {1, 0.5f, 0, 1, 0, 0}};
    for (const XFORM& t : turns) {
        DibCanvas src(kSrcW, kSrcH), dest(kDestW, kDestH);
        paintSource(src);
        mapWorld(src.dc, t);
        EXPECT_FALSE(BitBlt(dest.dc, 0, 0, 8, 8, src.dc, 0, 0, SRCCOPY));
        for (int y = 0; y < kDestH; ++y) {
            for (int x = 0; x < kDestW; ++x) {
                ASSERT_EQ(dest.at(x, y), COLORREF(0xFFFFFF));
            }
        }
        // An operation without a source never reads it, so the source's mapping is no matter.
        EXPECT_TRUE(BitBlt(dest.dc, 0, 0, 8, 8, src.dc, 0, 0, BLACKNESS));
        EXPECT_EQ(dest.at(4, 4), COLORREF(0));
    }
}

} // namespace
