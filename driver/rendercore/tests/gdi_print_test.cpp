// A printer DC routed to the driver: a page drawn through the graphics layer prints in raster
// mode as the same bits the layer draws into a 1-bit memory DC; the driver's escapes answer as
// their table says; a job aborted inside a page still ends with the exit sequence; a devmode
// with values out of range or text that would end a PJL line is revised before it is used.
#include "driver/rendercore/tests/devmode_fixture.h"
#include "driver/rendercore/tests/driver_fixture.h"

#include "driver/include/drvdevmode.h"
#include "driver/tools/ndfcompile/ndf_compiler.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/ddi/host.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/spool/devmode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

using namespace rendertest;
using orvia::testing::PnmImage;

namespace {

constexpr int QUERYESCSUPPORT = 8;
constexpr int SETCOPYCOUNT = 17;
constexpr int ESC_SETDEPTCODE = 32758;
constexpr int ESC_GETDEPTCODE = 32759;
constexpr int ESC_SETJOBINFO = 32762;
constexpr int ESC_GETJOBINFO = 32763;
constexpr int ESC_GETJOBSTATE = 32764;
constexpr int ESC_ABORTJOB = 32765;
constexpr int ESC_ENDDOCPOST = 32766;

// Lines, fills, raster operations, a stretched DIB and text, in device pixels.
void drawPage(HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 3, 0);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 40, 40, nullptr);
    LineTo(dc, 900, 700);
    Rectangle(dc, 100, 800, 500, 1000);
    Ellipse(dc, 600, 800, 1000, 1100);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0);
    RECT r{100, 1200, 700, 1500};
    FillRect(dc, &r, hatch);
    DeleteObject(hatch);
    // A 16 x 8 checker stretched to 320 x 240.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 16;
    info.h.biHeight = 8;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    info.colors[0] = {255, 255, 255, 0};
    info.colors[1] = {0, 0, 0, 0};
    std::uint8_t bits[8 * 4];
    for (int y = 0; y < 8; ++y) {
        bits[y * 4] = (y % 2) ? 0xAA : 0x55;
        bits[y * 4 + 1] = (y % 2) ? 0x0F : 0xF0;
        bits[y * 4 + 2] = bits[y * 4 + 3] = 0;
    }
    StretchDIBits(dc, 1100, 100, 320, 240, 0, 0, 16, 8, bits, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS, SRCCOPY);
    // Operations that read what is there: an inverting pen, an inverted block, single pixels.
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 300, 600, 700, 900);
    SetROP2(dc, R2_COPYPEN);
    PatBlt(dc, 900, 1000, 300, 300, DSTINVERT);
    for (int i = 0; i < 60; ++i)
        SetPixel(dc, 1500 + 3 * i, 420 + i % 7, RGB(0, 0, 0));
    HFONT font = CreateFont(-60, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0x22, "DejaVu Sans");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const char* text = "Printed through the driver";
    TextOut(dc, 120, 1600, text, int(std::strlen(text)));
    // Text on its own background, over the hatched block.
    SetBkMode(dc, OPAQUE);
    TextOut(dc, 150, 1300, "Opaque", 6);
    SetBkMode(dc, TRANSPARENT);
    // Turned text, and text at advances of its own.
    HFONT turned = CreateFont(-50, 0, 450, 450, 400, 0, 0, 0, 0, 0, 0, 0, 0x22, "DejaVu Sans");
    SelectObject(dc, turned);
    TextOut(dc, 1300, 1500, "Turned", 6);
    SelectObject(dc, font);
    const INT advances[5] = {40, 45, 50, 55, 60};
    ExtTextOut(dc, 1300, 1750, 0, nullptr, "Wider", 5, advances);
    SelectObject(dc, oldFont);
    DeleteObject(turned);
    DeleteObject(font);
}

