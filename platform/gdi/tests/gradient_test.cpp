// TransparentBlt and GradientFill on memory DCs: the pixels the driver engine gives for the same
// call on a bitmap of its own, put through the DC's mapping and clip.
#include "platform/ddi/engine.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace gradient_cases {

constexpr int kW = 64, kH = 48;
// The three channels all differ, so a mix-up of red and blue between COLORREF and the engine's
// pixels shows as a wrong colour.
constexpr COLORREF kBack = RGB(10, 20, 200);

struct Canvas {
    HDC dc{};
    HBITMAP bmp{};
    // The bitmap is created without initial bits, so the whole of it is painted before a test
    // looks at any pixel.
    Canvas(int w, int h, COLORREF fill) {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateBitmap(w, h, 1, 32, nullptr);
        SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // The DC goes first: a bitmap can't be deleted while it is still selected into a DC.
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};

// An engine bitmap of 32-bit pixels filled with one colour, for the oracle.
struct EngBitmap {
    // Must stay declared before so: members are initialised in declaration order, and locking the
    // surface needs the handle.
    HSURF h;
    SURFOBJ* so;
    EngBitmap(int w, int h0, COLORREF fill)
        : h(reinterpret_cast<HSURF>(EngCreateBitmap({w, h0}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr))),
          so(EngLockSurface(h)) {
        for (int y = 0; y < h0; ++y) {
            for (int x = 0; x < w; ++x) {
                // Pixels are 0x00RRGGBB while a COLORREF keeps red in its low byte. RGB(10, 20,
                // 200) is therefore stored as 0x000A14C8; colour() reverses this.
                at(x, y) =
                    ULONG(GetRValue(fill)) << 16 | ULONG(GetGValue(fill)) << 8 | GetBValue(fill);
            }
        }
    }
    ~EngBitmap() {
        EngUnlockSurface(so);
        EngDeleteSurface(h);
    }
    ULONG& at(int x, int y) {
        // lDelta counts bytes, so the row is found on a BYTE pointer and only then indexed in
        // 32-bit pixels. The coordinates are not checked; callers must stay inside the bitmap.
        return reinterpret_cast<ULONG*>(static_cast<BYTE*>(so->pvScan0) +
                                        std::ptrdiff_t(y) * so->lDelta)[x];
    }
    COLORREF colour(int x, int y) {
        ULONG v = at(x, y);
        return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    }
};

TRIVERTEX vertex(LONG x, LONG y, COLORREF c) {
    // COLOR16 channels are 16 bits wide, so each 8-bit value moves into the high byte: 255 becomes
    // 0xFF00. Alpha stays 0.
    return {
        x, y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8),
        0};
}

struct GradientCase {
    const char* name;
    ULONG mode;
    std::vector<TRIVERTEX> vertices;
    // Vertex indexes laid end to end, two for a rectangle or three for a triangle. That matches
    // the layout of GRADIENT_RECT and GRADIENT_TRIANGLE, so one vector serves every mode.
    std::vector<ULONG> mesh;
    // True where the call must succeed and yet leave each pixel as it was.
    bool drawsNothing;
};

