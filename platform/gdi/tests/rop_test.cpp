// Every ternary raster operation against its truth table: bit i of the code is the result for
// pattern bit (i >> 2) & 1, source bit (i >> 1) & 1 and destination bit i & 1. Checked on a
// 24-bit DIB section (every bit of every channel) and on monochrome bitmaps.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Twice the width of the 8 x 8 patterns, so the repeat of the pattern is tested too. One
// monochrome row is also exactly 2 bytes.
constexpr int kW = 16;
constexpr int kH = 8;

// Pattern, source and destination form a 3-bit index into the code. With 0xCC, the copy of the
// source, p = 0, s = 1, d = 0 gives index 2 and a result of 1, while the indexes with s = 0 (0, 1,
// 4 and 5) give 0.
int expectedBit(BYTE code, int p, int s, int d) {
    return (code >> ((p << 2) | (s << 1) | d)) & 1;
}

// Owns a 24-bit DIB section and gives direct access to its memory. The bits belong to the bitmap
// and go with it, so the pointer must not outlive the object.
struct Dib24 {
    HBITMAP bitmap{};
    BYTE* bits{};
    int stride{((kW * 24 + 31) / 32) * 4};
    explicit Dib24(int w = kW, int h = kH) {
        BITMAPINFO info{};
        // A positive height makes the section bottom-up: the first row in memory is the lowest one
        // of the picture.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        // Rows are padded to 4 bytes: 16 pixels take 48 bytes, 4 pixels take 12.
        stride = ((w * 24 + 31) / 32) * 4;
    }
    ~Dib24() { DeleteObject(bitmap); }
    // The pixel at (x, y) from the top, as 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        // The flip counts from kH, so this reader is meant for sections of the default height; the
        // 4 x 1 ones below are read with GetPixel.
        const BYTE* px = bits + (kH - 1 - y) * stride + 3 * x;
        return (std::uint32_t(px[2]) << 16) | (std::uint32_t(px[1]) << 8) | px[0];
    }
};

TEST(RasterOperations, EveryCodeOn24BitSurfaces) {
    // A fixed seed gives the same bytes on each run, so a failing code can be reproduced.
    std::mt19937 rng(7);
    Dib24 dest, src;
    std::vector<BYTE> destBytes(size_t(dest.stride) * kH), srcBytes(destBytes.size());
    for (auto& b : destBytes) {
        b = BYTE(rng());
    }
    for (auto& b : srcBytes) {
        b = BYTE(rng());
    }
    // An 8 x 8 24-bit pattern of random colours, as a packed DIB (bottom-up).
    std::vector<BYTE> pattern(sizeof(BITMAPINFOHEADER) + 8 * 24);
    BITMAPINFOHEADER ph{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(pattern.data(), &ph, sizeof ph);
    for (size_t i = sizeof ph; i < pattern.size(); ++i) {
        pattern[i] = BYTE(rng());
    }
    // Reads the pattern as the brush is expected to tile it: from the top left corner of the DC,
    // repeating after 8 pixels, with the rows flipped because the DIB is bottom-up.
    auto patAt = [&](int x, int y) {
        const BYTE* px = pattern.data() + sizeof ph + (7 - (y % 8)) * 24 + 3 * (x % 8);
        return (std::uint32_t(px[2]) << 16) | (std::uint32_t(px[1]) << 8) | px[0];
    };
    HBRUSH brush = CreateDIBPatternBrushPt(pattern.data(), DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr);
    HDC dd = CreateCompatibleDC(nullptr);
    HDC sd = CreateCompatibleDC(nullptr);
    SelectObject(dd, dest.bitmap);
    SelectObject(sd, src.bitmap);
    SelectObject(dd, brush);
    // The source is filled once, since the blits just read it; the destination is restored for
    // each code.
    std::memcpy(src.bits, srcBytes.data(), srcBytes.size());
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        std::memcpy(dest.bits, destBytes.data(), destBytes.size());
        // BitBlt overwrites the destination, yet the expected value depends on the old pixel, so
        // the old pixels are kept here.
        std::vector<std::uint32_t> before(kW * kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                before[size_t(y * kW + x)] = dest.at(x, y);
            }
        }
        ASSERT_TRUE(BitBlt(dd, 0, 0, kW, kH, sd, 0, 0, MAKEROP3(BYTE(code))));
        // GDI may batch drawing calls. They have to be finished before the section's memory is
        // read directly.
        GdiFlush();
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                std::uint32_t p = patAt(x, y), s = src.at(x, y), d = before[size_t(y * kW + x)];
                std::uint32_t want = 0;
                // The operation works on single bits, so the 24 bits of a pixel are 24 independent
                // checks of the truth table.
                for (int b = 0; b < 24; ++b) {
                    want |= std::uint32_t(
                                expectedBit(BYTE(code), (p >> b) & 1, (s >> b) & 1, (d >> b) & 1))
                            << b;
                }
                wrong += dest.at(x, y) != want;
            }
        }
        // Mismatches are counted first, which gives one failure per code instead of up to 128.
        EXPECT_EQ(wrong, 0);
    }
    DeleteDC(dd);
    DeleteDC(sd);
    DeleteObject(brush);
}

