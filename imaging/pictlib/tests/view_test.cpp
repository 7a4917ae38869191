// Zoom, fit, show and print of CDIB: the spreading rule, the zoom modes on fax pages, the fit
// sizes, showing offscreen and printing to PDF through the graphics layer.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/zoom.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/spool/devmode.h"
#include "platform/testing/file_printer.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;
using CSize = CDIB::CSize;

// A 1-bit page, entry 0 white and entry 1 black, with the pixels `black` says (y from the top).
BITMAPINFOHEADER* bilevel(int w, int h, const std::function<bool(int, int)>& black) {
    BITMAPINFOHEADER* dib = NewPackedDIB(w, h, 1, 2);
    RGBQUAD* t = DIBColorTable(dib);
    // Both entries are written because blackAt judges a pixel by its table colour, not by its bit.
    t[0] = {255, 255, 255, 0};
    t[1] = {0, 0, 0, 0};
    std::size_t stride = std::size_t(DIBRowBytes(w, 1));
    for (int y = 0; y < h; ++y) {
        // y counts from the top but rows are stored from the bottom, so y = 0 is the last row of
        // the block.
        BYTE* row = DIBBitsAddress(dib) + stride * std::size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (black(x, y)) {
                row[x / 8] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    return dib;
}

bool blackAt(const BITMAPINFOHEADER* dib, int x, int y) {
    std::size_t stride = std::size_t(DIBRowBytes(dib->biWidth, 1));
    const BYTE* row = DIBBitsAddress(dib) + stride * std::size_t(dib->biHeight - 1 - y);
    // The leftmost pixel is the top bit: x = 10 is read from byte 1 with a shift of 5. Going
    // through the table keeps the answer right if a result has its two entries the other way
    // round. It holds for 1-bit images with a positive height only.
    int v = (row[x / 8] >> (7 - x % 8)) & 1;
    return DIBColorTable(dib)[v].rgbBlue == 0;
}

// Frees dib once the image has taken it, so a caller must not use or free the block afterwards.
// ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
void hold(CDIB& image, BITMAPINFOHEADER* dib, RESOLUTION res = {200, 200, 2}) {
    ASSERT_TRUE(image.SetDIBObject(dib, res));
    FreeDIBBlock(dib);
}

TEST(Spreading, SpansShareEveryPixel) {
    // 10 over 4 gives 2 each with 2 left over, and the extras are spread out instead of bunched at
    // the front.
    EXPECT_EQ(SpreadSpans(10, 4, 100), (std::vector<int>{3, 2, 3, 2}));
    EXPECT_EQ(SpreadSpans(10, 4, 256), (std::vector<int>{3, 2, 3, 2}));
    // The pairs cover exact halves, uneven ratios, a single extra (100 over 99), equal counts, and
    // more slots than pixels (3 over 7), where some slots have to be empty.
    const int cases[][2] = {{1728, 864}, {2200, 1100}, {1728, 700}, {7, 3},
                            {100, 99},   {5, 5},       {3, 7}};
    for (const auto& c : cases) {
        for (int scale : {100, 256}) {
            std::vector<int> s = SpreadSpans(c[0], c[1], scale);
            int sum = 0;
            for (int v : s) {
                sum += v;
            }
            EXPECT_EQ(sum, c[0]) << c[0] << " over " << c[1];
            // With 3 over 7 the quotient is 0, so the first slot must get 1.
            if (c[0] % c[1]) {
                EXPECT_EQ(s[0], c[0] / c[1] + 1); // the first slot always has an extra
            }
        }
    }
}

TEST(Zoom, ZeroSidesAndOwnSize) {
    CDIB image;
    hold(image, bilevel(40, 30, [](int, int) { return false; }));
    // One zero side is accepted but leaves no zoomed copy, whereas two zero sides stand for the
    // image's own size.
    CSize half(0, 5);
    EXPECT_EQ(image.SetZoom(half), 1);
    EXPECT_EQ(image.GetZoomDIBAddress(), nullptr);
    CSize own(0, 0);
    EXPECT_EQ(image.SetZoom(own), 1);
    EXPECT_EQ(image.GetShowDIBSize(), CSize(40, 30));
    EXPECT_EQ(image.GetZoomDIBAddress(), nullptr);
    CDIB empty;
    CSize some(10, 10);
    EXPECT_EQ(empty.SetZoom(some), 0);
    EXPECT_EQ(empty.GetErrorInformation(), kErrorNoImage);
}

TEST(Zoom, FaxPageHalvedKeepsThinLinesByMode) {
    // One-pixel vertical lines at every 10th column and horizontal ones at every 10th row,
    // half of them on odd positions.
    auto line = [](int x, int y) { return (x % 10 == 3) || (y % 10 == 7); };
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        CDIB image;
        hold(image, bilevel(1728, 2200, line));
        image.SetZoomMode(mode);
        CSize size(864, 1100);
        ASSERT_EQ(image.SetZoom(size), 1);
        const BITMAPINFOHEADER* z = image.GetZoomDIBAddress();
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->biWidth, 864);
        EXPECT_EQ(z->biHeight, 1100);
        int keptColumns = 0;
        // The lines stand on source columns 3, 13, up to 1723, which is 173 of them. Target column
        // 1 covers sources 2 and 3, so it is black only if the odd one counts. Row 3 is left out
        // of the check because it covers source rows 6 and 7, and the horizontal line in row 7
        // could blacken every column there.
        for (int x = 0; x < 864; ++x) {
            keptColumns +=
                blackAt(z, x, 0) && blackAt(z, x, 1) && blackAt(z, x, 2) && blackAt(z, x, 4);
        }
        // Mode 2 keeps all 173 lines; sampling takes even source columns only and the lines
        // stand on odd ones.
        EXPECT_EQ(keptColumns, mode == 2 ? 173 : 0);
    }
}