class DriverDc : public DriverTest {
protected:
    DOCINFO docInfo(const std::string& doc) {
        m_out = (m_dir / (doc + ".prn")).string();
        m_doc = doc;
        return DOCINFO{sizeof(DOCINFO), m_doc.c_str(), m_out.c_str(), nullptr, 0};
    }
    // One blank page with the devmode; the job read back.
    orvia::jobdump::JobStream printBlank(const char* printer, const Devmode& dm,
                                         const std::string& doc) {
        HDC dc = CreateDC("WINSPOOL", printer, nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        DOCINFO di = docInfo(doc);
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return readJob(doc);
    }

    // Where `draw` makes a 1-bit memory DC of the size black: one flag per pixel, rows top first.
    static std::vector<std::uint8_t> memoryDcBlack(int width, int height,
                                                   const std::function<void(HDC)>& draw) {
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateBitmap(width, height, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(mem, bmp);
        PatBlt(mem, 0, 0, width, height, WHITENESS);
        draw(mem);
        int stride = ((width + 15) / 16) * 2;
        std::vector<std::uint8_t> bits(std::size_t(stride) * std::size_t(height));
        GetBitmapBits(bmp, LONG(bits.size()), bits.data());
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        std::vector<std::uint8_t> black(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = bits.data() + std::size_t(y) * std::size_t(stride);
            std::uint8_t* out = black.data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = !((in[x / 8] >> (7 - x % 8)) & 1);
        }
        return black;
    }
    struct Comparison {
        int differing{-1};
        int black{0};
        int pictures{0}; // coded pictures of the printed page
    };
    static Comparison compare(const std::vector<std::uint8_t>& page,
                              const std::vector<std::uint8_t>& reference) {
        if (page.size() != reference.size())
            return {};
        Comparison c{0, 0};
        const std::uint8_t *p = page.data(), *r = reference.data();
        for (std::size_t i = 0, n = page.size(); i < n; ++i) {
            c.differing += p[i] != r[i];
            c.black += p[i];
        }
        return c;
    }

    // Whether each image's data blocks are one of kind 3, or kinds 2, 0 ..., 1.
    static bool blockKindsInOrder(const orvia::jobdump::JobStream& js) {
        bool inImage = false, first = false;
        for (const auto& c : js.commands) {
            if (c.opcode == 'g') {
                if (inImage)
                    return false;
                inImage = first = true;
            } else if (c.opcode == 'h') {
                if (!inImage || c.params.empty())
                    return false;
                const int kind = c.params[0];
                if (first ? (kind != 3 && kind != 2) : (kind != 0 && kind != 1))
                    return false;
                first = false;
                inImage = kind == 0 || kind == 2;
            }
        }
        return !inImage;
    }

    // Prints one page drawn by `draw` on the printer DC in raster mode at `dpi`, and draws the
    // same into a 1-bit memory DC of the printed page's size.
    Comparison printedAgainstMemoryDc(const std::string& doc, int dpi,
                                      const std::function<void(HDC)>& draw) {
        Devmode dm = rasterDevmode(dpi);
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        if (!dc)
            return {};
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
        DOCINFO di = docInfo(doc);
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        auto js = readJob(doc);
        EXPECT_TRUE(js.error.empty()) << js.error;
        EXPECT_TRUE(blockKindsInOrder(js));
        PnmImage printed = stackPage(js, 1, m_dir);
        EXPECT_GT(printed.width, 0);
        if (printed.width <= 0)
            return {};
        std::vector<std::uint8_t> page(printed.samples.begin(), printed.samples.end());
        Comparison c = compare(page, memoryDcBlack(printed.width, printed.height, draw));
        c.pictures = int(std::count_if(js.pictures.begin(), js.pictures.end(),
                                       [](const auto& p) { return p.page == 1; }));
        return c;
    }

    // The page of the printer DC as `draw` leaves it, before the driver takes it, against the
    // same drawing in a 1-bit memory DC.
    Comparison pageAgainstMemoryDc(int dpi, const std::function<void(HDC)>& draw) {
        Devmode dm = rasterDevmode(dpi);
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        if (!dc)
            return {};
        DOCINFO di = docInfo("page");
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        QImage image = orvia::gdi::imageOfDc(dc);
        AbortDoc(dc);
        DeleteDC(dc);
        EXPECT_EQ(image.format(), QImage::Format_Mono);
        std::vector<std::uint8_t> page(std::size_t(image.width()) * std::size_t(image.height()));
        // A mono image's first pixel is the top bit of each row's first byte.
        for (int y = 0; y < image.height(); ++y) {
            const uchar* in = image.constScanLine(y);
            std::uint8_t* out = page.data() + std::size_t(y) * std::size_t(image.width());
            for (int x = 0; x < image.width(); ++x)
                out[x] = ((in[x / 8] >> (7 - x % 8)) & 1) == 0;
        }
        return compare(page, memoryDcBlack(image.width(), image.height(), draw));
    }

    std::string m_out, m_doc;
};

TEST_F(DriverDc, GdiPageEqualsTheSamePageInAOneBitMemoryDc) {
    Devmode dm = rasterDevmode(300);
    HDC ic = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 1);
    DeleteDC(ic);
    Comparison c = printedAgainstMemoryDc("gdi-page", 300, drawPage);
    EXPECT_GT(c.black, 10000); // the page is not blank
    EXPECT_EQ(c.differing, 0);
}

// drawPage, and marks from the top of the page to its bottom, so that every image the page is
// coded in carries some.
void drawPageTopToBottom(HDC dc) {
    drawPage(dc);
    constexpr int kBelowAnyPage = 8000;
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0);
    RECT strip{1800, 0, 1870, kBelowAnyPage};
    FillRect(dc, &strip, hatch);
    DeleteObject(hatch);
    for (int y = 0; y < kBelowAnyPage; y += 37) {
        PatBlt(dc, 20 + y % 13, y, 20 + y % 700, 1 + y % 5, BLACKNESS);
    }
    // Noise codes to several data blocks per image.
    constexpr int kNoiseWidth = 256;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = kNoiseWidth;
    info.h.biHeight = -kBelowAnyPage;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    info.colors[0] = {255, 255, 255, 0};
    info.colors[1] = {0, 0, 0, 0};
    std::vector<std::uint8_t> bits(std::size_t(kNoiseWidth / 8) * kBelowAnyPage);
    std::mt19937 random(36);
    for (auto& b : bits)
        b = std::uint8_t(random());
    StretchDIBits(dc, 2000, 0, kNoiseWidth, kBelowAnyPage, 0, 0, kNoiseWidth, kBelowAnyPage,
                  bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// The codec may end an image early at a line boundary. A codec that ends every image after
// about half of its lines stands in for the suite's codec: each image must state the lines it
// carries, and the rest of the page must follow in further images, so that the page decodes
// whole.
TEST_F(DriverDc, ImagesTheCodecEndsEarlyStillCarryTheWholePage) {
    const fs::path codec = driverFolder() / "libbicodec.so";
    fs::remove(codec);
    fs::create_symlink(orvia::testing::binDirectory() / "libjbig_early_end_codec.so", codec);
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        Comparison c =
            printedAgainstMemoryDc("early-end-" + std::to_string(dpi), dpi, drawPageTopToBottom);
        EXPECT_GT(c.black, 20000);
        EXPECT_EQ(c.differing, 0);
        // Whole images of the codec's 1,022 lines would be at most 7 at 600 dpi.
        EXPECT_GT(c.pictures, 12);
    }
}

// 1-bit pictures of every width and bit offset reach the 1-bit page bit for bit as the general
// transfer of the memory DC draws them: top-down and bottom-up, with source columns left of and
// past the picture, parts of the scan lines, colour tables that swap, merge or lack an entry,
// clipped, and partly off the page; over black so that white bits show.
struct PictureCase {
    int width, height;
    int x, y;       // destination
    int xSrc, ySrc; // source origin (bottom-up DIBs count from the bottom)
    int drawW, drawH;
    UINT startScan, scanLines;
    bool topDown;
    std::vector<RGBQUAD> colors;
};

void drawPictures(HDC dc) {
    const RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
    std::vector<PictureCase> cases;
    // Every width from 1 to 40 at every bit offset of the destination and of the source.
    for (int w = 1; w <= 40; ++w) {
        for (int dx = 0; dx < 8; ++dx) {
            for (int sx = 0; sx < 8; ++sx) {
                int k = dx * 8 + sx;
                cases.push_back({w + sx,
                                 4,
                                 64 + (k % 32) * 72 + dx,
                                 800 + ((w - 1) * 2 + k / 32) * 5,
                                 sx,
                                 0,
                                 w,
                                 4,
                                 0,
                                 4,
                                 (w + k) % 2 == 0,
                                 {white, black}});
            }
        }
    }
    // Source columns past the picture's right edge.
    for (int w = 1; w <= 20; ++w)
        cases.push_back({w,
                         9,
                         100 + (w - 1) * 60 + w % 8,
                         100,
                         w % 3,
                         0,
                         w,
                         9,
                         0,
                         9,
                         w % 2 == 0,
                         {white, black}});
    // Wider pictures, source columns outside the picture, and partial scan lines.
    cases.push_back({333, 120, 101, 200, 0, 0, 333, 120, 0, 120, true, {white, black}});
    cases.push_back({333, 120, 503, 203, -13, 0, 360, 120, 0, 120, false, {black, white}});
    cases.push_back({64, 50, 907, 205, 20, 5, 90, 40, 0, 50, true, {white, black}});
    cases.push_back({97, 80, 1020, 207, 0, 0, 97, 80, 10, 50, false, {white, black}});
    cases.push_back({97, 80, 1140, 201, 0, 0, 97, 80, 10, 50, true, {white, black}});
    // Colour tables: both entries one colour, one entry only, the entries swapped. (Greys are
    // halftoned on the page, as a memory DC does not: the halftone print test has them.)
    cases.push_back({50, 40, 100, 400, 0, 0, 50, 40, 0, 40, true, {black, black}});
    cases.push_back({50, 40, 170, 403, 0, 0, 50, 40, 0, 40, true, {white, white}});
    cases.push_back({50, 40, 241, 405, 0, 0, 50, 40, 0, 40, true, {black}});
    cases.push_back({50, 40, 309, 407, 0, 0, 50, 40, 0, 40, false, {black, white}});
    // Partly off the page on every side.
    cases.push_back({120, 60, -37, 600, 0, 0, 120, 60, 0, 60, true, {white, black}});
    cases.push_back({120, 60, 2430, 600, 0, 0, 120, 60, 0, 60, false, {white, black}});
    cases.push_back({120, 60, 700, -21, 0, 0, 120, 60, 0, 60, true, {white, black}});
    cases.push_back({120, 60, 700, 3480, 0, 0, 120, 60, 0, 60, true, {white, black}});
    // The black ground every picture lands on.
    PatBlt(dc, 80, 80, 1300, 650, BLACKNESS);
    PatBlt(dc, 0, 560, 2480, 200, BLACKNESS);
    PatBlt(dc, 40, 790, 2350, 420, BLACKNESS);
    std::mt19937 rng(7);
    auto draw = [&](const PictureCase& c) {
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = c.width;
        h->biHeight = c.topDown ? -c.height : c.height;
        h->biPlanes = 1;
        h->biBitCount = 1;
        h->biClrUsed = DWORD(c.colors.size());
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), c.colors.data(),
                    c.colors.size() * sizeof(RGBQUAD));
        std::size_t stride = std::size_t((c.width + 31) / 32) * 4;
        std::vector<std::uint8_t> bits(stride * c.scanLines);
        for (auto& b : bits)
            b = std::uint8_t(rng());
        SetDIBitsToDevice(dc, c.x, c.y, DWORD(c.drawW), DWORD(c.drawH), c.xSrc, c.ySrc, c.startScan,
                          c.scanLines, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                          DIB_RGB_COLORS);
    };
    for (const auto& c : cases)
        draw(c);
    // Clipped to two rectangles that cut through a picture.
    HRGN clip = CreateRectRgn(1500, 110, 1561, 190);
    HRGN second = CreateRectRgn(1600, 150, 1733, 290);
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(dc, clip);
    draw({300, 200, 1490, 100, 3, 0, 300, 200, 0, 200, true, {white, black}});
    SelectClipRgn(dc, nullptr);
    DeleteObject(second);
    DeleteObject(clip);
}

