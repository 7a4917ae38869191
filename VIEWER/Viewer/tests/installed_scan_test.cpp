// The Viewer on the installed suite, as a user works with it on a desktop: scanning into the
// document (the Viewer opened on a TIFF file, Tools > Scan chosen with the keys, and the Scan
// button of the scanner source's dialog pressed with the Enter key; the scanned page of the
// simulated device becomes the document's new entry, whose file libtiff's tools read back), and
// Help > Contents opening the Viewer's help book in the desktop's browser.
#include "platform/base/sysroot.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "tools/devsim/scanner.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::waitUntil;

namespace {

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One installed suite on one desktop for the cases.
class InstalledViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_suite = new InstalledSuite;
        s_desktop = s_suite->ok() && s_suite->startDesktop();
    }
    static void TearDownTestSuite() {
        delete s_suite;
        s_suite = nullptr;
    }
    void SetUp() override {
        ASSERT_INSTALLED(*s_suite);
        ASSERT_TRUE(s_desktop) << "no X display (Xvfb)";
    }
    static inline InstalledSuite* s_suite = nullptr;
    static inline bool s_desktop = false;
};

TEST_F(InstalledViewer, ToolsScanAddsTheDevicesPageToTheOpenDocument) {
    InstalledSuite& suite = *s_suite;

    // The user's document: one grey page, made by netpbm.
    orvia::testing::PnmImage picture;
    picture.width = 320;
    picture.height = 240;
    picture.samples.assign(std::size_t(picture.width) * picture.height, 0x80);
    const fs::path pnm = suite.sysroot() / "letter.pgm", letter = suite.sysroot() / "letter.tif";
    orvia::testing::writePnm(pnm, picture);
    ASSERT_EQ(orvia::testing::runTool({"pnmtotiff", pnm.string()}, {{}, letter, {}}), 0);

    orvia::testing::ChildProcess viewer = suite.start({"Viewer", letter.string()});
    const std::string frame = suite.waitForDesktopWindow("Document Viewer");
    ASSERT_FALSE(frame.empty()) << viewer.output();
    ASSERT_TRUE(suite.typeKeys(frame, {"alt+t", "s"}));
    // The source's dialog, under the name the installation gave the source.
    const std::string dialog = suite.waitForDesktopWindow("^Arventa Orvia Scan$");
    ASSERT_FALSE(dialog.empty()) << viewer.output();
    ASSERT_TRUE(suite.typeKeys(dialog, {"Return"}));

    // The scanned pages become an entry of their own, kept in the first free scan file name of
    // the temporary folder while the Viewer runs.
    const fs::path scan = orvia::base::userProfileDirectory() / "Temp" / "Viewer0000.tif";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(scan); })) << viewer.output();
    const fs::path info = suite.sysroot() / "tiffinfo.txt";
    ASSERT_TRUE(waitUntil([&] {
        return orvia::testing::runTool({"tiffinfo", scan.string()}, {{}, info, info}) == 0;
    }));
    const std::string text = textOf(info);
    std::size_t pages = 0;
    for (std::size_t at = 0; (at = text.find("Image Width:", at)) != std::string::npos; ++at)
        ++pages;
    EXPECT_EQ(pages, 1u) << text;
    // The page is the device's: its 4 by 5 inch test page (kept at 300 dpi, scanned at the
    // dialog's resolution) on white paper, sample for sample.
    int dpi = 0;
    const std::size_t at = text.find("Resolution: ");
    ASSERT_NE(at, std::string::npos) << text;
    dpi = std::atoi(text.c_str() + at + 12);
    ASSERT_GT(dpi, 0) << text;
    const fs::path scanned = suite.sysroot() / "scan.pnm";
    ASSERT_EQ(orvia::testing::runTool({"tifftopnm", scan.string()}, {{}, scanned, {}}), 0);
    const orvia::testing::PnmImage got = orvia::testing::readPnm(scanned);
    ASSERT_EQ(got.channels, 3);
    const orvia::devsim::ScanPage page = orvia::devsim::patternPage(300, 0);
    std::size_t wrong = 0;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const DWORD sx = DWORD(x) * 300 / DWORD(dpi), sy = DWORD(y) * 300 / DWORD(dpi);
            static const std::uint8_t white[3] = {255, 255, 255};
            const std::uint8_t* want = sx < page.width && sy < page.height
                                           ? &page.rgb[(std::size_t(sy) * page.width + sx) * 3]
                                           : white;
            if (std::memcmp(&got.samples[(std::size_t(y) * got.width + x) * 3], want, 3) != 0)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u) << got.width << " x " << got.height << " at " << dpi << " dpi";
    EXPECT_FALSE(viewer.waitExit(0ms).has_value()) << viewer.output();
}

TEST_F(InstalledViewer, HelpContentsOpensTheViewersBook) {
    InstalledSuite& suite = *s_suite;
    orvia::testing::ChildProcess viewer = suite.start({"Viewer"});
    const std::string frame = suite.waitForDesktopWindow("Document Viewer");
    ASSERT_FALSE(frame.empty()) << viewer.output();
    const std::size_t before = suite.opened().size();
    ASSERT_TRUE(suite.typeKeys(frame, {"alt+h", "c"}));
    ASSERT_TRUE(waitUntil([&] { return suite.opened().size() > before; })) << viewer.output();
    // The contents page of the book installed beside the Viewer, as a file URL.
    const std::string url = suite.opened().back();
    const fs::path contents = suite.programFolder() / "Viewer.help" / "index.html";
    EXPECT_EQ(url, "file://" + contents.string()) << url;
    EXPECT_TRUE(fs::exists(contents));
    EXPECT_NE(textOf(contents).find("Using the Viewer"), std::string::npos);
    EXPECT_FALSE(viewer.waitExit(0ms).has_value()) << viewer.output();
}

} // namespace
