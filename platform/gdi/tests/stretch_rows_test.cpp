// Stretches whose rows repeat: an enlarged picture's rows come in runs, which are copied and,
// when the picture is reduced again, weighted by their length instead of read row by row. The
// pixels must be those of working every row out.
#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/dib_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace stretch_rows_test {

using gditest::DibCanvas;

// A top-down 24-bit packed DIB of w x h from colours given row by row.
std::vector<BYTE> colourDib(int w, int h, const std::vector<COLORREF>& colours) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + size_t(stride) * size_t(h));
    BITMAPINFOHEADER hd{sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &hd, sizeof hd);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colours[size_t(y) * size_t(w) + size_t(x)];
            BYTE* p = dib.data() + sizeof hd + size_t(y) * size_t(stride) + size_t(x) * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }
    return dib;
}

int stretchDib(HDC dc, const std::vector<BYTE>& dib, int x, int y, int w, int h, int sw, int sh) {
    return StretchDIBits(dc, x, y, w, h, 0, 0, sw, sh, dib.data() + sizeof(BITMAPINFOHEADER),
                         reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
}

// The halftone mode's mean of colours each standing for a number of pixels, rounded to nearest.
COLORREF weightedMean(std::initializer_list<std::pair<COLORREF, long long>> parts) {
    long long r = 0, g = 0, b = 0, n = 0;
    for (const auto& [c, count] : parts) {
        r += GetRValue(c) * count;
        g += GetGValue(c) * count;
        b += GetBValue(c) * count;
        n += count;
    }
    return RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
}

TEST(StretchRows, AReductionWeightsEachRunOfRepeatedRowsByItsLength) {
    // A 2 x 3 picture enlarged to 4 x 60000 with only rows 15000..44999 on the 4 x 30000 bitmap:
    // its rows A, B, C fill 20000 destination rows each, so the bitmap holds 5000 rows of A,
    // 20000 of B and 5000 of C. Reduced to 1 x 2, each target pixel covers 15000 rows: 5000 A
    // and 10000 B, then 10000 B and 5000 C.
    const COLORREF a0 = RGB(0xF3, 0xE1, 0xC7), a1 = RGB(0xF1, 0xE3, 0xCF);
    const COLORREF b0 = RGB(0x7F, 0xFF, 0x3E), b1 = RGB(0xFF, 0x7E, 0xBF);
    const COLORREF c0 = RGB(0x1C, 0x2D, 0x3E), c1 = RGB(0x9C, 0xAD, 0xBE);
    const auto dib = colourDib(2, 3, {a0, a1, b0, b1, c0, c1});
    DibCanvas big(4, 30000);
    SetStretchBltMode(big.dc, COLORONCOLOR);
    ASSERT_GT(stretchDib(big.dc, dib, 0, -15000, 4, 60000, 2, 3), 0);
    const struct {
        int y;
        COLORREF left, right;
    } rows[] = {{0, a0, a1},     {4999, a0, a1},  {5000, b0, b1},
                {24999, b0, b1}, {25000, c0, c1}, {29999, c0, c1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(big.at(0, r.y), r.left);
        EXPECT_EQ(big.at(1, r.y), r.left);
        EXPECT_EQ(big.at(2, r.y), r.right);
        EXPECT_EQ(big.at(3, r.y), r.right);
    }
    const struct {
        int mode;
        COLORREF top, bottom;
    } cases[] = {
        {HALFTONE, weightedMean({{a0, 10000}, {a1, 10000}, {b0, 20000}, {b1, 20000}}),
         weightedMean({{b0, 20000}, {b1, 20000}, {c0, 10000}, {c1, 10000}})},
        {BLACKONWHITE, a0 & a1 & b0 & b1, b0 & b1 & c0 & c1},
        {WHITEONBLACK, a0 | a1 | b0 | b1, b0 | b1 | c0 | c1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DibCanvas small(1, 2);
        SetStretchBltMode(small.dc, c.mode);
        ASSERT_TRUE(StretchBlt(small.dc, 0, 0, 1, 2, big.dc, 0, 0, 4, 30000, SRCCOPY));
        EXPECT_EQ(small.at(0, 0), c.top);
        EXPECT_EQ(small.at(0, 1), c.bottom);
    }
}

TEST(StretchRows, AnEnlargementOnA1BitBitmapKeepsTheBitsBesideIt) {
    // A 3 x 2 picture enlarged 3 times across and 15 times down into columns 3..11 and rows
    // 4..33 of a 1-bit 13 x 40 bitmap striped black and white by rows: the copied rows take
    // only their own columns, and the pixels beside them keep their own row's stripe.
    const COLORREF w = RGB(255, 255, 255), k = RGB(0, 0, 0);
    const std::vector<COLORREF> picture{w, k, w, k, w, w};
    const auto dib = colourDib(3, 2, picture);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(13, 40, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (int y = 0; y < 40; ++y) {
        PatBlt(dc, 0, y, 13, 1, y % 2 ? WHITENESS : BLACKNESS);
    }
    SetStretchBltMode(dc, COLORONCOLOR);
    ASSERT_GT(stretchDib(dc, dib, 3, 4, 9, 30, 3, 2), 0);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 13; ++x) {
            const bool inside = x >= 3 && x < 12 && y >= 4 && y < 34;
            const COLORREF want =
                inside ? picture[size_t((y - 4) / 15) * 3 + size_t((x - 3) / 3)] : (y % 2 ? w : k);
            ASSERT_EQ(GetPixel(dc, x, y), want) << x << "," << y;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

TEST(StretchRows, ARowMadeOfTheSameSourceRowStillTakesItsOwnPatternAndDestination) {
    // One white pixel stretched over 8 x 8: every row comes from the same source row, but a
    // raster operation with a pattern that changes down the rows, or with the destination, gives
    // each row its own result.
    const struct {
        const char* name;
        DWORD rop;
        bool hatch;   // a horizontal hatch: black on row 7 only
        bool stripes; // the destination black on even rows
        bool blackRow[8];
    } cases[] = {
        {"pattern and source", MERGECOPY, true, false, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"source and destination", SRCINVERT, false, true, {0, 1, 0, 1, 0, 1, 0, 1}},
    };
    DibCanvas one(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DibCanvas t(8, 8);
        for (int y = 0; c.stripes && y < 8; y += 2) {
            PatBlt(t.dc, 0, y, 8, 1, BLACKNESS);
        }
        HBRUSH brush = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
        HGDIOBJ oldBrush = SelectObject(t.dc, c.hatch ? brush : GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(StretchBlt(t.dc, 0, 0, 8, 8, one.dc, 0, 0, 1, 1, c.rop));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(t.at(x, y), c.blackRow[y] ? RGB(0, 0, 0) : RGB(255, 255, 255))
                    << x << "," << y;
            }
        }
        SelectObject(t.dc, oldBrush);
        DeleteObject(brush);
    }
}

} // namespace stretch_rows_test
