// Printing an entry through the suite's driver: the job's pages, decoded by jbigkit, equal the
// entry's pages as the screen shows them (pending turn and inversion made by netpbm's pamflip and
// pnminvert), at their size and fitted (enlarged by pamenlarge); the printed size follows the
// page's resolution (72 dpi without one) and a fitted landscape page takes the width at the top;
// a range prints only its pages; pages and copies reach devsim's device over the USB stand-in; a
// page that cannot be read is reported and left empty while the job goes on; a printer that is
// not there is reported and a job its port cannot take is held by the spooler: neither changes
// the entry.
#include "VIEWER/Viewer/page_printing.h"
#include "driver/rendercore/tests/driver_fixture.h"
#include "viewer_fixture.h"
#include "white_page_tiff.h"

#include "platform/gdi/gdi.h"
#include "platform/spool/names.h"
#include "platform/spool/tests/spool_fixture.h"
#include "platform/testing/private_cupsd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orvia::viewer::test {
namespace {

using orvia::testing::PnmImage;
using pictlib::test::run;

// A bilevel page of noise that differs from page to page, so a turn or a swap shows.
PnmImage noisePage(int width, int height, std::uint32_t seed) {
    PnmImage p{width, height, 1, 1, {}};
    p.samples.resize(std::size_t(width) * std::size_t(height));
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& s : p.samples) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = std::uint8_t(x & 1);
    }
    return p;
}

class PrintTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        rendertest::installDriver("Orvia MF4250", "mf4250");
        rendertest::addPrinter("Office", "FILE:", "Orvia MF4250");
        // The printer's own settings, as the print command takes them.
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinter("Office", &h, nullptr));
        LPSTR name = const_cast<LPSTR>("Office");
        std::vector<BYTE> buffer(std::size_t(
            std::max<LONG>(DocumentProperties(nullptr, h, name, nullptr, nullptr, 0), 0)));
        ASSERT_GE(buffer.size(), sizeof(DEVMODEA));
        auto* dm = reinterpret_cast<DEVMODEA*>(buffer.data());
        ASSERT_GE(DocumentProperties(nullptr, h, name, dm, nullptr, DM_OUT_BUFFER), 0);
        ClosePrinter(h);
        HDC ic = CreateDC("WINSPOOL", "Office", nullptr, dm);
        ASSERT_NE(ic, nullptr);
        horz = GetDeviceCaps(ic, HORZRES);
        vert = GetDeviceCaps(ic, VERTRES);
        dpi = GetDeviceCaps(ic, LOGPIXELSX);
        DeleteDC(ic);
    }
    void TearDown() override { orvia::spool::stopSpooler(); }

    // A one-page G4 TIFF of the page at the printer's resolution.
    void writeTiff(const std::string& name, const PnmImage& page) {
        orvia::testing::writePnm(at(name + ".pbm"), page);
        ASSERT_EQ(run({"pnmtotiff", "-g4", "-xresolution", std::to_string(dpi), "-yresolution",
                       std::to_string(dpi), at(name + ".pbm").string()},
                      at(name + ".tif")),
                  0);
    }
    // A netpbm tool's result on a page.
    PnmImage through(const std::vector<std::string>& tool, const PnmImage& page) {
        orvia::testing::writePnm(at("in.pbm"), page);
        std::vector<std::string> argv = tool;
        argv.push_back(at("in.pbm").string());
        EXPECT_EQ(run(argv, at("out.pbm")), 0);
        return orvia::testing::readPnm(at("out.pbm"));
    }
    // The job's pages, each as jbgtopbm decodes its pictures.
    std::vector<PnmImage> printedPages(const std::string& doc) {
        EXPECT_EQ(rendertest::waitJob(doc), "printed");
        auto js = orvia::jobdump::readJobStream(rendertest::readBytes(at(doc + ".prn")));
        EXPECT_TRUE(js.error.empty()) << js.error;
        std::vector<PnmImage> pages;
        for (int p = 1; p <= js.pages; ++p)
            pages.push_back(rendertest::stackPage(js, p, dir));
        return pages;
    }
    // Pixels of `printed` that differ from `expected` placed at the top-left corner on white.
    // Samples of `printed` that differ from `expected` (white beyond its edges). Rows are
    // compared whole first and counted sample by sample only where they differ: a loop over
    // every sample of every page was most of the time of the tests that print.
    static std::size_t differing(const PnmImage& printed, const PnmImage& expected) {
        const std::size_t width = std::size_t(printed.width);
        const std::size_t shared = std::min(width, std::size_t(std::max(expected.width, 0)));
        const std::vector<std::uint8_t> white(width, 0);
        std::size_t n = 0;
        for (int y = 0; y < printed.height; ++y) {
            const std::uint8_t* got = printed.samples.data() + std::size_t(y) * width;
            const bool inside = y < expected.height;
            const std::uint8_t* want =
                inside ? expected.samples.data() + std::size_t(y) * std::size_t(expected.width)
                       : white.data();
            const std::size_t compared = inside ? shared : 0;
            if (std::memcmp(got, want, compared) == 0 &&
                std::memcmp(got + compared, white.data(), width - compared) == 0)
                continue;
            for (std::size_t x = 0; x < width; ++x)
                n += got[x] != (x < compared ? want[x] : 0);
        }
        // Rows of the page the job never carried.
        if (printed.height < expected.height)
            n += std::size_t(expected.height - printed.height) * std::size_t(expected.width);
        return n;
    }
    PrintSettings settings(const std::string& doc, int first, int last) {
        PrintSettings s;
        s.printer = "Office";
        s.output = at(doc + ".prn").string();
        s.first = first;
        s.last = last;
        return s;
    }

    int horz{0}, vert{0}, dpi{0};
};