TEST(GradientFill, PixelsAreTheEnginesUnderTheDcsMappingAndClip) {
    const std::vector<GradientCase> cases = {
        {"rectangles left to right",
         GRADIENT_FILL_RECT_H,
         {vertex(2, 3, RGB(255, 0, 0)), vertex(42, 30, RGB(0, 0, 255)),
          vertex(30, 20, RGB(0, 255, 0)), vertex(60, 44, RGB(255, 255, 255))},
         {0, 1, 2, 3},
         false},
        {"rectangles top to bottom",
         GRADIENT_FILL_RECT_V,
         {vertex(5, 1, RGB(0, 0, 0)), vertex(50, 40, RGB(255, 255, 0))},
         {0, 1},
         false},
        {"rectangle given lower-right first",
         GRADIENT_FILL_RECT_H,
         {vertex(50, 40, RGB(0, 0, 0)), vertex(5, 1, RGB(255, 128, 0))},
         {0, 1},
         false},
        {"triangles",
         GRADIENT_FILL_TRIANGLE,
         {vertex(1, 1, RGB(255, 0, 0)), vertex(60, 4, RGB(0, 255, 0)),
          vertex(20, 45, RGB(0, 0, 255)), vertex(62, 46, RGB(255, 255, 255))},
         {0, 1, 2, 1, 2, 3},
         false},
        {"collinear triangle",
         GRADIENT_FILL_TRIANGLE,
         {vertex(0, 0, RGB(255, 0, 0)), vertex(30, 20, RGB(0, 255, 0)),
          vertex(60, 40, RGB(0, 0, 255))},
         {0, 1, 2},
         true},
    };
    // A vertex at logical (2, 3) lands on device pixel (5, 1).
    const POINT origin{3, -2};     // logical -> device offset
    const RECT clip{8, 6, 56, 40}; // device pixels
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(kW, kH, kBack);
        SetViewportOrgEx(canvas.dc, origin.x, origin.y, nullptr);
        // IntersectClipRect takes logical coordinates, so the offset is taken off first: device 8,
        // 6, 56, 40 is passed as 5, 8, 53, 42.
        IntersectClipRect(canvas.dc, clip.left - origin.x, clip.top - origin.y,
                          clip.right - origin.x, clip.bottom - origin.y);
        // Turns the index count into the number of shapes the API expects: the triangle case has 6
        // indexes, which make 2 triangles.
        const ULONG per = c.mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
        ASSERT_TRUE(GradientFill(canvas.dc, c.vertices.data(), ULONG(c.vertices.size()),
                                 c.mesh.data(), ULONG(c.mesh.size() / per), c.mode));

        EngBitmap oracle(kW, kH, kBack);
        std::vector<TRIVERTEX> device = c.vertices;
        // The engine knows nothing of the DC's viewport origin, so its vertices are shifted into
        // device space by hand.
        for (auto& v : device) {
            v.x += origin.x;
            v.y += origin.y;
        }
        std::vector<ULONG> mesh = c.mesh;
        // The engine may paint the whole bitmap; the clip is applied later, when the expected
        // colour of each pixel is chosen.
        RECTL bounds{0, 0, kW, kH};
        ASSERT_TRUE(EngGradientFill(oracle.so, nullptr, nullptr, device.data(),
                                    ULONG(device.size()), mesh.data(), ULONG(mesh.size() / per),
                                    &bounds, nullptr, c.mode));
        int differ = 0, changed = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const bool inside =
                    x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                COLORREF want = inside ? oracle.colour(x, y) : kBack;
                // GetPixel also works in logical coordinates, so device pixel (8, 6) is read as
                // (5, 8).
                COLORREF got = GetPixel(canvas.dc, x - origin.x, y - origin.y);
                differ += got != want;
                changed += got != kBack;
            }
        }
        EXPECT_EQ(differ, 0);
        if (c.drawsNothing) {
            EXPECT_EQ(changed, 0);
        } else {
            // Without this, the comparison would also pass if both the DC and the engine had drawn
            // nothing.
            EXPECT_GT(changed, 200);
        }
    }
}

TEST(GradientFill, EndsOfARectangleHaveTheCornersColours) {
    Canvas canvas(kW, kH, kBack);
    TRIVERTEX v[] = {vertex(0, 0, RGB(255, 0, 0)), vertex(40, 10, RGB(0, 0, 255))};
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(canvas.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 5), RGB(255, 0, 0));
    COLORREF last = GetPixel(canvas.dc, 39, 5);
    // The last column is 39/40 of the way across, so it comes near pure blue without reaching it:
    // red is about 255 / 40 = 6 and blue about 249.
    EXPECT_LE(GetRValue(last), 8);
    EXPECT_GE(GetBValue(last), 247);
    EXPECT_EQ(GetPixel(canvas.dc, 40, 5), kBack); // the right edge is left out
    EXPECT_EQ(GetPixel(canvas.dc, 5, 10), kBack); // and the bottom one
}