TEST(RasterOperations, EveryCodeOnMonochromeBitmaps) {
    std::mt19937 rng(11);
    const int stride = 2; // 16 pixels, rows padded to 2 bytes
    // CreateBitmap expects rows padded to 16 bits, so an 8-pixel pattern row also takes 2 bytes,
    // the second of them unused.
    std::vector<BYTE> destBits(stride * kH), srcBits(destBits.size()), patBits(2 * 8);
    for (auto& b : destBits) {
        b = BYTE(rng());
    }
    for (auto& b : srcBits) {
        b = BYTE(rng());
    }
    for (auto& b : patBits) {
        b = BYTE(rng());
    }
    HBITMAP patBitmap = CreateBitmap(8, 8, 1, 1, patBits.data());
    // With the default black text and white background of the DC, the pattern's 0 and 1 bits reach
    // a monochrome target unchanged.
    HBRUSH brush = CreatePatternBrush(patBitmap);
    HBITMAP src = CreateBitmap(kW, kH, 1, 1, srcBits.data());
    HDC sd = CreateCompatibleDC(nullptr);
    HDC dd = CreateCompatibleDC(nullptr);
    SelectObject(sd, src);
    // The leftmost pixel is the highest bit of its byte, and the rows run top-down, so there is no
    // flip as in the 24-bit test.
    auto bit = [](const std::vector<BYTE>& v, int rowBytes, int x, int y) {
        return (v[size_t(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
    };
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // A new bitmap for each code starts again from the same destination bits.
        HBITMAP dest = CreateBitmap(kW, kH, 1, 1, destBits.data());
        HGDIOBJ old = SelectObject(dd, dest);
        SelectObject(dd, brush);
        ASSERT_TRUE(BitBlt(dd, 0, 0, kW, kH, sd, 0, 0, MAKEROP3(BYTE(code))));
        // The bitmap is taken out of the DC before its bits are read and it is deleted.
        SelectObject(dd, old);
        std::vector<BYTE> out(destBits.size());
        ASSERT_EQ(GetBitmapBits(dest, LONG(out.size()), out.data()), LONG(out.size()));
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                int want = expectedBit(BYTE(code), bit(patBits, 2, x % 8, y % 8),
                                       bit(srcBits, stride, x, y), bit(destBits, stride, x, y));
                wrong += bit(out, stride, x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0);
        DeleteObject(dest);
    }
    DeleteDC(sd);
    DeleteDC(dd);
    DeleteObject(src);
    DeleteObject(brush);
    DeleteObject(patBitmap);
}

// Between monochrome and colour: a 0 bit takes the target DC's text colour and a 1 bit its
// background colour; a colour pixel becomes 1 when it is the source DC's background colour.
TEST(RasterOperations, MonochromeAndColourConvertThroughTheDcColours) {
    BYTE monoBits[2] = {0xA0, 0x00}; // pixels 0 and 2 set
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, monoBits);
    Dib24 colour(4, 1);
    HDC md = CreateCompatibleDC(nullptr);
    HDC cd = CreateCompatibleDC(nullptr);
    SelectObject(md, mono);
    SelectObject(cd, colour.bitmap);
    SetTextColor(cd, RGB(200, 10, 20));
    SetBkColor(cd, RGB(5, 250, 6));
    ASSERT_TRUE(BitBlt(cd, 0, 0, 4, 1, md, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(cd, 0, 0), RGB(5, 250, 6));
    EXPECT_EQ(GetPixel(cd, 1, 0), RGB(200, 10, 20));
    EXPECT_EQ(GetPixel(cd, 2, 0), RGB(5, 250, 6));

    SetPixel(cd, 0, 0, RGB(1, 2, 3));
    SetPixel(cd, 1, 0, RGB(9, 9, 9));
    SetPixel(cd, 2, 0, RGB(1, 2, 3));
    // White is included to show that the comparison is with the background colour and not with
    // brightness: it has to become 0.
    SetPixel(cd, 3, 0, RGB(255, 255, 255));
    SetBkColor(cd, RGB(1, 2, 3));
    ASSERT_TRUE(BitBlt(md, 0, 0, 4, 1, cd, 0, 0, SRCCOPY));
    BYTE out[2] = {};
    GetBitmapBits(mono, 2, out);
    // Pixels 0 and 2 match, giving 1010 in the upper half of the byte. The lower half is padding
    // of the 4-pixel row and is masked off.
    EXPECT_EQ(out[0] & 0xF0, 0xA0);
    DeleteDC(md);
    DeleteDC(cd);
    DeleteObject(mono);
}

TEST(RasterOperations, MaskBltChoosesTheOperationByTheMask) {
    Dib24 dest(4, 1), src(4, 1);
    HDC dd = CreateCompatibleDC(nullptr);
    HDC sd = CreateCompatibleDC(nullptr);
    SelectObject(dd, dest.bitmap);
    SelectObject(sd, src.bitmap);
    for (int x = 0; x < 4; ++x) {
        SetPixel(dd, x, 0, RGB(10, 20, 30));
        SetPixel(sd, x, 0, RGB(200, 100, 50));
    }
    BYTE maskBits[2] = {0x50, 0}; // pixels 1 and 3
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
    // Where the mask bit is 1 the first operation applies and the source colour appears; where it
    // is 0 the second applies and the checks expect the old colour.
    ASSERT_TRUE(MaskBlt(dd, 0, 0, 4, 1, sd, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_EQ(GetPixel(dd, 0, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dd, 1, 0), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(dd, 2, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dd, 3, 0), RGB(200, 100, 50));
    DeleteDC(dd);
    DeleteDC(sd);
    DeleteObject(mask);
}

} // namespace