// Monochrome bitmaps enlarged onto a ground striped by rows: an enlarged row repeats the row
// above, and is copied into the page at every bit offset while the stripes beside it keep their
// own rows.
void drawEnlargedBitmaps(HDC dc) {
    for (int y = 100; y < 400; y += 2)
        PatBlt(dc, 50, y, 1200, 1, BLACKNESS);
    std::mt19937 rng(11);
    HDC mem = CreateCompatibleDC(dc);
    for (int w = 1; w <= 12; ++w) {
        std::vector<BYTE> bits(std::size_t((w + 15) / 16) * 2 * 3);
        for (auto& b : bits)
            b = BYTE(rng());
        HBITMAP bmp = CreateBitmap(w, 3, 1, 1, bits.data());
        HGDIOBJ old = SelectObject(mem, bmp);
        for (int dx = 0; dx < 8; ++dx)
            StretchBlt(dc, 60 + (w - 1) * 90 + dx, 110 + dx * 35, w * 3 + dx % 3, 27, mem, 0, 0, w,
                       3, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
    }
    DeleteDC(mem);
}

TEST_F(DriverDc, EnlargedBitmapsReachThePageAsTheMemoryDcDrawsThem) {
    Comparison c = pageAgainstMemoryDc(300, drawEnlargedBitmaps);
    EXPECT_GT(c.black, 30000);
    EXPECT_EQ(c.differing, 0);
}

TEST_F(DriverDc, OneBitPicturesReachThePageAsTheMemoryDcDrawsThem) {
    Comparison c = printedAgainstMemoryDc("pictures", 300, drawPictures);
    EXPECT_GT(c.black, 100000);
    EXPECT_EQ(c.differing, 0);
}

// Text on the 1-bit page is pixel for pixel what the memory DC's painter draws: faces and sizes
// on both sides of the painter's glyph cache limit, backgrounds, clipping by rectangle and
// region, every alignment, advances of the caller's, white ink, lines straddling every band
// edge and the page's edges, and the decorated and turned text that still takes the painter.
void drawTextCases(HDC dc) {
    struct Face {
        const char* name;
        int height, weight;
        BYTE italic;
    };
    const Face faces[] = {{"DejaVu Sans", -13, 400, 0},  {"Courier New", -42, 400, 0},
                          {"DejaVu Serif", -63, 700, 0}, {"Liberation Sans", -64, 400, 1},
                          {"Courier New", -83, 400, 0},  {"DejaVu Sans", -150, 700, 0}};
    const char* line = "Quick brown fox, jumps; Wg@ 0123 \xc3\xa9\xc3\xa8!";
    int y = 3;
    int n = 0;
    const UINT aligns[] = {TA_LEFT | TA_TOP, TA_CENTER | TA_BASELINE, TA_RIGHT | TA_BOTTOM};
    for (const Face& f : faces) {
        HFONT font = CreateFont(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, 0, 0, 0, 0, 0, f.name);
        HGDIOBJ old = SelectObject(dc, font);
        // Lines a few pixels apart down the page, so some cross each band edge.
        for (int k = 0; k < 6 && y < 3400; ++k, ++n) {
            SetBkMode(dc, n % 2 ? OPAQUE : TRANSPARENT);
            SetBkColor(dc, n % 3 ? RGB(255, 255, 255) : RGB(0, 0, 0));
            SetTextColor(dc, n % 3 ? RGB(0, 0, 0) : RGB(255, 255, 255));
            UINT align = aligns[n % 3];
            SetTextAlign(dc, align);
            int x = (align & TA_CENTER) == TA_CENTER ? 1240 + n % 5
                    : align & TA_RIGHT               ? 2470
                                                     : 7 + n;
            TextOut(dc, x, y + (align & TA_BOTTOM ? -f.height : 0), line, int(std::strlen(line)));
            y += std::max(11, -f.height * 2 / 3) + n % 7;
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    HFONT big = CreateFont(-83, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = SelectObject(dc, big);
    // Clipped and opaque rectangles that cut through glyphs.
    RECT cut{305, 2001, 811, 2047};
    ExtTextOut(dc, 300, 1990, ETO_CLIPPED, &cut, "Clipped text", 12, nullptr);
    RECT box{1000, 1990, 1597, 2101};
    ExtTextOut(dc, 1011, 2003, ETO_OPAQUE | ETO_CLIPPED, &box, "Opaque box", 10, nullptr);
    PatBlt(dc, 1700, 1980, 600, 120, BLACKNESS);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, 1690, 1985, ETO_OPAQUE, &box, "Over black", 10, nullptr);
    // A clip region of two rectangles.
    HRGN clip = CreateRectRgn(100, 2150, 420, 2200);
    HRGN second = CreateRectRgn(500, 2190, 901, 2250);
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(dc, clip);
    TextOut(dc, 97, 2140, "Region clipped line", 19);
    SelectClipRgn(dc, nullptr);
    DeleteObject(second);
    DeleteObject(clip);
    // The caller's advances, and text past the page's edges.
    const INT advances[8] = {31, 60, 45, 52, 70, 41, 49, 63};
    ExtTextOut(dc, 100, 2300, 0, nullptr, "Advances", 8, advances);
    TextOut(dc, -40, 2400, "Left edge", 9);
    TextOut(dc, 2200, 2500, "Right edge", 10);
    TextOut(dc, 900, -30, "Top edge", 8);
    TextOut(dc, 900, 3470, "Bottom edge", 11);
    // DrawText centres lines in a rectangle.
    RECT r{100, 2600, 2300, 2900};
    DrawText(dc, "Centred by DrawText\nsecond line", -1, &r, DT_CENTER);
    SelectObject(dc, old);
    DeleteObject(big);
    // Underlined and turned text.
    HFONT under = CreateFont(-60, 0, 0, 0, 400, 0, 1, 1, 0, 0, 0, 0, 0, "DejaVu Sans");
    old = SelectObject(dc, under);
    TextOut(dc, 100, 3000, "Underlined", 10);
    SelectObject(dc, old);
    DeleteObject(under);
    HFONT turned = CreateFont(-60, 0, 300, 300, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    old = SelectObject(dc, turned);
    TextOut(dc, 900, 3300, "Turned", 6);
    SelectObject(dc, old);
    DeleteObject(turned);
}

// Outlined and filled bars as the player draws a page it reduces for pages per sheet: scaled,
// so that the outlines are one device pixel wide, and clipped by a region. The painter shares
// the spans of a large fill out among its threads; a one-pixel outline's spans lie in the same
// bytes of the 1-bit page, and two threads setting bits of one byte at once lose one's bits: a
// bar printed with a notch in its edge, on some pages only.
void drawReducedBars(HDC dc) {
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM reduce{0.7f, 0, 0, 0.7f, 13.5f, 7.25f};
    SetWorldTransform(dc, &reduce);
    HRGN clip = CreateRectRgn(0, 12, 1300, 900);
    HRGN second = CreateRectRgn(1302, 0, 2400, 910);
    CombineRgn(clip, clip, second, RGN_OR);
    SelectClipRgn(dc, clip);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    BeginPath(dc);
    for (int i = 0; i < 80; ++i) {
        const int x = 5 + i * 29 + i % 8;
        Rectangle(dc, x, 20 + i % 5, x + 13 + i % 7, 1200 - 3 * i);
    }
    EndPath(dc);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectClipRgn(dc, nullptr);
    DeleteObject(second);
    DeleteObject(clip);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dc, &identity);
}

// The same bars drawn again and again on a page come out the same each time, as the 1-bit memory
// DC draws them.
TEST_F(DriverDc, ShapesReachThePageAsTheMemoryDcDrawsThemEveryTime) {
    Comparison c = pageAgainstMemoryDc(300, drawReducedBars);
    EXPECT_GT(c.black, 300000);
    EXPECT_EQ(c.differing, 0);
    Devmode dm = rasterDevmode(300);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    DOCINFO di = docInfo("again");
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawReducedBars(dc);
    // The rows the bars cover, as bytes.
    constexpr int kBarRows = 950;
    auto barRows = [&] {
        const QImage page = orvia::gdi::imageOfDc(dc);
        return std::vector<std::uint8_t>(page.constBits(),
                                         page.constBits() + page.bytesPerLine() * kBarRows);
    };
    const std::vector<std::uint8_t> first = barRows();
    int differ = 0;
    const RECT bars{0, 0, 1800, kBarRows};
    for (int i = 0; i < 80; ++i) {
        FillRect(dc, &bars, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        drawReducedBars(dc);
        differ += barRows() != first;
    }
    AbortDoc(dc);
    DeleteDC(dc);
    EXPECT_EQ(differ, 0) << "of 80 drawings";
}

TEST_F(DriverDc, TextReachesThePageAsTheMemoryDcDrawsIt) {
    for (int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        Comparison c = pageAgainstMemoryDc(dpi, drawTextCases);
        EXPECT_GT(c.black, 100000);
        EXPECT_EQ(c.differing, 0);
    }
}

TEST_F(DriverDc, EscapesAnswerAsTheirTable) {
    Devmode dm = rasterDevmode(300);
    // Copies "made by the driver": printed directly, nobody repeats the document, so the device
    // is asked for them.
    dm.priv.wCopyMode = 1;
    HDC dc = CreateDC("WINSPOOL", "Mirror", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    auto query = [&](WORD escape) {
        return ExtEscape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(&escape), 0, nullptr);
    };
    EXPECT_EQ(query(SETCOPYCOUNT), 999);
    for (WORD e : {8, 32758, 32759, 32762, 32763, 32764, 32765, 32766, 32767})
        EXPECT_EQ(query(e), 1) << e;
    for (WORD e : {16, 32757, 32760, 32761})
        EXPECT_EQ(query(e), 0) << e;
    EXPECT_EQ(ExtEscape(dc, 32760, 0, nullptr, 0, nullptr), 0);

    DWORD state = 99;
    EXPECT_EQ(ExtEscape(dc, ESC_GETJOBSTATE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&state)), 1);
    EXPECT_EQ(state, 0u);
    // Copies: 0 becomes 1, 5,000 becomes 999; no input is -1.
    struct CopyCase {
        DWORD asked, set;
    };
    for (CopyCase c : {CopyCase{0, 1}, CopyCase{5000, 999}, CopyCase{3, 3}}) {
        DWORD got = 0;
        EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 4, reinterpret_cast<LPCSTR>(&c.asked), 4,
                            reinterpret_cast<LPSTR>(&got)),
                  1);
        EXPECT_EQ(got, c.set);
    }
    EXPECT_EQ(ExtEscape(dc, SETCOPYCOUNT, 0, nullptr, 0, nullptr), -1);

    struct Dept {
        DWORD size, flags;
        char id[32];
    } dept{40, 0, "ACCT-7"};
    EXPECT_EQ(ExtEscape(dc, ESC_SETDEPTCODE, 40, reinterpret_cast<LPCSTR>(&dept), 0, nullptr), 1);
    Dept bad{44, 0, "WRONG"};
    EXPECT_EQ(ExtEscape(dc, ESC_SETDEPTCODE, 40, reinterpret_cast<LPCSTR>(&bad), 0, nullptr), 1);
    struct Info {
        DWORD size, flags;
        char name[84];
        char user[32];
    } info{124, 0, "Quarterly report", "Ann"};
    EXPECT_EQ(ExtEscape(dc, ESC_SETJOBINFO, 124, reinterpret_cast<LPCSTR>(&info), 0, nullptr), 1);

    DOCINFO di = docInfo("escapes");
    ASSERT_GT(StartDoc(dc, &di), 0);
    EXPECT_EQ(ExtEscape(dc, ESC_GETJOBSTATE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&state)), 1);
    EXPECT_EQ(state, 2u);
    // Before the first page the get escapes answer.
    Dept got{};
    EXPECT_EQ(ExtEscape(dc, ESC_GETDEPTCODE, 0, nullptr, 40, reinterpret_cast<LPSTR>(&got)), 1);
    EXPECT_EQ(got.size, 40u);
    EXPECT_STREQ(got.id, "ACCT-7");
    Info gotInfo{};
    EXPECT_EQ(ExtEscape(dc, ESC_GETJOBINFO, 0, nullptr, 124, reinterpret_cast<LPSTR>(&gotInfo)), 1);
    EXPECT_STREQ(gotInfo.name, "Quarterly report");
    EXPECT_STREQ(gotInfo.user, "Ann");
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(ExtEscape(dc, ESC_GETJOBSTATE, 0, nullptr, 4, reinterpret_cast<LPSTR>(&state)), 1);
    EXPECT_EQ(state, 6u);
    // After the first page has begun: 1 and the output untouched.
    Dept untouched{7, 7, "x"};
    EXPECT_EQ(ExtEscape(dc, ESC_GETDEPTCODE, 0, nullptr, 40, reinterpret_cast<LPSTR>(&untouched)),
              1);
    EXPECT_EQ(untouched.size, 7u);
    DWORD four = 0;
    EXPECT_EQ(ExtEscape(dc, ESC_ENDDOCPOST, 4, reinterpret_cast<LPCSTR>(&four), 0, nullptr), 1);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto js = readJob("escapes");
    // The job information and the copies reached the header.
    auto has = [&](const std::string& line) {
        return std::find(js.pjl.begin(), js.pjl.end(), line) != js.pjl.end();
    };
    EXPECT_TRUE(has("SET COPIES=3"));
    EXPECT_TRUE(has("SET JOBNAME=\"escapes\""));
}