TEST(GradientFill, BadArgumentsFailAndDrawNothing) {
    Canvas canvas(kW, kH, kBack);
    TRIVERTEX v[] = {vertex(0, 0, RGB(255, 0, 0)), vertex(40, 10, RGB(0, 0, 255))};
    // Index 2 is one past the end of the two vertices.
    GRADIENT_RECT outside{0, 2};
    GRADIENT_RECT good{0, 1};
    EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &outside, 1, GRADIENT_FILL_RECT_H));
    // The defined modes are 0, 1 and 2, so 3 is the first value that names none.
    EXPECT_FALSE(GradientFill(canvas.dc, v, 2, &good, 1, 3));
    EXPECT_FALSE(GradientFill(canvas.dc, nullptr, 2, &good, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(nullptr, v, 2, &good, 1, GRADIENT_FILL_RECT_H));
    // This corner would be red if one of the calls had filled its rectangle before failing.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kBack);
}

// A 4 x 3 source with the key colour in places.
constexpr COLORREF kKey = RGB(255, 0, 255);
// Indexed by row, then column. RGB(254, 0, 255) is one step away from the key and must still be
// copied, since only an exact match is transparent.
const COLORREF kSource[3][4] = {
    {RGB(255, 0, 0), kKey, RGB(0, 255, 0), RGB(0, 0, 0)},
    {kKey, kKey, RGB(255, 255, 255), RGB(0, 0, 255)},
    {RGB(1, 2, 3), RGB(254, 0, 255), kKey, RGB(128, 128, 128)},
};

struct TransparentCase {
    const char* name;
    int x, y, w, h;
};

TEST(TransparentBlt, KeyColouredPixelsLeaveTheDestinationAndOthersAreCopied) {
    Canvas src(4, 3, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            SetPixel(src.dc, x, y, kSource[y][x]);
        }
    }
    const TransparentCase cases[] = {
        {"own size", 5, 6, 4, 3},
        {"twice the size", 10, 4, 8, 6},
        {"three times wide", 1, 30, 12, 3},
        {"shrunk", 40, 40, 2, 2},
        {"partly off the bitmap", 58, 44, 8, 6},
        {"starting above and left of the bitmap", -6, -5, 16, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh destination for each case, so nothing painted by an earlier one can hide a
        // missing pixel.
        Canvas dst(kW, kH, kBack);
        ASSERT_TRUE(TransparentBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, 0, 0, 4, 3, kKey));
        // The engine's result for the same transfer.
        EngBitmap from(4, 3, 0), oracle(kW, kH, kBack);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                COLORREF s = kSource[y][x];
                from.at(x, y) = ULONG(GetRValue(s)) << 16 | ULONG(GetGValue(s)) << 8 | GetBValue(s);
            }
        }
        RECTL d{c.x, c.y, c.x + c.w, c.y + c.h}, s{0, 0, 4, 3};
        // The oracle's own clip keeps the transfer inside its bitmap.
        d.right = std::min<LONG>(d.right, kW);
        d.bottom = std::min<LONG>(d.bottom, kH);
        // Trimming the rectangle while keeping the 4 x 3 source would change the scale, so a
        // trimmed one can't be used directly. The case at (58, 44) shrinks from 8 x 6 to 6 x 4 and
        // takes the other branch; the one at (-6, -5) ends inside the bitmap, keeps its size and
        // stays here.
        if (d.right - d.left == c.w && d.bottom - d.top == c.h) {
            // The engine takes the key as a pixel value. Magenta has equal red and blue, so
            // 0xFF00FF is the same number in both channel orders.
            ASSERT_TRUE(
                EngTransparentBlt(oracle.so, from.so, nullptr, nullptr, &d, &s, 0xFF00FF, 0));
        } else {
            // The whole transfer on a bitmap large enough, then the visible part.
            EngBitmap big(kW + 16, kH + 16, kBack);
            RECTL full{c.x, c.y, c.x + c.w, c.y + c.h};
            ASSERT_TRUE(
                EngTransparentBlt(big.so, from.so, nullptr, nullptr, &full, &s, 0xFF00FF, 0));
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    // Both bitmaps share the same origin, so coordinates carry over unchanged.
                    oracle.at(x, y) = big.at(x, y);
                }
            }
        }
        int differ = 0, keyed = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                COLORREF got = GetPixel(dst.dc, x, y);
                differ += got != oracle.colour(x, y);
                // Counted apart from the comparison, which would not notice if the DC and the
                // engine both copied the key colour.
                keyed += got == kKey;
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(keyed, 0);
    }
    // Independent of the engine: at twice the size every source pixel covers 2 x 2.
    Canvas dst(kW, kH, kBack);
    ASSERT_TRUE(TransparentBlt(dst.dc, 10, 4, 8, 6, src.dc, 0, 0, 4, 3, kKey));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            COLORREF s = kSource[y / 2][x / 2];
            // Halving the offset gives the source pixel: destination (12, 4) has offset (2, 0) and
            // reads source column 1 of row 0, which is the key, so the background must remain.
            EXPECT_EQ(GetPixel(dst.dc, 10 + x, 4 + y), s == kKey ? kBack : s) << x << "," << y;
        }
    }
}

