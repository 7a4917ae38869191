// DIBs on devices: StretchDIBits in the stretch modes, SetDIBitsToDevice with a band of scan
// lines, GetDIBits back, DIB sections seen through their bits.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 1-bit packed DIB (white 0, black 1) of w x h with the given pixel rule.
template <class F> std::vector<BYTE> monoDib(int w, int h, F black) {
    int stride = ((w + 31) / 32) * 4;
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 + size_t(stride) * h);
    BITMAPINFOHEADER hd{sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    std::memcpy(dib.data(), &hd, sizeof hd);
    BYTE table[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    std::memcpy(dib.data() + sizeof hd, table, 8);
    BYTE* bits = dib.data() + sizeof hd + 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (black(x, y)) { // y from the top
                bits[size_t(h - 1 - y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    return dib;
}

struct Target {
    HDC dc{};
    HBITMAP bmp{};
    Target(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        SelectObject(dc, bmp);
        ReleaseDC(nullptr, screen);
    }
    ~Target() {
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};

int stretch(HDC dc, const std::vector<BYTE>& dib, int x, int y, int w, int h, int sw, int sh) {
    return StretchDIBits(dc, x, y, w, h, 0, 0, sw, sh, dib.data() + sizeof(BITMAPINFOHEADER) + 8,
                         reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
}

TEST(Dib, StretchModesOnAHalvedChecker) {
    // One-pixel checker halved: sampling gives one colour, halftone averages to gray, the AND
    // mode keeps black and the OR mode keeps white.
    auto dib = monoDib(8, 8, [](int x, int y) { return (x + y) % 2 == 1; });
    const struct {
        int mode;
        COLORREF want;
    } cases[] = {{COLORONCOLOR, RGB(255, 255, 255)},
                 {HALFTONE, RGB(128, 128, 128)},
                 {BLACKONWHITE, RGB(0, 0, 0)},
                 {WHITEONBLACK, RGB(255, 255, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Target t(4, 4);
        SetStretchBltMode(t.dc, c.mode);
        ASSERT_EQ(stretch(t.dc, dib, 0, 0, 4, 4, 8, 8), 8);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                if (c.mode == COLORONCOLOR) {
                    // centre sampling reads the pixel (2x + 1, 2y + 1): white when x + y is even
                    EXPECT_EQ(GetPixel(t.dc, x, y), RGB(255, 255, 255));
                } else {
                    EXPECT_EQ(GetPixel(t.dc, x, y), c.want);
                }
            }
        }
    }
}

TEST(Dib, StretchDIBitsMirrorsAndPlacesRowsFromTheTop) {
    auto dib = monoDib(4, 2, [](int x, int y) { return x == 0 && y == 0; }); // top-left black
    Target t(4, 2);
    SetStretchBltMode(t.dc, COLORONCOLOR);
    ASSERT_GT(stretch(t.dc, dib, 0, 0, 4, 2, 4, 2), 0);
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 0, 1), RGB(255, 255, 255));
    // A negative destination width mirrors.
    ASSERT_GT(stretch(t.dc, dib, 3, 0, -4, 2, 4, 2), 0);
    EXPECT_EQ(GetPixel(t.dc, 3, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(255, 255, 255));
}

TEST(Dib, APartlySeenStretchEqualsTheSameStretchSeenWhole) {
    // A 7 x 5 pattern stretched (enlarged, reduced, mirrored) so that the small target sees
    // only part of it; the big target sees it whole and is the reference.
    auto dib = monoDib(7, 5, [](int x, int y) { return (x * 3 + y * 5) % 4 == 0; });
    const struct {
        int mode, x, y, w, h;
    } cases[] = {{COLORONCOLOR, -9, -5, 40, 30}, {COLORONCOLOR, 30, 25, -40, -30},
                 {HALFTONE, -2, -1, 5, 4},       {BLACKONWHITE, -3, 2, 6, 3},
                 {WHITEONBLACK, 14, -2, -6, 3},  {HALFTONE, -20, -20, 60, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.x << "," << c.y);
        Target small(16, 12), big(200, 200);
        PatBlt(small.dc, 0, 0, 16, 12, WHITENESS);
        PatBlt(big.dc, 0, 0, 200, 200, WHITENESS);
        SetStretchBltMode(small.dc, c.mode);
        SetStretchBltMode(big.dc, c.mode);
        ASSERT_GT(stretch(small.dc, dib, c.x, c.y, c.w, c.h, 7, 5), 0);
        ASSERT_GT(stretch(big.dc, dib, c.x + 100, c.y + 100, c.w, c.h, 7, 5), 0);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(GetPixel(small.dc, x, y), GetPixel(big.dc, x + 100, y + 100))
                    << x << "," << y;
            }
        }
    }
}

TEST(Dib, AHugeDestinationCostsWhatIsSeen) {
    // A damaged metafile can ask for a destination of any size: the 16 x 12 target sees the
    // top-left source pixel (black) and no block of the whole destination is made.
    auto dib = monoDib(2, 2, [](int x, int y) { return x == 0 && y == 0; });
    Target t(16, 12);
    PatBlt(t.dc, 0, 0, 16, 12, WHITENESS);
    SetStretchBltMode(t.dc, COLORONCOLOR);
    ASSERT_GT(stretch(t.dc, dib, 0, 0, 1 << 30, 1 << 30, 2, 2), 0);
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 15, 11), RGB(0, 0, 0));
    // Mirrored from the far corner, what is seen still runs back to the source's first pixel.
    PatBlt(t.dc, 0, 0, 16, 12, WHITENESS);
    ASSERT_GT(stretch(t.dc, dib, 15, 11, -(1 << 30), -(1 << 30), 2, 2), 0);
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 15, 11), RGB(0, 0, 0));
    // The same through StretchBlt and BitBlt from a memory DC.
    Target src(2, 2);
    PatBlt(src.dc, 0, 0, 2, 2, BLACKNESS);
    EXPECT_TRUE(StretchBlt(t.dc, 0, 0, 1 << 30, 1 << 30, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(t.dc, 7, 7), RGB(0, 0, 0));
    PatBlt(t.dc, 0, 0, 16, 12, WHITENESS);
    EXPECT_TRUE(BitBlt(t.dc, -(1 << 30), -(1 << 30), 1 << 30, 1 << 30, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(t.dc, 3, 3), RGB(255, 255, 255)); // wholly outside: nothing drawn
}

TEST(Dib, AHugeSourceSpanCostsWhatTheSourceHolds) {
    // A damaged metafile can claim a source far larger than its bits: reduced onto 4 x 4, every
    // target pixel spans 2^28 x 2^28 source pixels, of which at most the 2 x 2 real ones are
    // visited; the rest read as pixel value 0 (white here). The source rectangle of a bottom-up
    // DIB runs up from its bottom row, so only the bottom-left target pixel's span holds the
    // black pixel: the AND mode keeps it, the average rounds it away.
    auto dib = monoDib(2, 2, [](int x, int y) { return x == 0 && y == 0; });
    const struct {
        int mode;
        COLORREF corner;
    } cases[] = {{HALFTONE, RGB(255, 255, 255)},
                 {BLACKONWHITE, RGB(0, 0, 0)},
                 {WHITEONBLACK, RGB(255, 255, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Target t(4, 4);
        PatBlt(t.dc, 0, 0, 4, 4, BLACKNESS);
        SetStretchBltMode(t.dc, c.mode);
        ASSERT_GT(stretch(t.dc, dib, 0, 0, 4, 4, 1 << 30, 1 << 30), 0);
        EXPECT_EQ(GetPixel(t.dc, 0, 3), c.corner);
        EXPECT_EQ(GetPixel(t.dc, 3, 0), RGB(255, 255, 255));
    }
}

TEST(Dib, SetDIBitsToDeviceDrawsOnlyTheScanLinesGiven) {
    // A 2 x 4 24-bit image; rows are numbered from the bottom. Hand over scan lines 1 and 2.
    int stride = 8;
    std::vector<BYTE> bits(size_t(stride) * 2);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) {
            BYTE* p = bits.data() + row * stride + 3 * x;
            p[0] = BYTE(10 * (row + 1)); // blue: scan line 1 -> 10, 2 -> 20
            p[1] = 0;
            p[2] = 200;
        }
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    Target t(2, 4);
    PatBlt(t.dc, 0, 0, 2, 4, WHITENESS);
    EXPECT_EQ(SetDIBitsToDevice(t.dc, 0, 0, 2, 4, 0, 0, 1, 2, bits.data(), &info, DIB_RGB_COLORS),
              2);
    // Scan line 3 is the top row (y 0), line 0 the bottom (y 3).
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(t.dc, 0, 1), RGB(200, 0, 20));
    EXPECT_EQ(GetPixel(t.dc, 1, 2), RGB(200, 0, 10));
    EXPECT_EQ(GetPixel(t.dc, 0, 3), RGB(255, 255, 255));
}

TEST(Dib, GetDIBitsReadsBackWhatWasDrawn) {
    Target t(5, 3);
    PatBlt(t.dc, 0, 0, 5, 3, WHITENESS);
    SetPixel(t.dc, 1, 0, RGB(1, 2, 3));
    SetPixel(t.dc, 4, 2, RGB(250, 128, 7));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_EQ(GetDIBits(t.dc, t.bmp, 0, 0, nullptr, &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> bits(16 * 3);
    ASSERT_EQ(GetDIBits(t.dc, t.bmp, 0, 3, bits.data(), &info, DIB_RGB_COLORS), 3);
    const BYTE* top = bits.data() + 2 * 16; // bottom-up: the top row is last
    EXPECT_EQ(top[3 * 1 + 0], 3);
    EXPECT_EQ(top[3 * 1 + 2], 1);
    const BYTE* bottom = bits.data();
    EXPECT_EQ(bottom[3 * 4 + 0], 7);
    EXPECT_EQ(bottom[3 * 4 + 1], 128);
    EXPECT_EQ(bottom[3 * 4 + 2], 250);
}

TEST(Dib, DibSectionBitsAndDrawingStayInStep) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } gray{};
    gray.h = info.bmiHeader;
    for (int i = 0; i < 256; ++i) {
        gray.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    void* p = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&gray), DIB_RGB_COLORS,
                                   &p, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<BYTE*>(p);
    bits[3] = 77; // top-down: row 0, pixel 3
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 3, 0), RGB(77, 77, 77));
    SetPixel(dc, 5, 1, RGB(200, 200, 200));
    GdiFlush();
    EXPECT_EQ(bits[8 + 5], 200);
    DeleteDC(dc);
    DeleteObject(dib);
}

} // namespace