TEST(Zoom, GrayModeFollowsTheTable) {
    // Blocks of 2 x 2 with c set bits give index 255, 192, 128, 64, 0.
    CDIB image;
    // For block k the right side takes the values 0, 1, 2 and 3 over its four pixels, so exactly k
    // of them are set. The five blocks thus run through every possible count, from 0 to 4.
    hold(image, bilevel(10, 2, [](int x, int y) { return (x / 2) * 1 > (y * 2 + x % 2); }));
    image.SetZoomMode(3);
    CSize size(5, 1);
    ASSERT_EQ(image.SetZoom(size), 1);
    const BITMAPINFOHEADER* z = image.GetZoomDIBAddress();
    ASSERT_EQ(z->biBitCount, 8);
    const BYTE* row = DIBBitsAddress(z);
    // Block k covers x = 2k, 2k + 1 on rows 0 and 1: set when k > 2y + x%2.
    const BYTE want[5] = {255, 192, 128, 64, 0};
    for (int k = 0; k < 5; ++k) {
        int c = 0;
        for (int y = 0; y < 2; ++y) {
            for (int dx = 0; dx < 2; ++dx) {
                c += k > y * 2 + dx;
            }
        }
        // The index falls as set bits are added: block 1 has one bit set and must give 192.
        EXPECT_EQ(row[k], want[c]) << k;
    }
    // Entry 0 of the image is white (non-zero blue): the gray ramp rises.
    EXPECT_EQ(DIBColorTable(z)[0].rgbBlue, 0);
    EXPECT_EQ(DIBColorTable(z)[255].rgbBlue, 255);
}

