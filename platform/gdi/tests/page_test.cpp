// A page of lines, fills, text and a stretched DIB drawn into a memory DC and a printer DC:
// the bitmap, the PNG page and the PDF page (rendered back by pdftoppm) match the same page
// drawn through Qt directly; pdfinfo reports the paper size.
#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/gdi/tests/page_fixture.h"
#include "platform/spool/devmode.h"
#include "platform/testing/file_printer.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using namespace orvia::gdi::test;

// Counts the direct entries. A folder that does not exist yet counts as 0, so a before and after
// comparison works either way.
long filesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder, ec)
               ? long(std::distance(std::filesystem::directory_iterator(folder), {}))
               : 0;
}

// Gives the page size the fixture expects: 100 / 25.4 * 100 = 393.7 dots, rounded to 394, and 50 /
// 25.4 * 100 = 196.9, rounded to 197. Changing the paper or the resolution means changing kPageW
// and kPageH too.
DEVMODEA smallPaper() {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY | DM_YRESOLUTION;
    dm.dmPaperWidth = 1000; // tenths of a millimetre
    dm.dmPaperLength = 500;
    dm.dmPrintQuality = 100;
    dm.dmYResolution = 100;
    return dm;
}

TEST(Page, MemoryDcMatchesQt) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, since a fresh memory DC holds a monochrome
    // bitmap and would yield another one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, kPageW, kPageH);
    SelectObject(mem, bmp);
    drawPageWithGdi(mem);
    QImage ours = orvia::gdi::imageOfDc(mem);
    EXPECT_LT(differingShare(ours, drawPageWithQt()), 0.01);
    DeleteDC(mem);
    DeleteObject(bmp);
    ReleaseDC(nullptr, screen);
}

// One printer DC serves two documents in turn, first a PDF of two pages and then a PNG page, so
// the test also shows that the DC can be used again after EndDoc.
TEST(Page, PrinterDcWritesPdfAndPngPages) {
    auto dir = orvia::testing::makeTempDirectory("gdi_page");
    DEVMODEA dm = smallPaper();
    HDC printer = CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, &dm);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(GetDeviceCaps(printer, HORZRES), kPageW);
    EXPECT_EQ(GetDeviceCaps(printer, VERTRES), kPageH);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 100);
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);

    std::string pdf = (dir / "page.pdf").string();
    DOCINFO doc{sizeof(DOCINFO), "page", pdf.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(printer, &doc), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(printer), 0);
        drawPageWithGdi(printer);
        ASSERT_GT(EndPage(printer), 0);
    }
    ASSERT_GT(EndDoc(printer), 0);

    std::string info;
    ASSERT_EQ(runTool({"pdfinfo", pdf}, &info), 0);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    double w = 0, h = 0;
    auto at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2);
    // 100 mm is 283.46 points and 50 mm is 141.73, so rounding to a whole point in either
    // direction stays within 0.6.
    EXPECT_NEAR(w, 100 / 25.4 * 72, 0.6); // PDF boxes are whole points here
    EXPECT_NEAR(h, 50 / 25.4 * 72, 0.6);
    // The second page is the one rendered back, which shows that the drawing still works after a
    // page change. With -singlefile the output is back.png, without a page number.
    ASSERT_EQ(runTool({"pdftoppm", "-r", "100", "-f", "2", "-l", "2", "-png", "-singlefile", pdf,
                       (dir / "back").string()}),
              0);
    QImage back((dir / "back.png").c_str());
    ASSERT_FALSE(back.isNull());
    // 142 points at 100 dpi come to 197.2 pixels, so the rendered picture can be a row larger than
    // the page. It is cut to size first because differingShare returns 1.0 for unequal sizes.
    EXPECT_LT(differingShare(back.copy(0, 0, kPageW, kPageH), drawPageWithQt()), 0.02);

    std::string png = (dir / "page.png").string();
    DOCINFO pngDoc{sizeof(DOCINFO), "page", png.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(printer, &pngDoc), 0);
    StartPage(printer);
    drawPageWithGdi(printer);
    EndPage(printer);
    EndDoc(printer);
    // PNG output is looked for under a name with the page number added, not under the name given
    // to StartDoc.
    QImage page((dir / "page-1.png").c_str());
    ASSERT_FALSE(page.isNull());
    EXPECT_LT(differingShare(page, drawPageWithQt()), 0.01);
    DeleteDC(printer);
}

TEST(Page, AbortDocRemovesTheOutput) {
    auto dir = orvia::testing::makeTempDirectory("gdi_abort");
    DEVMODEA dm = smallPaper();
    HDC printer = CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, &dm);
    std::string pdf = (dir / "gone.pdf").string();
    DOCINFO doc{sizeof(DOCINFO), "gone", pdf.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(printer, &doc), 0);
    StartPage(printer);
    EndPage(printer);
    // Checked before the abort, so that the absence afterwards proves a removal and not a file
    // that was never written.
    EXPECT_TRUE(std::filesystem::exists(pdf));
    AbortDoc(printer);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(StartPage(printer), 0); // no document
    DeleteDC(printer);
}

// A name the spooler does not know gets no DC, whatever else is given: a job for it would
// otherwise land in a file nobody asked for.
TEST(Page, UnknownPrinterGetsNoDc) {
    DEVMODEA dm = smallPaper();
    struct Case {
        const char* name;
        const DEVMODEA* devMode;
        bool info;
    };
    const Case cases[] = {
        {"No Such Printer", nullptr, false},
        {"No Such Printer", &dm, false},
        {"No Such Printer", &dm, true},
        {"Orvia Test Printer 2", nullptr, false},
    };
    // Called before the count, so that whatever it sets up is not taken for something the refused
    // calls left behind.
    orvia::testing::filePrinter();
    long before = filesIn(orvia::base::spoolDirectory());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the code of the previous case, which would otherwise satisfy the check below by
        // itself.
        SetLastError(0);
        HDC dc = c.info ? CreateIC("WINSPOOL", c.name, nullptr, c.devMode)
                        : CreateDC("WINSPOOL", c.name, nullptr, c.devMode);
        EXPECT_EQ(dc, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    }
    EXPECT_EQ(filesIn(orvia::base::spoolDirectory()), before);
}

// An information DC reports the same metrics as a printer DC made from this DEVMODE, but drawing
// on it has to fail.
TEST(Page, InformationDcAnswersButDoesNotDraw) {
    DEVMODEA dm = smallPaper();
    HDC ic = CreateIC("WINSPOOL", orvia::testing::filePrinter(), nullptr, &dm);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), kPageW);
    // HORZSIZE is in millimetres: 1000 tenths become 100.
    EXPECT_EQ(GetDeviceCaps(ic, HORZSIZE), 100);
    EXPECT_FALSE(PatBlt(ic, 0, 0, 10, 10, BLACKNESS));
    DeleteDC(ic);
}

} // namespace
