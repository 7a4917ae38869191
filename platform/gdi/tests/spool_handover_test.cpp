// A printer without a rendering driver hands the PDF of its pages to its queue: on a CUPS port,
// a private scheduler gets a PDF of the pages; a printer gone before the end of the document
// fails the document and leaves no spool file behind.
#include "platform/base/sysroot.h"
#include "platform/gdi/tests/page_fixture.h"
#include "platform/spool/devmode.h"
#include "platform/spool/names.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/pnm.h"
#include "platform/testing/private_cupsd.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDriver = "Orvia Page Driver";

// Fills in just the version and the name, no driver files, which is what makes the printer one
// without a rendering driver. The result is not looked at; a missing driver would show up when the
// printer is added.
void addPlainDriver() {
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(kDriver);
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
}

// Letter is 8.5 x 11 inches, so the page comes to 850 x 1100 dots here and 612 x 792 points in the
// PDF.
DEVMODEA letterAt100() {
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE | DM_PRINTQUALITY;
    dm.dmPaperSize = DMPAPER_LETTER;
    dm.dmPrintQuality = 100;
    return dm;
}

// If the folder does not exist, the error code keeps the iterator from throwing and the list stays
// empty, which the callers read as nothing left behind.
std::vector<fs::path> spoolOutputFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(orvia::base::spoolDirectory() / "output", ec)) {
        files.push_back(e.path());
    }
    return files;
}

// Two pages: the first black in its top left quarter, the second blank.
int printTwoPages(const char* printer) {
    DEVMODEA dm = letterAt100();
    HDC dc = CreateDC("WINSPOOL", printer, nullptr, &dm);
    if (!dc) {
        return 0;
    }
    DOCINFO doc{sizeof(DOCINFO), "Two pages", nullptr, nullptr, 0};
    int result = StartDoc(dc, &doc) > 0 ? 1 : 0;
    for (int page = 0; result > 0 && page < 2; ++page) {
        StartPage(dc);
        if (page == 0) {
            PatBlt(dc, 0, 0, GetDeviceCaps(dc, HORZRES) / 2, GetDeviceCaps(dc, VERTRES) / 2,
                   BLACKNESS);
        }
        EndPage(dc);
    }
    if (result > 0) {
        result = EndDoc(dc);
    }
    DeleteDC(dc);
    return result;
}

TEST(SpoolHandover, APrinterWithoutADriverPrintsItsPagesAsPdfOnACupsQueue) {
    orvia::testing::PrivateCupsd cupsd;
    if (!cupsd.running()) {
        GTEST_SKIP() << "cupsd could not start here: " << cupsd.log();
    }
    addPlainDriver();
    ASSERT_TRUE(spooltest::addPort("CUPSQ", orvia::spool::kCupsPortMonitor));
    std::string key = orvia::spool::portKey(orvia::spool::kCupsPortMonitor, "CUPSQ");
    // The port gets its server and queue before the printer exists, so they are in place when the
    // first job is sent.
    spooltest::setValue(key, "Server", cupsd.socketPath().string());
    spooltest::setValue(key, "Queue", "rawq");
    HANDLE p = spooltest::addPrinter("Office PDF", "CUPSQ", kDriver);
    ASSERT_NE(p, nullptr);
    ClosePrinter(p);

    ASSERT_GT(printTwoPages("Office PDF"), 0);
    // The spooler sends the job on its own time: wait for the whole document at the scheduler.
    std::string pdf;
    // Waits up to 1200 * 50 ms, one minute. The end marker is checked because a document still
    // being received already begins like a PDF; after a timeout the assertions below judge
    // whatever arrived.
    for (int i = 0; i < 1200; ++i) {
        pdf = cupsd.document(1);
        if (pdf.size() > 6 && pdf.compare(pdf.size() - 6, 6, "%%EOF\n") == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0) << cupsd.log();
    auto dir = orvia::testing::makeTempDirectory("handover");
    fs::path file = dir / "job.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pdfinfo opens it.
    std::ofstream(file, std::ios::binary) << pdf;
    std::string info;
    ASSERT_EQ(orvia::gdi::test::runTool({"pdfinfo", file.string()}, &info), 0);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;

    ASSERT_EQ(orvia::gdi::test::runTool({"pdftoppm", "-r", "20", "-f", "1", "-l", "1", "-gray",
                                         "-singlefile", file.string(), (dir / "page").string()}),
              0);
    auto page = orvia::testing::readPnm(dir / "page.pgm");
    // Takes fractions of the page, so the probes do not depend on the exact raster size. With 170
    // x 220 pixels at 20 dpi, (0.25, 0.25) is row 55, column 42. The -gray output has one sample
    // per pixel, so the index needs no channel factor.
    auto at = [&](double x, double y) {
        return page.samples[std::size_t(int(y * page.height) * page.width + int(x * page.width))];
    };
    // The middle of the black quarter, then the middle of the opposite one, with wide margins for
    // grey.
    EXPECT_LT(at(0.25, 0.25), 64);
    EXPECT_GT(at(0.75, 0.75), 192);
    EXPECT_TRUE(spoolOutputFiles().empty());
    // The spooler stops while the private scheduler is still alive; cupsd is destroyed later, at
    // the end of the scope.
    orvia::spool::stopSpooler();
}

TEST(SpoolHandover, APrinterGoneBeforeTheEndFailsTheDocumentAndLeavesNoFile) {
    addPlainDriver();
    // The handle stays open, unlike in the test above, because DeletePrinter needs it later.
    HANDLE p = spooltest::addPrinter("Short Lived", "FILE:", kDriver);
    ASSERT_NE(p, nullptr);
    DEVMODEA dm = letterAt100();
    HDC dc = CreateDC("WINSPOOL", "Short Lived", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{sizeof(DOCINFO), "Lost", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    StartPage(dc);
    PatBlt(dc, 0, 0, 50, 50, BLACKNESS);
    EndPage(dc);
    // Deleted after a finished page but before EndDoc, so there is already output to hand over and
    // no printer to take it.
    ASSERT_TRUE(DeletePrinter(p));
    ClosePrinter(p);
    // The loss has to be reported by EndDoc, as the calls before it succeeded while the printer
    // still existed.
    EXPECT_LE(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(spoolOutputFiles().empty());
    orvia::spool::stopSpooler();
}

} // namespace
