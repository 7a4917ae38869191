// One scan of the scan application from the simulated device over USB through the suite's own
// TWAIN source: the page files of the work folder (read back by libtiff's tools), the hand-off
// file, the start of the next program (a recording stand-in, then the real scan-to-action
// program whose PDF qpdf and pdfinfo read), and a source that cannot be found.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "platform/twain/dsm.h"
#include "scan/capturer/acquisition.h"
#include "scan/scansource/tests/source_session.h"
#include "tools/devsim/tests/devsim_child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using orvia::devsim::testing::DevsimChild;
using orvia::testing::PnmImage;
using orvia::testing::runTool;

namespace {

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string fileText(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Both outputs go to one file, so a tool's warnings are in the text with its results. The exit
// code is dropped; a failed tool shows by the text it lacks.
std::string toolText(const std::vector<std::string>& argv, const fs::path& dir) {
    fs::path out = dir / "tool.txt";
    runTool(argv, {{}, out, out});
    return fileText(out);
}

// A device page: colour gradients with edges.
PnmImage devicePage(int seed) {
    PnmImage p;
    p.width = 600;
    p.height = 450;
    p.channels = 3;
    p.samples.resize(std::size_t(p.width) * p.height * 3);
    // Each channel has its own slope, and every second 20 pixel square is 90 brighter. In the
    // first row of page 0 the first channel jumps from 19 at x = 19 to 110 at x = 20. The seed
    // shifts all values by 41 per page, so the pages differ, and the mask wraps them at 256.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                p.samples[(std::size_t(y) * p.width + x) * 3 + c] = std::uint8_t(
                    (x * (c + 1) + y * (3 - c) + seed * 41 + ((x / 20 + y / 20) % 2) * 90) & 0xFF);
    return p;
}

// Polls a condition (the other program works on its own), with a generous bound.
bool waitUntil(const std::function<bool()>& done) {
    // The steady clock keeps the bound right when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's toolkit first, as the scan application has it.
        orvia::mfc::ensureMfc();
        orvia::scan::testing::installSource();
        // A fatal failure inside the helper ends only the helper; the wrapper makes it end SetUp
        // too.
        ASSERT_NO_FATAL_FAILURE(orvia::scan::testing::chooseSource("Arventa Orvia Scan"));
        dir = orvia::testing::makeTempDirectory("capture");
        // Answers every box with OK at once, so no test waits for a user, and keeps the texts for
        // the checks.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        // The next program: records its arguments and keeps a copy of the hand-off file.
        standIn = dir / "pagesend-standin";
        // The script receives the page count and the hand-off path, so $2 is the file to copy. The
        // temporary stream closes at the end of the statement, which puts the whole script on disk
        // before it is run.
        std::ofstream(standIn) << "#!/bin/sh\necho \"$@\" > '" << (dir / "args.txt").string()
                               << "'\ncp \"$2\" '" << (dir / "handoff.psh").string() << "'\n";
        fs::permissions(standIn, fs::perms::owner_all);
    }
    // The hook holds this fixture's address, so it must be gone before the fixture is.
    void TearDown() override { orvia::mfc::setMessageBoxHook({}); }

    void plug(int pages) {
        std::string list;
        for (int i = 0; i < pages; ++i) {
            fs::path file = dir / ("src-" + std::to_string(i) + ".pnm");
            orvia::testing::writePnm(file, devicePage(i));
            // The device takes its pages as one comma-separated list, with no comma before the
            // first.
            list += (i ? "," : "") + file.string();
        }
        // The old device must end first: the assignment alone would start the new one while the
        // old one still ran.
        device.reset();
        device = std::make_unique<DevsimChild>(
            std::vector<std::string>{"--usb", "scanner", "--scan", list, "--scan-dpi", "300"});
        ASSERT_TRUE(device->waitForLine("ready"));
    }

    static SCAN_REQUEST request(int mode, int dpi, int destination, int type) {
        // Fields not set below stay 0, so the paper is A4.
        SCAN_REQUEST r{};
        r.scanMode = std::uint8_t(mode);
        r.xResolution = r.yResolution = std::uint16_t(dpi);
        r.destination = std::uint8_t(destination);
        r.fileType = std::uint8_t(type);
        r.brightness = r.contrast = 0;
        return r;
    }

    fs::path dir, standIn;
    std::vector<std::string> boxes;
    std::unique_ptr<DevsimChild> device;
};