TEST(TransparentBlt, ADestinationFarLargerThanTheBitmapDrawsWhatFallsOnIt) {
    // Two source pixels, the right one keyed, stretched over two million pixels each way so
    // that the line between them falls on column 32.
    Canvas src(2, 1, RGB(200, 0, 0));
    SetPixel(src.dc, 1, 0, kKey);
    Canvas dst(kW, kH, kBack);
    constexpr int kFar = 1000000;
    // The width is 2,000,064, so each source pixel covers 1,000,032 columns. Starting from
    // -1,000,000, the first one ends at column 32. The height reaches from far above the bitmap to
    // far below it, so every row is covered.
    ASSERT_TRUE(TransparentBlt(dst.dc, -kFar, -kFar, 2 * (kFar + 32), 2 * kFar + kH, src.dc, 0, 0,
                               2, 1, kKey));
    // The first, middle and last rows stand for all of them, as the source is a single row high.
    for (int y : {0, kH / 2, kH - 1}) {
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(GetPixel(dst.dc, x, y), x < 32 ? RGB(200, 0, 0) : kBack) << x << "," << y;
        }
    }
}

TEST(TransparentBlt, HonoursTheClipAndRefusesEmptyOrMirroredSizes) {
    Canvas src(4, 3, RGB(0, 0, 0));
    Canvas dst(kW, kH, kBack);
    // The clip ends before column 6 and so cuts the target, columns 4 to 7, in half: column 5 is
    // painted and column 6 keeps the background.
    IntersectClipRect(dst.dc, 0, 0, 6, 48);
    ASSERT_TRUE(TransparentBlt(dst.dc, 4, 4, 4, 3, src.dc, 0, 0, 4, 3, kKey));
    EXPECT_EQ(GetPixel(dst.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 6, 5), kBack);
    // Each of these calls repeats the successful one above with a single argument changed, so the
    // failure can only come from that argument.
    EXPECT_FALSE(TransparentBlt(dst.dc, 4, 4, -4, 3, src.dc, 0, 0, 4, 3, kKey));
    EXPECT_FALSE(TransparentBlt(dst.dc, 4, 4, 4, 3, src.dc, 0, 0, 0, 3, kKey));
    EXPECT_FALSE(TransparentBlt(dst.dc, 4, 4, 4, 3, nullptr, 0, 0, 4, 3, kKey));
}

} // namespace gradient_cases