TEST(Zoom, MixedZoomOnlyForBilevelPages) {
    CDIB fax;
    hold(fax, bilevel(100, 100, [](int x, int y) { return x == y; }));
    // Wider than the 100 x 100 image but lower, so one side is enlarged while the other is
    // reduced. The 1-bit page accepts this and the 24-bit one must refuse it.
    CSize wideLow(150, 50);
    EXPECT_EQ(fax.SetZoom(wideLow), 1);
    EXPECT_EQ(fax.GetShowDIBSize(), CSize(150, 50));
    CDIB colour;
    BITMAPINFOHEADER* dib = dibOf(smoothPicture(100, 100), 24);
    hold(colour, dib);
    EXPECT_EQ(colour.SetZoom(wideLow), 0);
    // With mode 7 set even a plain reduction to half size must fail, so the refusal comes from the
    // mode and not from the sides.
    fax.SetZoomMode(7);
    CSize smaller(50, 50);
    EXPECT_EQ(fax.SetZoom(smaller), 0);
}

TEST(Zoom, SixteenBitEnlargementIsLeftToTheDevice) {
    CDIB image;
    BITMAPINFOHEADER* dib = NewPackedDIB(8, 4, 16, 0);
    // The block itself is handed over and not freed here, unlike after SetDIBObject.
    image.SetDIBAddress(dib);
    CSize bigger(16, 8);
    EXPECT_EQ(image.SetZoom(bigger), 1);
    // Success without a copy: only the wanted size is recorded, and the image has to be stretched
    // when it is drawn.
    EXPECT_EQ(image.GetZoomDIBAddress(), nullptr);
    EXPECT_EQ(image.GetShowDIBSize(), CSize(16, 8));
}

TEST(Zoom, PaletteScreenGetsADitheredCopy) {
    BITMAPINFOHEADER* dib = dibOf(blockPicture(16, 8, 20), 8);
    {
        CDIB trueColour;
        RESOLUTION res{0, 0, 1};
        ASSERT_TRUE(trueColour.SetDIBObject(dib, res));
        CSize own(0, 0);
        ASSERT_EQ(trueColour.SetZoom(own), 1);
        EXPECT_EQ(trueColour.GetZoomDIBAddress(), nullptr);
    }
    // The screen depth is shared state outside the image, and it alone makes the difference
    // between the two blocks: the same picture at its own size needs no copy above but a 24-bit
    // one here.
    orvia::gdi::setScreenBitsPerPixel(8);
    {
        CDIB palette;
        RESOLUTION res{0, 0, 1};
        ASSERT_TRUE(palette.SetDIBObject(dib, res));
        CSize own(0, 0);
        ASSERT_EQ(palette.SetZoom(own), 1);
        const BITMAPINFOHEADER* z = palette.GetZoomDIBAddress();
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->biBitCount, 24);
        const BYTE* p = DIBBitsAddress(z);
        // 16 pixels of 3 bytes are one full row without padding. Each sample must be one of the
        // levels 0, 51, 102, 153, 204 or 255.
        for (int i = 0; i < 16 * 3; ++i) {
            EXPECT_EQ(p[i] % 51, 0) << i;
        }
        EXPECT_NE(palette.GetDIBPalette(), nullptr);
    }
    // Put back so that tests running later in the same process don't meet a palette screen.
    orvia::gdi::setScreenBitsPerPixel(32);
    FreeDIBBlock(dib);
}

TEST(Fit, SizesFromRectanglesAndTheDevice) {
    CDIB fax;
    hold(fax, bilevel(1728, 1100, [](int, int) { return false; }), {200, 100, 2});
    // The window is only 1000 high, yet the fitted height is 1100: FitWidth looks at the width
    // alone. The factor 200 / 100 makes up for the fax page's coarser vertical resolution.
    CRect window(0, 0, 864, 1000);
    ASSERT_EQ(fax.FitWidth(window), 1);
    // 864 * 1100 * 200 / (1728 * 100)
    EXPECT_EQ(fax.GetShowDIBSize(), CSize(864, 1100));
    CRect shorter(0, 0, 864, 550);
    ASSERT_EQ(fax.FitHeight(shorter), 1);
    EXPECT_EQ(fax.GetShowDIBSize(), CSize(432, 550)); // 550 * 1728 * 100 / (1100 * 200)
    ASSERT_EQ(fax.FitWindow(shorter), 1);             // the height limits
    EXPECT_EQ(fax.GetShowDIBSize(), CSize(432, 550));
    CRect wide(0, 0, 400, 5000);
    // Filling the height of 5000 would need a width of about 3927, so the width of 400 decides.
    // The height would be about 509.26, not a whole number, and only the width is checked.
    ASSERT_EQ(fax.FitWindow(wide), 1); // the width limits
    EXPECT_EQ(fax.GetShowDIBSize().cx, 400);

    CDC screen;
    ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
    ASSERT_EQ(fax.FitActual(&screen), 1);
    // Each side uses its own resolution at 96 dots per inch, with the fraction dropped: 829.44
    // becomes 829, and the height is 1056.
    EXPECT_EQ(fax.GetShowDIBSize(), CSize(1728 * 96 / 200, 1100 * 96 / 100));
    CDIB empty;
    EXPECT_EQ(empty.FitWidth(window), 0);
    EXPECT_EQ(empty.GetErrorInformation(), kErrorNoImage);
}