TEST_F(Acquisition, FeederAndFlatbedPagesBecomePageFilesAndAHandOff) {
    struct Case {
        const char* name;
        int devicePages;
        int mode;
        const char* photometric;
        int destination;
        std::uint32_t action, viewerFlag;
    } cases[] = {
        {"feeder colour to file", 3, 3, "RGB color", SCANTO_FILE, ACTION_FOLDER, 0},
        {"flatbed grey to viewer", 1, 2, "min-is-black", SCANTO_VIEWER, ACTION_VIEWER, 1},
        {"flatbed black and white to e-mail", 1, 0, "min-is-", SCANTO_EMAIL, ACTION_EMAIL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plug(c.devicePages);
        // Arguments found later must come from this case, not from the one before.
        fs::remove(dir / "args.txt");
        CScanJob job({nullptr, true, request(c.mode, 100, c.destination, FILETYPE_JPEG), "device",
                      standIn.string()});
        ASSERT_EQ(job.ScanToDestination(0), 1) << job.LastError();
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(job.Pages(), c.devicePages);
        const std::string psh = job.WorkFolder() + job.BaseName() + ".psh";
        // echo joins the arguments with one space and ends the line, so three pages give "3 ", the
        // path and a line end.
        EXPECT_EQ(fileText(dir / "args.txt"), std::to_string(c.devicePages) + " " + psh + "\n");
        // One page keeps no number; several are numbered from 001.
        for (int i = 1; i <= c.devicePages; ++i) {
            fs::path page = c.devicePages == 1
                                ? fs::path(job.WorkFolder() + job.BaseName() + ".tif")
                                : fs::path(ScanPageFile(job.WorkFolder(), job.BaseName(), i));
            ASSERT_TRUE(fs::exists(page)) << page;
            std::string info = toolText({"tiffinfo", page.string()}, dir);
            // The device page is given as 300 dpi, so 100 here shows that the requested resolution
            // reached the file.
            EXPECT_NE(info.find("Resolution: 100, 100 pixels/inch"), std::string::npos) << info;
            // For black and white the expected text stops at "min-is-", so either order of the
            // colour table passes.
            EXPECT_NE(info.find(std::string("Photometric Interpretation: ") + c.photometric),
                      std::string::npos)
                << info;
            EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
            fs::path pnm = dir / "page.pnm";
            ASSERT_EQ(runTool({"tifftopnm", page.string()}, {{}, pnm, {}}), 0);
            PnmImage got = orvia::testing::readPnm(pnm);
            // A 600 by 450 page at 300 dpi comes to 200 by 150 at 100 dpi; the bounds ask only for
            // a plausible size.
            EXPECT_GT(got.width, 100);
            EXPECT_GT(got.height, 100);
        }
        PSH_INFO info{};
        ASSERT_EQ(ReadPshFile((dir / "handoff.psh").c_str(), &info), kPshValid);
        EXPECT_EQ(info.action, c.action);
        EXPECT_EQ(info.fileType, FILETYPE_JPEG);
        EXPECT_EQ(info.viewerFlag, c.viewerFlag);
        EXPECT_NE(info.saveFolder[0], 0);
        // Compared with the setting as it stands now, so the test does not depend on a certain
        // notice mode.
        EXPECT_EQ(info.noticeMode, std::uint32_t(COrvCfgInfo().GetScanNoticeMode()));
        device.reset();
    }
}

// Runs the real next program on a three page scan and checks the PDF with independent tools.
TEST_F(Acquisition, RealScanToActionProgramMakesThePdf) {
    plug(3);
    fs::path save = dir / "saved";
    // Sends the result into the test's own folder, where its name can be foretold from the job's
    // base name.
    COrvCfgInfo().SetSaveFolder(SHEET_SCANUNIT, save.c_str());
    // Notice mode 3: the result is made and the program ends without a window.
    COrvCfgInfo().SetScanNoticeMode(3);
    CScanJob job({nullptr, true, request(3, 100, SCANTO_FILE, FILETYPE_PDF), "device",
                  (orvia::testing::binDirectory() / "pagesend").string()});
    ASSERT_EQ(job.ScanToDestination(0), 1);
    fs::path pdf = save / (job.BaseName() + ".pdf");
    // pagesend runs on after capturer's start returned; its result is there when it ends.
    ASSERT_TRUE(waitUntil([&] { return !fs::exists(job.WorkFolder() + job.BaseName() + ".psh"); }));
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(runTool({"qpdf", "--check", pdf.string()}), 0);
    std::string info = toolText({"pdfinfo", pdf.string()}, dir);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    // Looks for JPEG among the encodings that pdfimages lists for the page images.
    EXPECT_EQ(toolText({"pdfimages", "-list", pdf.string()}, dir).find("jpeg") != std::string::npos,
              true);
    // The page files of the work folder are to be gone as well, not just the hand-off file.
    EXPECT_FALSE(fs::exists(ScanPageFile(job.WorkFolder(), job.BaseName(), 1)));
}

TEST_F(Acquisition, NoSourceOfTheNameShowsItsBoxAndLeavesNothing) {
    // No source installed under the suite's name.
    fs::path link = orvia::twain::sourceFolder() / "arventa" / "libscansource.so";
    // Must succeed, or the source would still be found and the test would prove nothing. No device
    // is plugged, since the scan is to stop before needing one.
    ASSERT_TRUE(fs::remove(link));
    CScanJob job(
        {nullptr, true, request(3, 100, SCANTO_FILE, FILETYPE_PDF), "device", standIn.string()});
    EXPECT_EQ(job.ScanToDestination(0), 0);
    // Put back straight after the scan, before any check.
    orvia::scan::testing::installSource();
    EXPECT_EQ(job.LastError(), kScanNoSource);
    // Comparing the whole list also proves that exactly one box was shown.
    EXPECT_EQ(boxes, std::vector<std::string>{"The scanner driver is not installed."});
    // Neither the next program was started nor a hand-off file left behind.
    EXPECT_FALSE(fs::exists(dir / "args.txt"));
    EXPECT_FALSE(fs::exists(job.WorkFolder() + job.BaseName() + ".psh"));
}

} // namespace