TEST_F(PrintTest, PrintedPagesAreThePagesAsShownFittedOrAtTheirSize) {
    // Square pages whose side divides the printable width: fitting enlarges them by whole
    // pixels, as pamenlarge does.
    int k = 2;
    while (horz % k != 0 && k < 12)
        ++k;
    ASSERT_EQ(horz % k, 0) << horz;
    const int side = horz / k;
    const PnmImage pages[3] = {noisePage(side, side, 1), noisePage(side, side, 2),
                               noisePage(side, side, 3)};
    for (int i = 0; i < 3; ++i)
        writeTiff("p" + std::to_string(i + 1), pages[i]);
    join({"p1", "p2", "p3"}, "entry.tif");
    const int entry = open(at("entry.tif"), 3);
    // Page 2 turned a quarter clockwise and page 3 inverted on screen, neither written yet.
    PAGEENTRY& e = doc->entry(entry);
    e.dwFlags |= kEntryRotated | kEntryInverted;
    e.abRotate[1] = 1;
    e.abInvert[2] = 1;
    const auto before = readBytes(at("entry.tif"));
    const PnmImage shown[3] = {pages[0], through({"pamflip", "-cw"}, pages[1]),
                               through({"pnminvert"}, pages[2])};

    struct Case {
        int fit;
        int first, last;
    } cases[] = {{0, 1, 3}, {1, 1, 3}, {0, 2, 3}, {1, 3, 3}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("fit " + std::to_string(c.fit) + " pages " + std::to_string(c.first) + "-" +
                     std::to_string(c.last));
        const std::string name = "job" + std::to_string(++n);
        ASSERT_EQ(PrintCurrentEntry(*doc, host, settings(name, c.first, c.last), name, c.fit),
                  PrintEnd::Printed);
        const auto printed = printedPages(name);
        ASSERT_EQ(int(printed.size()), c.last - c.first + 1);
        for (int p = c.first; p <= c.last; ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            PnmImage want = shown[p - 1];
            // Fitted, the side that limits takes the printable width or height.
            if (c.fit) {
                const int scale = std::min(horz / want.width, vert / want.height);
                ASSERT_EQ(want.width * scale == horz || want.height * scale == vert, true);
                want = through({"pamenlarge", std::to_string(scale)}, want);
            }
            EXPECT_EQ(differing(printed[std::size_t(p - c.first)], want), 0u);
        }
    }
    EXPECT_TRUE(host.reports.empty());
    EXPECT_TRUE(host.shown.empty());
    // Printing wrote nothing: the file and the pending edits are as they were.
    EXPECT_EQ(readBytes(at("entry.tif")), before);
    EXPECT_EQ(e.abRotate[1], 1);
    EXPECT_EQ(e.abInvert[2], 1);
}