TEST(Show, DrawsOffscreenAtThePoint) {
    CDIB image;
    hold(image, bilevel(20, 10, [](int x, int y) { return x < 5 && y < 3; }));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    HDC screen = GetDC(nullptr);
    // The bitmap is made to match the screen because in GDI a new memory DC holds a monochrome
    // bitmap, and one made to match that would be monochrome too.
    bmp.Attach(CreateCompatibleBitmap(screen, 60, 40));
    ReleaseDC(nullptr, screen);
    dc.SelectObject(&bmp);
    dc.PatBlt(0, 0, 60, 40, WHITENESS);
    CPoint at(10, 20);
    image.ShowDIB(&dc, at);
    // The black corner of 5 x 3 pixels drawn at (10, 20) covers x 10 to 14 and y 20 to 22. The
    // four points are its first and last pixel and a neighbour on either side.
    EXPECT_EQ(dc.GetPixel(10, 20), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(14, 22), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 22), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(9, 20), RGB(255, 255, 255));
    // Doubled: shown from the zoomed copy.
    CSize twice(40, 20);
    ASSERT_EQ(image.SetZoom(twice), 1);
    CPoint origin(0, 0);
    dc.PatBlt(0, 0, 60, 40, WHITENESS);
    image.ShowDIB(&dc, origin);
    // Doubled, the corner is 10 x 6 pixels, so (9, 5) is its last pixel and x = 10 is already
    // white.
    EXPECT_EQ(dc.GetPixel(9, 5), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(10, 5), RGB(255, 255, 255));
    dc.SelectStockObject(WHITE_BRUSH);
}

TEST(Rect, CutOutsAndBadRectangles) {
    CDIB image;
    hold(image, bilevel(20, 10, [](int x, int) { return x == 9; }));
    CRect r(8, 2, 12, 6);
    BITMAPINFOHEADER* part = image.GetRectDIB(r);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->biWidth, 4);
    // The left edge goes down to its byte: column 9 of the image is column 1 of the cut-out.
    EXPECT_TRUE(blackAt(part, 1, 0));
    // The cut-out is a block of its own, which the caller has to free.
    FreeDIBBlock(part);
    // The right edge at 25 passes the image width of 20. Such a rectangle is refused as a whole,
    // not trimmed to the part inside.
    CRect outside(15, 0, 25, 5);
    EXPECT_EQ(image.GetRectDIB(outside), nullptr);
    EXPECT_EQ(image.GetErrorInformation(), kErrorRectangle);
}

DEVMODEA a4At(int dpi) {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    // dmFields says which members count, so each value set below needs its flag here.
    dm.dmFields = DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmPrintQuality = short(dpi);
    dm.dmYResolution = short(dpi);
    return dm;
}