// Two black bars, one along the top and one down the left side, drawn on a DC or set in a
// picture of the given size.
void drawBars(HDC dc) {
    PatBlt(dc, 40, 40, 600, 100, BLACKNESS);
    PatBlt(dc, 40, 40, 100, 400, BLACKNESS);
}
PnmImage barsPicture(int width, int height) {
    PnmImage p;
    p.width = width;
    p.height = height;
    p.maxval = 1;
    p.samples.assign(std::size_t(width) * std::size_t(height), 0);
    for (auto [x0, y0, w, h] : {std::array{40, 40, 600, 100}, std::array{40, 40, 100, 400}})
        for (int y = y0; y < y0 + h && y < height; ++y)
            for (int x = x0; x < x0 + w && x < width; ++x)
                p.samples[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
    return p;
}

// A ResetDC to landscape between two pages of a document: the DC takes the landscape page and
// the driver prints the second page turned onto the sheet, as pamflip turns the picture.
TEST_F(DriverDc, ResetDcInsideADocumentChangesTheNextPage) {
    Devmode dm = rasterDevmode(300);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    DOCINFO di = docInfo("reset");
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawBars(dc);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_LT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    Devmode landscape = dm;
    landscape.pub.dmOrientation = 2;
    ASSERT_EQ(ResetDC(dc, &landscape.pub), dc);
    EXPECT_GT(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ASSERT_GT(StartPage(dc), 0);
    drawBars(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto js = readJob("reset");
    ASSERT_TRUE(js.error.empty()) << js.error;
    EXPECT_EQ(js.pages, 2);
    EXPECT_EQ(js.pagesEnded, 2);
    EXPECT_EQ(std::count(js.pjl.begin(), js.pjl.end(), "ENTER LANGUAGE=GDI"), 1);
    PnmImage first = stackPage(js, 1, m_dir);
    PnmImage second = stackPage(js, 2, m_dir);
    ASSERT_GT(first.width, 0);
    ASSERT_GT(second.width, 0);
    auto differing = [](const PnmImage& a, const PnmImage& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
            n += a.samples[i] != b.samples[i];
        return n + (a.samples.size() > b.samples.size() ? a.samples.size() - b.samples.size()
                                                        : b.samples.size() - a.samples.size());
    };
    EXPECT_EQ(differing(first, barsPicture(first.width, first.height)), 0u);
    // The landscape page is as wide as the sheet is tall.
    orvia::testing::writePnm(m_dir / "landscape.pbm", barsPicture(second.height, second.width));
    auto r = orvia::testing::runProgram({"/bin/sh", "-c", "pamflip -r90 \"$0\" > \"$1\"",
                                         (m_dir / "landscape.pbm").string(),
                                         (m_dir / "turned.pbm").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    PnmImage turned = orvia::testing::readPnm(m_dir / "turned.pbm");
    ASSERT_EQ(turned.width, second.width);
    ASSERT_EQ(turned.height, second.height);
    EXPECT_EQ(differing(second, turned), 0u);
}

TEST_F(DriverDc, AbortInsideAPageEndsTheStreamWithTheExitSequence) {
    Devmode dm = rasterDevmode(300);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    DOCINFO di = docInfo("aborted");
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawPage(dc);
    EXPECT_EQ(ExtEscape(dc, ESC_ABORTJOB, 0, nullptr, 0, nullptr), 1);
    EXPECT_LE(EndPage(dc), 0);
    EXPECT_EQ(StartPage(dc), 0); // nothing more for this job
    EndDoc(dc);
    DeleteDC(dc);
    auto js = readJob("aborted");
    EXPECT_TRUE(js.error.empty()) << js.error;
    EXPECT_TRUE(js.startsWithExit);
    EXPECT_TRUE(js.endsWithExit);
    EXPECT_FALSE(js.imageOpen);
    EXPECT_EQ(js.pagesEnded, 0);
}

// The engine's clock for the abort-poll test: every reading is a second later. The abort
// procedure notes the clock at each call and refuses from its `refuseAt`th call on.
std::atomic<ULONG> g_clock{1};
ULONG fakeClock() {
    return g_clock += 1000;
}
std::vector<ULONG> g_asked;
std::size_t g_refuseAt = 0;
BOOL CALLBACK notingAbortProc(HDC, int) {
    g_asked.push_back(g_clock.load());
    return g_refuseAt == 0 || g_asked.size() < g_refuseAt ? TRUE : FALSE;
}

TEST_F(DriverDc, InsideAPageTheAbortProcedureIsAskedEveryFiveSeconds) {
    orvia::ddi::setTickSource(&fakeClock);
    struct Case {
        const char* doc;
        std::size_t refuseAt; // 0: never
    };
    for (Case c : {Case{"polled", 0}, Case{"refused", 3}}) {
        SCOPED_TRACE(c.doc);
        g_asked.clear();
        g_refuseAt = c.refuseAt;
        Devmode dm = rasterDevmode(600);
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        ASSERT_NE(dc, nullptr);
        DOCINFO di = docInfo(c.doc);
        ASSERT_GT(StartDoc(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        drawPage(dc);
        SetAbortProc(dc, &notingAbortProc);
        int ended = EndPage(dc);
        // The first call is EndPage's own; the rest come from the driver's polls while it
        // sends the page, each at least five seconds of the clock after the one before.
        ASSERT_GE(g_asked.size(), c.refuseAt ? c.refuseAt : 3u);
        for (std::size_t i = 2; i < g_asked.size(); ++i) {
            EXPECT_GE(g_asked[i] - g_asked[i - 1], 5000u) << i;
        }
        if (c.refuseAt) {
            EXPECT_EQ(g_asked.size(), c.refuseAt); // nobody asks again once it said stop
            EXPECT_LE(ended, 0);
            AbortDoc(dc);
        } else {
            EXPECT_GT(ended, 0);
            EXPECT_GT(EndDoc(dc), 0);
        }
        DeleteDC(dc);
        if (!c.refuseAt) {
            auto js = readJob(c.doc);
            EXPECT_TRUE(js.error.empty()) << js.error;
            EXPECT_EQ(js.pagesEnded, 1);
        } else {
            EXPECT_NE(waitJob(c.doc), "printed");
        }
    }
    orvia::ddi::setTickSource(nullptr);
}

TEST_F(DriverDc, TrayChangeVariableFollowsTheDevmode) {
    for (WORD change : {WORD(0), WORD(1)}) {
        SCOPED_TRACE(change);
        Devmode dm = rasterDevmode(300);
        dm.priv.wChangeTray = change;
        auto js = printBlank("Mirror", dm, "tray" + std::to_string(change));
        ASSERT_TRUE(js.error.empty()) << js.error;
        std::string want = change ? "SET TRAYCHANGE=ON" : "SET TRAYCHANGE=OFF";
        EXPECT_NE(std::find(js.pjl.begin(), js.pjl.end(), want), js.pjl.end());
    }
}

// The finishing lines of the job header on the finisher model: covers and their trays, the
// output bin, staple and punch positions, the toner mode, and the sides of a copy when the
// player's reprint repeats the document. Each case lists every finishing line its job must hold.
struct FinishingCase {
    const char* name;
    std::function<void(DRVPRIVATE&, DEVMODEA&)> set;
    std::vector<std::string> lines;
    // The staple command of the job set-up: only for a position of the installed finisher.
    bool staples = false;
};

TEST_F(DriverDc, FinishingVariablesFollowTheDevmode) {
    installDriver("Orvia MF4260", "mf4260");
    addPrinter("Finisher", "FILE:", "Orvia MF4260");
    auto copies = [](DEVMODEA& d, short n) {
        d.dmFields |= DM_COPIES | DM_COLLATE;
        d.dmCopies = n;
        d.dmCollate = 1;
    };
    const FinishingCase cases[] = {
        {"front-cover",
         [](DRVPRIVATE& p, DEVMODEA&) {
             p.wCoverFlags = 1, p.wFrontCoverSource = 4;
             p.wFinisherUnit = 5, p.wOutputTray = 0x0201, p.wStaple = 1, p.wPunch = 2;
         },
         {"SET COVER=FRONT", "SET FRONTCOVER=PRINTED", "SET FRONTCOVERTRAY=MP",
          "SET OUTBIN=\"Finisher Tray\"", "SET STAPLE=Left", "SET PUNCH=Left",
          "SET STAPLENAME=\"Left 1 position\"", "SET TONERMODE=Normal"},
         true},
        {"back-cover",
         [](DRVPRIVATE& p, DEVMODEA&) {
             p.wCoverFlags = 2, p.wBackCoverSource = 1;
             p.wFinisherUnit = 5, p.wOutputTray = 0x0301, p.wStaple = 6, p.wPunch = 3;
             p.wTonerSave = 1;
         },
         {"SET COVER=BACK", "SET BACKCOVER=PRINTED", "SET BACKCOVERTRAY=\"Tray 1 (250 sheets)\"",
          "SET OUTBIN=\"Bin 1\"", "SET STAPLE=Saddle", "SET PUNCH=Right",
          "SET STAPLENAME=\"Saddle Stitch\"", "SET TONERMODE=Fine"},
         true},
        // Elements without a printable text or without the position give no line.
        {"both-covers",
         [](DRVPRIVATE& p, DEVMODEA&) {
             p.wCoverFlags = 3, p.wFrontCoverSource = 1, p.wBackCoverSource = 4;
             p.wFinisherUnit = 5, p.wOutputTray = 0x0302, p.wStaple = 3, p.wPunch = 1;
             p.wTonerSave = 2;
         },
         {"SET COVER=BOTH", "SET FRONTCOVER=PRINTED", "SET FRONTCOVERTRAY=T1",
          "SET BACKCOVER=PRINTED", "SET BACKCOVERTRAY=\"Multi-purpose Tray\""}},
        // Without a finisher the standard unit's inner tray; staples only on the finisher, so a
        // staple position left in the settings asks the device for none.
        {"printed-front-cover",
         [](DRVPRIVATE& p, DEVMODEA&) {
             p.wCoverFlags = 1, p.wFrontCoverPrinted = 1;
             p.wOutputTray = 0x0001, p.wStaple = 1;
         },
         {"SET OUTBIN=\"Inner Tray\"", "SET TONERMODE=Normal"}},
        // The player's reprint with copies the driver makes: sides of one copy, and no covers
        // (they go with the copies the device makes).
        {"reprint",
         [&](DRVPRIVATE& p, DEVMODEA& d) {
             p.dwJobFlags = 4, p.wCopyMode = 1, p.dwSidesPerCopy = 7, p.wCoverFlags = 3;
             p.wOutputTray = 0x0000;
             copies(d, 3);
         },
         {"SET SIDESPERCOPY=7", "SET OUTBIN=\"Face Down Tray\"", "SET TONERMODE=Normal"}},
        // Printed directly nobody repeats the document: the device makes the copies and the
        // covers stay.
        {"direct-copies",
         [&](DRVPRIVATE& p, DEVMODEA& d) {
             p.wCopyMode = 1, p.dwSidesPerCopy = 7, p.wCoverFlags = 1, p.wFrontCoverSource = 4;
             p.wOutputTray = 0x0000;
             copies(d, 3);
         },
         {"SET COVER=FRONT", "SET FRONTCOVER=PRINTED", "SET FRONTCOVERTRAY=MP",
          "SET OUTBIN=\"Face Down Tray\"", "SET TONERMODE=Normal"}},
    };
    const std::vector<std::string> keys{
        "COVER",  "FRONTCOVER", "FRONTCOVERTRAY", "BACKCOVER", "BACKCOVERTRAY", "OUTBIN",
        "STAPLE", "PUNCH",      "STAPLENAME",     "TONERMODE", "SIDESPERCOPY"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Devmode dm = rasterDevmode(300);
        c.set(dm.priv, dm.pub);
        auto js = printBlank("Finisher", dm, c.name);
        ASSERT_TRUE(js.error.empty()) << js.error;
        std::vector<std::string> got;
        for (const auto& l : js.pjl) {
            std::string key = l.rfind("SET ", 0) == 0 ? l.substr(4, l.find('=') - 4) : "";
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                got.push_back(l);
        }
        std::vector<std::string> want = c.lines;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        const auto staple = std::find_if(js.commands.begin(), js.commands.end(),
                                         [](const auto& k) { return k.opcode == 'L'; });
        EXPECT_EQ(staple != js.commands.end(), c.staples);
    }
}

TEST_F(DriverDc, BadDevmodeIsRevisedBeforeUse) {
    Devmode dm = rasterDevmode(300);
    dm.pub.dmFields |= DM_SCALE | DM_DUPLEX | DM_COLOR;
    dm.pub.dmOrientation = 7;
    dm.pub.dmScale = 401;
    dm.pub.dmCopies = 0;
    dm.pub.dmDuplex = 4;
    dm.pub.dmColor = 0;
    dm.pub.dmPrintQuality = -3;
    dm.priv.wQuality = 9;
    dm.priv.wStaple = 9;
    dm.priv.dwJobInfoFlags = 3;
    std::strcpy(dm.priv.szJobName, "report\r\n@PJL SET INJECTED=1\x1b");
    std::strcpy(dm.priv.szUserName, "ann\"x");
    HDC dc = CreateDC("WINSPOOL", "Mirror", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600); // the quality's resolution, at scale 100
    DOCINFO di = docInfo("revised");
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto js = readJob("revised");
    ASSERT_TRUE(js.error.empty()) << js.error;
    auto has = [&](const std::string& line) {
        return std::find(js.pjl.begin(), js.pjl.end(), line) != js.pjl.end();
    };
    EXPECT_TRUE(has("SET ORIENTATION=PORTRAIT"));
    EXPECT_TRUE(has("SET COPIES=1"));
    EXPECT_TRUE(has("SET RESOLUTION=600"));
    EXPECT_TRUE(has("SET JOBINFO=\"report  @PJL SET INJECTED=1 \""));
    EXPECT_TRUE(has("SET JOBUSER=\"ann x\""));
    for (const auto& l : js.pjl)
        EXPECT_EQ(l.rfind("SET INJECTED", 0), std::string::npos) << l;
    EXPECT_TRUE(js.crlf);
    EXPECT_TRUE(has("SET ECONOMODE=OFF"));
    EXPECT_TRUE(has("SET PAGEPROTECT=AUTO"));
    EXPECT_FALSE(has("SET IGNORED=1"));
}

using Edits = std::vector<std::pair<std::string, std::string>>;

// The MF 4250's model with each edit's text replaced once, as the driver of a new printer on
// FILE: named `printer`.
void addEditedPrinter(const std::string& printer, const Edits& edits) {
    std::ifstream in(fs::path(ORVIA_SOURCE_DIR) / "driver/models/mf4250.ndf.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const auto& [from, to] : edits) {
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    }
    auto model = orvia::driver::compileNdf(text);
    ASSERT_TRUE(model.ok) << model.error;
    const std::string file = "mf4250-" + printer + ".ndf";
    {
        std::ofstream out(driverFolder() / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(model.image.data()),
                  std::streamsize(model.image.size()));
    }
    const std::string driver = "Orvia MF4250 " + printer;
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(driver.c_str());
    d.pDriverPath = const_cast<LPSTR>("rendercore64.DLL");
    d.pDataFile = const_cast<LPSTR>(file.c_str());
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    addPrinter(printer, "FILE:", driver);
}

// A 256-entry tone curve as the model's hex bytes.
std::string curveBytes(const std::function<int(int)>& level) {
    std::string hex;
    char pair[3];
    for (int j = 0; j < 256; ++j) {
        std::snprintf(pair, sizeof pair, "%02x", std::clamp(level(j), 0, 255));
        hex += pair;
    }
    return hex;
}
// Inputs up to 128 + shift come out `shift` levels darker; above, the curve climbs to 254, so
// white stays white.
std::string darkerCurve(int shift) {
    return curveBytes([shift](int j) {
        const int knee = 128 + shift;
        return j <= knee ? j - shift : 128 + (j - knee) * 126 / (127 - shift);
    });
}
std::string lighterCurve(int shift) {
    return curveBytes([shift](int j) { return j + shift; });
}

// A printer whose model asks for colour bands (bit 27 of its halftones' flags): the engine
// draws 24-bit bands and the driver turns them to gray and halftones them. Halftones 1 and 2
// name the threshold matrices 2 (4 x 4, thresholds 8 to 248) and 3 (all 200); halftones 3 and 4
// name matrix 2 with a curve of their own (4: 32 levels darker), used instead of the quality's
// curve (3) or after it (4). Quality 1 has curve 3 (64 levels lighter); the contrast curve is
// contrast - 1 + 2 (1: curve 2, 64 levels darker; 2: curve 3; 5: none), added to the others.
void addColourPrinter() {
    addEditedPrinter("Colour",
                     {{"element 1 name_id=3288 0 0 0 0 end element 2 name_id=3287 1 0 0 0 end",
                       "element 1 3288 0 0x8000000 2 0 end element 2 3287 1 0x8000000 3 0 end "
                       "element 3 0 0 0x8200000 2 4 end element 4 0 0 0x8400000 2 4 end"},
                      {"element id=1 8 8 0 bytes",
                       "element id=2 4 4 0 bytes \"08182838485868788898a8b8c8d8e8f8\" end "
                       "element id=3 2 2 0 bytes \"c8c8c8c8\" end element id=1 8 8 0 bytes"},
                      {"item 69 count list element 1 0 zeros 256 end",
                       "item 69 count list element 1 0 zeros 256 end element 2 0 bytes \"" +
                           darkerCurve(64) + "\" end element 3 0 bytes \"" + lighterCurve(64) +
                           "\" end element 4 0 bytes \"" + darkerCurve(32) + "\" end"},
                      {"element id=1 0 0 0 flags=0 0 0 600 600 0 0 0 0",
                       "element id=1 0 0 0 flags=0 0 0 600 600 0 3 0 0"},
                      {"default=3 0 0 end", "default=3 0x400000 2 end"}});
}

// A grey square (gray 128) and a black one on the colour printer, with the settings that
// choose the threshold matrix and the tone curves.
void printColourPage(const DOCINFO& di, WORD halftone = 1, WORD quality = 2, WORD contrast = 5) {
    Devmode dm = rasterDevmode(300);
    dm.priv.wHalftone = halftone;
    dm.priv.wQuality = quality;
    dm.priv.wContrast = contrast;
    HDC dc = CreateDC("WINSPOOL", "Colour", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    RECT half{100, 100, 600, 600};
    FillRect(dc, &half, gray);
    DeleteObject(gray);
    RECT black{700, 100, 900, 300};
    FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
}

// The share of black dots in a rectangle of the page.
double blackShare(const PnmImage& page, int x0, int y0, int x1, int y1) {
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += page.samples[std::size_t(y) * std::size_t(page.width) + std::size_t(x)];
    return double(n) / double((x1 - x0) * (y1 - y0));
}

TEST_F(DriverDc, ColourBandsAreHalftonedIntoThePage) {
    addColourPrinter();
    printColourPage(docInfo("colour"));
    auto js = readJob("colour");
    ASSERT_TRUE(js.error.empty()) << js.error;
    PnmImage page = stackPage(js, 1, m_dir);
    ASSERT_GT(page.width, 900);
    EXPECT_GT(blackShare(page, 100, 100, 600, 600), 0.2); // a halftone, neither white nor solid
    EXPECT_LT(blackShare(page, 100, 100, 600, 600), 0.8);
    EXPECT_EQ(blackShare(page, 700, 100, 900, 300), 1.0);
    EXPECT_EQ(blackShare(page, 1000, 700, 1400, 1100), 0.0);
}

// A colour page halftoned in one band or in many comes back dot for dot the same: each band
// is filled from its own rows of the page and halftoned in the page's phase, down to the last
// rows of the page.
TEST_F(DriverDc, ColourPagesComeBackAlikeInOneBandOrMany) {
    addColourPrinter();
    const fs::path ini = driverFolder() / "DOVARIVU.INI";
    struct BandCase {
        const char* name;
        const char* maxBandSize;
    };
    // 64 MB hold the whole 300 dpi page at 24 bits; 200,000 bytes are 24 of its rows.
    const BandCase cases[] = {{"one-band", "67108864"}, {"bands", "200000"}};
    PnmImage pages[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        std::ofstream(ini) << "[DEBUG]\nMaxBandSize=" << cases[i].maxBandSize << "\n";
        const std::string doc = std::string("alike-") + cases[i].name;
        Devmode dm = rasterDevmode(300);
        dm.priv.wHalftone = 1;
        dm.priv.wQuality = 2;
        dm.priv.wContrast = 5;
        HDC dc = CreateDC("WINSPOOL", "Colour", nullptr, &dm.pub);
        ASSERT_NE(dc, nullptr);
        const int height = GetDeviceCaps(dc, VERTRES);
        DOCINFO di = docInfo(doc);
        ASSERT_GT(StartDoc(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        RECT column{100, 3, 600, height};
        FillRect(dc, &column, gray);
        DeleteObject(gray);
        RECT bottom{700, height - 200, 900, height};
        FillRect(dc, &bottom, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        auto js = readJob(doc);
        ASSERT_TRUE(js.error.empty()) << js.error;
        pages[i] = stackPage(js, 1, m_dir);
        ASSERT_GT(pages[i].height, height - 1);
        EXPECT_EQ(blackShare(pages[i], 700, height - 200, 900, height), 1.0);
        EXPECT_NEAR(blackShare(pages[i], 100, height - 400, 600, height), 0.5, 0.01);
    }
    std::error_code ec;
    fs::remove(ini, ec);
    ASSERT_EQ(pages[0].width, pages[1].width);
    ASSERT_EQ(pages[0].height, pages[1].height);
    EXPECT_TRUE(pages[0].samples == pages[1].samples);
}

// The halftone setting chooses the threshold matrix; the quality, the halftone and the
// contrast choose the tone curves moved into it. Gray 128 against the thresholds 8, 24 ... 248
// leaves half the dots black; a curve 64 levels lighter moves the thresholds down by 64 (a
// quarter black), one 64 darker up by 64 (three quarters), one 32 darker up by 32 (ten of
// sixteen); the lighter then the 32 darker leave six of sixteen. White stays white.
TEST_F(DriverDc, HalftoneQualityAndContrastShapeTheHalftone) {
    addColourPrinter();
    struct Case {
        const char* name;
        WORD halftone, quality, contrast;
        double black;
    };
    const Case cases[] = {
        {"the selected halftone's matrix, no curve", 1, 2, 5, 0.5},
        {"another halftone, another matrix (all 200)", 2, 2, 5, 1.0},
        {"the quality's curve, lighter", 1, 1, 5, 0.25},
        {"the halftone's own curve instead of the quality's", 3, 1, 5, 10.0 / 16},
        {"the halftone's own curve after the quality's", 4, 1, 5, 6.0 / 16},
        {"a low contrast darkens", 1, 2, 1, 0.75},
        {"the next contrast lightens", 1, 2, 2, 0.25},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = "tone" + std::to_string(++n);
        printColourPage(docInfo(doc), c.halftone, c.quality, c.contrast);
        auto js = readJob(doc);
        ASSERT_TRUE(js.error.empty()) << js.error;
        PnmImage page = stackPage(js, 1, m_dir);
        ASSERT_GT(page.width, 900);
        EXPECT_NEAR(blackShare(page, 100, 100, 600, 600), c.black, 0.01);
        EXPECT_EQ(blackShare(page, 700, 100, 900, 300), 1.0);
        EXPECT_EQ(blackShare(page, 1000, 700, 1400, 1100), 0.0);
    }
}

// What the driver tells the engine about halftoning on a device surface: the printer's
// "CurDevHTInfo" (flags, pattern size, device pels, colour information) only at its exact size
// of 132 bytes, else the built-in colours and a pattern size by resolution; a pattern size
// above 15 becomes 5 and the device pels follow the scale.
TEST_F(DriverDc, DeviceHalftoneInfoIsTakenOnlyAtItsSize) {
    struct Case {
        const char* name;
        std::size_t size;
        DWORD pattern;
        ULONG wantPattern, wantPels;
        LONG wantRed[2];
        LONG wantGreenX;
    };
    const Case cases[] = {
        {"none", 0, 0, 7, 0, {6380, 3350}, 2345},
        {"the device's", 132, 9, 9, 150, {6000, 3000}, 0},
        {"a pattern size too large", 132, 20, 5, 150, {6000, 3000}, 0},
        {"one byte short", 131, 9, 7, 0, {6380, 3350}, 2345},
        {"one byte over", 133, 9, 7, 0, {6380, 3350}, 2345},
    };
    Devmode dm = rasterDevmode(600);
    dm.priv.wGraphicsMode = 0; // the device surface
    dm.pub.dmFields |= DM_SCALE;
    dm.pub.dmScale = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinter("Office", &printer, nullptr));
        if (c.size) {
            std::vector<BYTE> value(c.size, 0);
            const DWORD head[3] = {0, c.pattern, 300};
            const LONG red[2] = {6000, 3000};
            std::memcpy(value.data(), head, sizeof head);
            std::memcpy(value.data() + sizeof head, red, sizeof red);
            EXPECT_EQ(SetPrinterData(printer, const_cast<LPSTR>("CurDevHTInfo"), REG_BINARY,
                                     value.data(), DWORD(value.size())),
                      DWORD(ERROR_SUCCESS));
        }
        ClosePrinter(printer);
        auto host = orvia::ddi::DriverHost::open("Office", &dm.pub);
        ASSERT_TRUE(host);
        const GDIINFO& gi = host->gdiInfo();
        EXPECT_EQ(gi.ulHTPatternSize, c.wantPattern);
        EXPECT_EQ(gi.ulDevicePelsDPI, c.wantPels);
        EXPECT_EQ(gi.ciDevice.Red.x, c.wantRed[0]);
        EXPECT_EQ(gi.ciDevice.Red.y, c.wantRed[1]);
        EXPECT_EQ(gi.ciDevice.Green.x, c.wantGreenX);
    }
}

// The selected halftone's flags say whether the device takes colour (the surface's depth on a
// device surface): both colour bits, or none and a quality without them, take none.
TEST_F(DriverDc, HalftoneFlagsDecideWhetherTheDeviceTakesColour) {
    struct Case {
        const char* printer;
        const char* halftoneFlags;
        const char* qualityFlags;
        ULONG bits;
    };
    const Case cases[] = {
        {"Both", "0x3", "0", 1},     {"Second", "0x2", "0", 24}, {"First", "0x11", "0", 24},
        {"Quality", "0", "0x2", 24}, {"Neither", "0", "0", 1},   {"Grey", "0", "0x3", 1},
    };
    Devmode dm = rasterDevmode(600);
    dm.priv.wGraphicsMode = 0;
    dm.priv.wHalftone = 2; // its matrix is the model's pattern 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        addEditedPrinter(c.printer,
                         {{"element 2 name_id=3287 1 0 0 0 end",
                           std::string("element 2 3287 1 ") + c.halftoneFlags + " 0 0 end"},
                          {"element id=2 0 0 0 flags=0 ",
                           std::string("element id=2 0 0 0 flags=") + c.qualityFlags + " "}});
        auto host = orvia::ddi::DriverHost::open(c.printer, &dm.pub);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->gdiInfo().cBitsPixel, c.bits);
    }
}

TEST_F(DriverDc, BandDumpsGoToAPrivateFolderAndHoldThePage) {
    addColourPrinter();
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(sizeof temp, temp), 0u);
    // Without the debug settings nothing is dumped.
    printColourPage(docInfo("plain"));
    EXPECT_EQ(waitJob("plain"), "printed");
    for (const auto& e : fs::directory_iterator(temp)) {
        EXPECT_EQ(e.path().filename().string().rfind("banddump", 0), std::string::npos);
    }
    // A drive setting that tries to leave the folder only names it.
    {
        std::ofstream ini(driverFolder() / "DOVARIVU.INI");
        ini << "[DEBUG]\nOutputBandBitmap=1\nCNV24TO8=1\nCNV8TO1=1\nDriv=D:\\..\\..\n";
    }
    printColourPage(docInfo("dumped"));
    auto js = readJob("dumped");
    ASSERT_TRUE(js.error.empty()) << js.error;
    PnmImage page = stackPage(js, 1, m_dir);
    fs::path folder = fs::path(temp) / "banddump-D";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    struct Dump {
        const char* name;
        int bits;
    };
    for (Dump d : {Dump{"Na24_1.BMP", 24}, Dump{"N24to8_1.BMP", 8}, Dump{"N8to1_1.BMP", 1}}) {
        SCOPED_TRACE(d.name);
        auto bytes = readBytes(folder / d.name);
        ASSERT_GT(bytes.size(), 54u);
        auto u32 = [&](std::size_t at) {
            return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                   std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
        };
        std::uint32_t palette = d.bits == 8 ? 1024 : d.bits == 1 ? 8 : 0;
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(u32(2), bytes.size());
        EXPECT_EQ(u32(10), 54 + palette);
        EXPECT_EQ(u32(34), bytes.size() - 54 - palette);
        EXPECT_EQ(int(u32(22)), page.height);
        EXPECT_EQ(bytes[28], d.bits);
        std::uint32_t width = u32(18);
        std::size_t stride = ((std::size_t(width) * std::size_t(d.bits) + 31) / 32) * 4;
        EXPECT_EQ(u32(34), stride * std::size_t(page.height));
        if (d.bits == 1) {
            // The halftoned rows, top row first, are the page that was printed (0 is black).
            int differing = 0;
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < std::min<int>(page.width, int(width)); ++x) {
                    int black = !((bytes[54 + 8 + std::size_t(y) * stride + std::size_t(x / 8)] >>
                                   (7 - x % 8)) &
                                  1);
                    differing +=
                        black !=
                        page.samples[std::size_t(y) * std::size_t(page.width) + std::size_t(x)];
                }
            EXPECT_EQ(differing, 0);
        }
    }
}

} // namespace

namespace {

// Two documents on one printer DC with a department ID (the job's department command): the
// second carries it only when the user asked for it to be kept.
TEST_F(DriverDc, ADepartmentIdGoesWithItsDocumentUnlessItIsKept) {
    struct Case {
        const char* name;
        BYTE flags;
        bool second;
    } cases[] = {{"used once", 0x1, false}, {"kept", 0x3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devmode dm = rasterDevmode(300);
        dm.priv.bDeptFlags = c.flags;
        std::strcpy(dm.priv.szDeptId, "4711");
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        ASSERT_NE(dc, nullptr);
        std::vector<bool> carried;
        for (const char* part : {"first", "second"}) {
            const std::string doc = std::string(c.name) + " " + part;
            const std::string out = (m_dir / (doc + ".prn")).string();
            DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
            ASSERT_GT(StartDoc(dc, &di), 0);
            ASSERT_GT(StartPage(dc), 0);
            ASSERT_GT(EndPage(dc), 0);
            ASSERT_GT(EndDoc(dc), 0);
            auto js = readJob(doc);
            ASSERT_TRUE(js.error.empty()) << js.error;
            carried.push_back(
                std::any_of(js.commands.begin(), js.commands.end(), [](const auto& c) {
                    return c.opcode == 'H' &&
                           std::string(c.params.begin(), c.params.end()).find("4711") == 0;
                }));
        }
        DeleteDC(dc);
        EXPECT_TRUE(carried[0]);
        EXPECT_EQ(carried[1], c.second);
    }
}

} // namespace