TEST_F(PrintTest, PrintedSizeFollowsResolutionAndFit) {
    struct Case {
        const char* what;
        int width, height;
        int resolution; // 0: none in the file
        int fit;
        int inkWidth, inkHeight; // the printed block at the top-left corner
    } cases[] = {
        // Without a resolution a page is taken as 72 dpi.
        {"no resolution, actual size", 60, 36, 0, 0, 60 * dpi / 72, 36 * dpi / 72},
        {"half the printer's resolution", 100, 50, dpi / 2, 0, 200, 100},
        // A landscape page fitted takes the printable width and stays at the top.
        {"landscape fitted", 400, 200, dpi, 1, horz, 200 * horz / 400},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "size" + std::to_string(++n);
        // All black, so the printed block shows where the page went.
        PnmImage page{c.width, c.height, 1, 1,
                      std::vector<std::uint8_t>(std::size_t(c.width) * std::size_t(c.height), 1)};
        orvia::testing::writePnm(at(name + ".pbm"), page);
        std::vector<std::string> tool{"pnmtotiff", "-g4"};
        if (c.resolution > 0)
            tool.insert(tool.end(), {"-xresolution", std::to_string(c.resolution), "-yresolution",
                                     std::to_string(c.resolution)});
        tool.push_back(at(name + ".pbm").string());
        ASSERT_EQ(run(tool, at(name + ".tif")), 0);
        doc = std::make_unique<CDIRavovDoc>(host);
        open(at(name + ".tif"), 1);
        ASSERT_EQ(PrintCurrentEntry(*doc, host, settings(name, 1, 1), name, c.fit),
                  PrintEnd::Printed);
        const auto printed = printedPages(name);
        ASSERT_EQ(printed.size(), 1u);
        int right = -1, bottom = -1;
        for (int y = 0; y < printed[0].height; ++y)
            for (int x = 0; x < printed[0].width; ++x)
                if (printed[0]
                        .samples[std::size_t(y) * std::size_t(printed[0].width) + std::size_t(x)]) {
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        EXPECT_NEAR(right + 1, c.inkWidth, 1);
        EXPECT_NEAR(bottom + 1, c.inkHeight, 1);
        // Solid from the corner: nothing was moved down or right.
        EXPECT_EQ(printed[0].samples[0], 1);
    }
}

TEST_F(PrintTest, PagesAndCopiesReachTheSimulatedDeviceOverUsb) {
    const fs::path capture = dir / "usb-capture.bin";
    orvia::testing::ChildProcess devsim("devsim",
                                        {"--usb", "viewersim", "--print-capture", capture});
    ASSERT_TRUE(devsim.waitFor("ready", std::chrono::seconds(30)));
    rendertest::addUsbPort("USB001", "viewersim");
    rendertest::addPrinter("Desk", "USB001", "Orvia MF4250");
    const PnmImage pages[2] = {noisePage(500, 300, 11), noisePage(300, 500, 12)};
    writeTiff("u1", pages[0]);
    writeTiff("u2", pages[1]);
    join({"u1", "u2"}, "usb.tif");
    open(at("usb.tif"), 2);
    PrintSettings s;
    s.printer = "Desk";
    s.copies = 2;
    s.last = 2;
    ASSERT_EQ(PrintCurrentEntry(*doc, host, s, "usb", 0), PrintEnd::Printed);
    ASSERT_EQ(rendertest::waitJob("usb"), "printed");
    // The device keeps what it received; the job is whole once its exit sequence is there.
    orvia::jobdump::JobStream js;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do
        js = orvia::jobdump::readJobStream(rendertest::readBytes(capture));
    while (!js.endsWithExit && std::chrono::steady_clock::now() < end &&
           (std::this_thread::sleep_for(std::chrono::milliseconds(20)), true));
    ASSERT_TRUE(js.error.empty()) << js.error;
    ASSERT_EQ(js.pages, 2);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(differing(rendertest::stackPage(js, p + 1, dir), pages[p]), 0u) << p + 1;
    // The device makes the copies the dialog asked for.
    bool copies = false;
    for (const auto& c : js.commands)
        copies |= c.opcode == 'O' && c.params == std::vector<std::uint8_t>{2, 0};
    EXPECT_TRUE(copies);
    devsim.writeLine("quit");
    devsim.waitExit(std::chrono::seconds(30));
}

TEST_F(PrintTest, AnUnreadablePageIsReportedAndTheJobGoesOn) {
    const PnmImage page = noisePage(400, 300, 7);
    writeTiff("one", page);
    // The entry claims two pages; the file holds one.
    open(at("one.tif"), 2);
    ASSERT_EQ(PrintCurrentEntry(*doc, host, settings("short", 1, 2), "short", 0),
              PrintEnd::Printed);
    const auto printed = printedPages("short");
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(differing(printed[0], page), 0u);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].first, 4);
    EXPECT_NE(host.reports[0].second, 0u);
    // The second sheet is left empty.
    EXPECT_EQ(differing(printed[1], PnmImage{}), 0u);
}