TEST(Print, PagesOfAMultipageImageToPdf) {
    fs::path dir = orvia::testing::makeTempDirectory("print");
    fs::path tiff = dir / "pages.tif";
    for (int page = 0; page < 3; ++page) {
        CDIB image;
        hold(image,
             bilevel(400, 300 + 100 * page, [](int x, int y) { return x < 100 && y < 100; }));
        // Storing to the same path again adds a page, so the loop leaves one file of three pages
        // with heights 300, 400 and 500.
        ASSERT_TRUE(image.StoreDIBObject(tiff.c_str()));
    }
    CDIB reader;
    DWORD pages = reader.GetTotalPage(tiff.c_str());
    ASSERT_EQ(pages, 3u);
    DEVMODEA dm = a4At(100);
    CDC printer;
    ASSERT_TRUE(printer.CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, &dm));
    // doc keeps only a pointer to these characters, so the string has to outlive the print job.
    std::string pdf = (dir / "pages.pdf").string();
    DOCINFO doc{sizeof(DOCINFO), "pages", pdf.c_str(), nullptr, 0};
    ASSERT_GT(printer.StartDoc(&doc), 0);
    // Pages are numbered from 1. One reader is used throughout, and each load replaces the page it
    // held.
    for (DWORD p = 1; p <= pages; ++p) {
        ASSERT_TRUE(reader.LoadDIBObject(tiff.c_str(), int(p)));
        printer.StartPage();
        EXPECT_EQ(reader.PrintDIB(&printer, 0), 1);
        if (p == 1) {
            // 200 dpi printed at 100 dpi: the 100-pixel square is 50 device pixels.
            QImage page = orvia::gdi::imageOfDc(printer.GetSafeHdc());
            // The square covers device pixels 0 to 49. Column 50 is skipped, and the page is read
            // before EndPage, while the drawing is still on the DC.
            EXPECT_EQ(qGray(page.pixel(49, 49)), 0);
            EXPECT_EQ(qGray(page.pixel(51, 20)), 255);
        }
        printer.EndPage();
    }
    printer.EndDoc();
    std::string info;
    ASSERT_EQ(run({"pdfinfo", pdf}, dir / "info.txt"), 0);
    auto bytes = readBytes(dir / "info.txt");
    info.assign(bytes.begin(), bytes.end());
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    double w = 0, h = 0;
    auto at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos);
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
    // A4 is about 595.3 x 841.9 points. The page is whole pixels at 100 dpi, and 827 pixels come
    // to 595.44 points, so the tolerance has to allow for that rounding.
    EXPECT_NEAR(w, 595.3, 0.6);
    EXPECT_NEAR(h, 841.9, 0.6);
}

TEST(Print, ActualSizeRulesAndFitting) {
    DEVMODEA dm = a4At(100); // 827 x 1169 device pixels
    CDC printer;
    ASSERT_TRUE(printer.CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, &dm));
    std::string png = (orvia::testing::makeTempDirectory("print2") / "p.png").string();
    DOCINFO doc{sizeof(DOCINFO), "p", png.c_str(), nullptr, 0};
    printer.StartDoc(&doc);
    // Counts the dark pixels in row y of the page being drawn, so it must be called between
    // PrintDIB and EndPage.
    auto blackWidth = [&](int y) {
        QImage page = orvia::gdi::imageOfDc(printer.GetSafeHdc());
        int n = 0;
        for (int x = 0; x < page.width(); ++x) {
            n += qGray(page.pixel(x, y)) < 128;
        }
        return n;
    };
    {
        // No resolution: 72 dpi, so 144 pixels are 200 device pixels.
        CDIB image;
        hold(image, bilevel(144, 10, [](int, int) { return true; }), {0, 0, 1});
        printer.StartPage();
        EXPECT_EQ(image.PrintDIB(&printer, 0), 1);
        EXPECT_EQ(blackWidth(5), 200);
        printer.EndPage();
    }
    {
        // Larger than the paper: the top-left part, cut to the page width.
        CDIB image;
        hold(image, bilevel(2000, 50, [](int, int) { return true; }), {100, 100, 2});
        printer.StartPage();
        EXPECT_EQ(image.PrintDIB(&printer, 0), 1);
        EXPECT_EQ(blackWidth(10), printer.GetDeviceCaps(HORZRES));
        // At 100 dpi on a 100 dpi page the image keeps its 50 rows, so row 60 must still be white.
        EXPECT_EQ(qGray(orvia::gdi::imageOfDc(printer.GetSafeHdc()).pixel(10, 60)), 255);
        printer.EndPage();
    }
    {
        // Fitted: a square image fills the page width.
        CDIB image;
        hold(image, bilevel(50, 50, [](int, int) { return true; }));
        printer.StartPage();
        EXPECT_EQ(image.PrintDIB(&printer, 1), 1);
        // At its actual size, 200 dpi, the image would cover only 25 pixels. Row 100 is black
        // across the page only if the image was enlarged, and the width limits because the page is
        // taller than wide.
        EXPECT_EQ(blackWidth(100), printer.GetDeviceCaps(HORZRES));
        printer.EndPage();
    }
    printer.EndDoc();
}