// The biggest page a TIFF names (65535 x 65535 pixels, 109 inches a side at 600 dpi) prints at
// its size (its top left corner on the sheet), as any page does. Fitted to the sheet it prints
// too, but the reduction reads every one of its 4.3 billion pixels, which the sanitizer build
// takes minutes for.
TEST_F(PrintTest, TheBiggestPagePrints) {
    orvia::viewertest::writeWhiteG4Page(at("big.tif"), 65535, 600);
    open(at("big.tif"), 1);
    ASSERT_EQ(PrintCurrentEntry(*doc, host, settings("big", 1, 1), "big", 0), PrintEnd::Printed);
    const auto printed = printedPages("big");
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(differing(printed[0], PnmImage{}), 0u); // white, all of it
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(PrintTest, APrinterThatFailsLosesNothing) {
    writeTiff("one", noisePage(200, 200, 9));
    const int entry = open(at("one.tif"), 1);
    doc->entry(entry).dwFlags |= kEntryInverted;
    doc->entry(entry).abInvert[0] = 1;
    const auto before = readBytes(at("one.tif"));
    // A printer that is not there: reported, no job.
    PrintSettings nowhere;
    nowhere.printer = "Nowhere";
    EXPECT_EQ(PrintCurrentEntry(*doc, host, nowhere, "nowhere", 1), PrintEnd::NoPrinter);
    EXPECT_EQ(host.shown, std::vector<std::string>{kPrintFailedText});
    // A port that cannot take the job: the spooler holds it, to be sent again.
    PrintSettings held = settings("held", 1, 1);
    held.output = (dir / "missing" / "held.prn").string();
    EXPECT_EQ(PrintCurrentEntry(*doc, host, held, "held", 1), PrintEnd::Printed);
    EXPECT_EQ(rendertest::waitJob("held"), "retry");
    ASSERT_NO_FATAL_FAILURE(rendertest::deleteHeldJob("Office", "held"));
    // The entry's file and its pending edit are as they were.
    EXPECT_EQ(readBytes(at("one.tif")), before);
    EXPECT_EQ(doc->entry(entry).abInvert[0], 1);
    EXPECT_TRUE(doc->entry(entry).dwFlags & kEntryInverted);
}

// Any printer of the spooler takes the entry: a printer without the suite's driver on a CUPS
// queue gets the pages as a PDF.
TEST_F(PrintTest, APrinterOnACupsQueueGetsThePagesAsPdf) {
    orvia::testing::PrivateCupsd cupsd;
    if (!cupsd.running()) {
        GTEST_SKIP() << "cupsd could not start here: " << cupsd.log();
    }
    DRIVER_INFO_3A plain{};
    plain.cVersion = 3;
    plain.pName = const_cast<LPSTR>("Page Printer");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&plain)));
    ASSERT_TRUE(spooltest::addPort("CUPSQ", orvia::spool::kCupsPortMonitor));
    const std::string key = orvia::spool::portKey(orvia::spool::kCupsPortMonitor, "CUPSQ");
    spooltest::setValue(key, "Server", cupsd.socketPath().string());
    spooltest::setValue(key, "Queue", "rawq");
    HANDLE queue = spooltest::addPrinter("Queue", "CUPSQ", "Page Printer");
    ASSERT_NE(queue, nullptr);
    ClosePrinter(queue);

    for (int i = 1; i <= 3; ++i)
        writeTiff("q" + std::to_string(i), noisePage(300, 200, std::uint32_t(20 + i)));
    join({"q1", "q2", "q3"}, "queue.tif");
    open(at("queue.tif"), 3);
    PrintSettings s;
    s.printer = "Queue";
    s.first = 1;
    s.last = 3;
    ASSERT_EQ(PrintCurrentEntry(*doc, host, s, "to the queue", 1), PrintEnd::Printed);
    std::string pdf;
    for (int i = 0; i < 1200; ++i) {
        pdf = cupsd.document(1);
        if (pdf.size() > 6 && pdf.compare(pdf.size() - 6, 6, "%%EOF\n") == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ofstream(at("queue.pdf"), std::ios::binary) << pdf;
    std::string info;
    ASSERT_EQ(run({"pdfinfo", at("queue.pdf").string()}, at("queue.info")), 0) << cupsd.log();
    const auto infoBytes = rendertest::readBytes(at("queue.info"));
    info.assign(infoBytes.begin(), infoBytes.end());
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_TRUE(host.shown.empty());
}

} // namespace
} // namespace orvia::viewer::test