TEST(Print, LargeImagesGoInBands) {
    // 24-bit 2600 x 2000 is 15.6 MB of rows: two bands, the same picture as one call.
    BITMAPINFOHEADER* dib = NewPackedDIB(2600, 2000, 24, 0);
    BYTE* bits = DIBBitsAddress(dib);
    std::size_t stride = std::size_t(DIBRowBytes(2600, 24));
    for (int r = 0; r < 2000; ++r) {
        // Row 0 of the block is the bottom of the picture, so the first 1000 rows blacken the
        // lower half.
        std::memset(bits + stride * std::size_t(r), r < 1000 ? 0 : 255,
                    stride); // bottom half black
    }
    CDIB image;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    HDC screen = GetDC(nullptr);
    bmp.Attach(CreateCompatibleBitmap(screen, 260, 200));
    ReleaseDC(nullptr, screen);
    dc.SelectObject(&bmp);
    // The image is empty and the pixels come from the dib argument. At a tenth of the size the
    // halves meet at y = 100, so y = 50 must be white and y = 150 black.
    EXPECT_EQ(image.StretchDIBitsPrint(&dc, 260, 200, dib), 1);
    EXPECT_EQ(dc.GetPixel(5, 50), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(5, 150), RGB(0, 0, 0));
    dc.SelectStockObject(WHITE_BRUSH);
    FreeDIBBlock(dib);
}

TEST(Convert, FaxPagesGetEqualResolutions) {
    fs::path dir = orvia::testing::makeTempDirectory("convert");
    fs::path src = dir / "fax.tif", dst = dir / "out.tif";
    for (int page = 0; page < 2; ++page) {
        CDIB image;
        hold(image, bilevel(1728, 1100, [](int x, int y) { return x == y; }), {200, 100, 2});
        ASSERT_TRUE(image.StoreDIBObject(src.c_str()));
    }
    CDIB conv;
    ASSERT_TRUE(conv.ConvertFormat(src.c_str(), dst.c_str()));
    // The rows are doubled from 1100 to 2200 to bring 100 dpi up to 200. The size is read from
    // conv itself, which still holds a converted page after the call.
    EXPECT_EQ(conv.GetDIBSize(), CSize(1728, 2200));
    ASSERT_EQ(run({"tiffinfo", dst}, dir / "info.txt"), 0);
    auto bytes = readBytes(dir / "info.txt");
    std::string info(bytes.begin(), bytes.end());
    size_t count = 0;
    for (size_t at = 0;
         (at = info.find("Image Width: 1728 Image Length: 2200", at)) != std::string::npos; ++at) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << info;
    EXPECT_NE(info.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << info;

    fs::path nores = dir / "nores.tif";
    CDIB plain;
    hold(plain, bilevel(10, 10, [](int, int) { return false; }), {0, 0, 1});
    ASSERT_TRUE(plain.StoreDIBObject(nores.c_str()));
    // Without a stored resolution the conversion must fail, although the image itself is a valid
    // page.
    EXPECT_FALSE(conv.ConvertFormat(nores.c_str(), (dir / "x.tif").c_str()));
}

} // namespace
} // namespace orvia::pictlib::test
