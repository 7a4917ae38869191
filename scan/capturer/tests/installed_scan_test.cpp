// Scanning on the installed suite, as a user does it on a desktop: the scan program's "Scan to >
// File" chosen with the keys, with the settings nobody changed, and a scan asked for at the
// simulated device (its push-scan event on the interrupt pipe, taken by the device manager).
// Each ends in the default save folder, read back by netpbm and qpdf, and in that folder opened
// on the desktop.
#include "common/ProductKey.h"
#include "platform/base/sysroot.h"
#include "platform/kernel/object_names.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"
#include "tools/devsim/scanner.h"
#include "tools/install/testing/installed_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;
using orvia::testing::waitUntil;

namespace {

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it)
        if (extension.empty() || it->path().extension() == extension)
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// The processes whose parent is `parent`, ended ones not yet reaped (zombies) among them.
std::vector<int> childrenOf(int parent) {
    std::vector<int> children;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Read through the stream, which turns a read error into an empty text: a process that
        // ends between the listing and the read fails the read with ESRCH.
        std::ifstream in(it->path() / "stat");
        std::ostringstream text;
        text << in.rdbuf();
        const std::string stat = text.str();
        // pid (name) state ppid ...: the name may hold blanks and parentheses.
        const auto close = stat.rfind(')');
        char state = 0;
        int ppid = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

// Whether the process has the file open (one of its descriptors is that file).
bool holdsOpen(int pid, const fs::path& file) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec);
         !ec && it != fs::directory_iterator(); ++it) {
        std::error_code same;
        if (fs::equivalent(it->path(), file, same))
            return true;
    }
    return false;
}

// The scan program's window that carries its instance mark, the one a second start hands
// over to; null when none does.
HWND markedScanWindow() {
    HWND window = FindWindow("OrvScan_wndClass_R7Q", nullptr);
    return window != nullptr && GetProp(window, "capturer") != nullptr ? window : nullptr;
}

class InstalledScan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        suite = new InstalledSuite();
        desktop = suite->ok() && suite->startDesktop();
    }
    static void TearDownTestSuite() {
        delete suite;
        suite = nullptr;
    }
    void SetUp() override {
        ASSERT_INSTALLED(*suite);
        ASSERT_TRUE(desktop) << "no X display (Xvfb)";
        orvia::base::setSysroot(suite->sysroot());
        // Where the settings put scans when the user never chose a folder, and the work
        // folder the scan programs hand the pages over in.
        saveFolder = orvia::base::userProfileDirectory() / "Documents" / "Arventa" / "Orv" / "Scan";
        workFolder = orvia::base::userProfileDirectory() / "Temp" / "Orvwork";
    }

    static InstalledSuite* suite;
    static bool desktop;
    fs::path saveFolder, workFolder;
};

InstalledSuite* InstalledScan::suite = nullptr;
bool InstalledScan::desktop = false;

TEST_F(InstalledScan, ScanToFileWithTheDefaultSettingsGivesTheDevicesPageInTheDefaultFolder) {
    orvia::testing::ChildProcess capturer = suite->start({"capturer"});
    const std::string window = suite->waitForDesktopWindow("^Orvia Scan$");
    ASSERT_FALSE(window.empty()) << capturer.output();
    const std::size_t openedBefore = suite->opened().size();
    // The first menu, its second entry.
    ASSERT_TRUE(suite->typeKeys(window, {"alt+s", "Down", "Return"}));

    // The scan-to-action program opens the folder on the desktop once the result is there.
    ASSERT_TRUE(waitUntil([&] { return suite->opened().size() > openedBefore; }))
        << capturer.output() << suite->deviceLogText();
    EXPECT_EQ(fs::path(suite->opened().back()), saveFolder);
    // The File destination's default type: one JPEG file for the one page of the device.
    const std::vector<fs::path> results = filesIn(saveFolder, ".jpg");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(filesIn(workFolder, "").empty()) << "the scan's page and hand-off files stay";
    // The scan-to-action program, once ended, is not left as the scan program's zombie.
    EXPECT_TRUE(waitUntil([&] { return childrenOf(capturer.pid()).empty(); }, 1min));

    const fs::path pnm = suite->sysroot() / "result.pnm";
    ASSERT_EQ(orvia::testing::runTool({"jpegtopnm", results[0].string()}, {{}, pnm, {}}), 0);
    const orvia::testing::PnmImage got = orvia::testing::readPnm(pnm);
    // The country's paper at the default 300 dpi (A4, or Letter where Letter is the paper),
    // the device's 4 by 5 inch test page in its top left corner and white paper around it.
    const bool a4 = got.width == 2480 && std::abs(got.height - 3508) <= 1;
    const bool letter = got.width == 2550 && got.height == 3300;
    EXPECT_TRUE(a4 || letter) << got.width << " x " << got.height;
    // In colour, the File destination's default mode.
    ASSERT_EQ(got.channels, 3);
    const orvia::devsim::ScanPage page = orvia::devsim::patternPage(300, 0);
    // The mean difference of the samples on the test page, and of the luminance there and on
    // the paper: JPEG keeps the luminance within a level or two and the colour (kept at half
    // the resolution) within a few.
    double colour = 0, onPage = 0, onPaper = 0;
    std::size_t pagePixels = 0, paperPixels = 0;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const std::uint8_t* s = &got.samples[(std::size_t(y) * got.width + x) * 3];
            const double luma = (s[0] * 299 + s[1] * 587 + s[2] * 114) / 1000.0;
            if (DWORD(x) < page.width && DWORD(y) < page.height) {
                const std::uint8_t* want = &page.rgb[(std::size_t(y) * page.width + x) * 3];
                colour += (std::abs(s[0] - want[0]) + std::abs(s[1] - want[1]) +
                           std::abs(s[2] - want[2])) /
                          3.0;
                onPage += std::abs(luma - orvia::devsim::scanGrey(want));
                ++pagePixels;
            } else {
                onPaper += std::abs(luma - 255);
                ++paperPixels;
            }
        }
    }
    EXPECT_LT(colour / double(pagePixels), 5.0);
    EXPECT_LT(onPage / double(pagePixels), 2.0);
    EXPECT_LT(onPaper / double(paperPixels), 0.5);
}

TEST_F(InstalledScan, AScanAskedForAtTheDeviceEndsAsAPdfInTheDefaultFolder) {
    // The device manager, as the desktop's autostart starts it for the session.
    orvia::testing::ChildProcess linkhost = suite->start({"linkhost"});
    const std::size_t openedBefore = suite->opened().size();
    // The request the device sends: colour, brightness and contrast 3, A4, 100 dpi, to a file
    // as PDF.
    ASSERT_TRUE(
        suite->deviceCommand("event 37 32 030303006400640001010000000000000000000000000000"));

    ASSERT_TRUE(waitUntil([&] { return suite->opened().size() > openedBefore; }))
        << linkhost.output() << suite->deviceLogText();
    EXPECT_EQ(fs::path(suite->opened().back()), saveFolder);
    const std::vector<fs::path> results = filesIn(saveFolder, ".pdf");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(orvia::testing::runTool({"qpdf", "--check", results[0].string()}), 0);
    const fs::path info = suite->sysroot() / "pdfinfo.txt";
    ASSERT_EQ(orvia::testing::runTool({"pdfinfo", results[0].string()}, {{}, info, {}}), 0);
    std::ifstream in(info);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Pages:           1\n"), std::string::npos) << text;
    // A4 at 100 dpi: 827 by 1169 pixels at 72/100 points each.
    EXPECT_NE(text.find("595.44 x 841.68 pts"), std::string::npos) << text;
    EXPECT_TRUE(filesIn(workFolder, "").empty()) << "the scan's files stay in the work folder";
    // The scan program it started, once ended, is not left as the device manager's zombie.
    EXPECT_TRUE(waitUntil([&] { return childrenOf(linkhost.pid()).empty(); }, 1min));
}

TEST_F(InstalledScan, AScanAskedForAtTheDeviceWhileTheSourceDialogIsOpenStartsTheScanProgram) {
    // Another program has the source's dialog open: the source is in use.
    orvia::testing::ChildProcess twscan = suite->start({"twscan", "--ui"});
    HWND dialog = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            dialog = FindWindow(orvia::common::kSourceDialogClass, nullptr);
            return dialog != nullptr;
        },
        1min))
        << twscan.output();
    auto scanRequests = [&] {
        const std::string log = suite->deviceLogText();
        std::size_t n = 0;
        for (auto at = log.find("recv app=32 code=41"); at != std::string::npos;
             at = log.find("recv app=32 code=41", at + 1))
            ++n;
        return n;
    };
    const std::size_t requestsBefore = scanRequests();
    const std::vector<fs::path> savedBefore = filesIn(saveFolder, "");
    orvia::testing::ChildProcess linkhost = suite->start({"linkhost"});
    ASSERT_TRUE(
        suite->deviceCommand("event 37 32 030303006400640001010000000000000000000000000000"));

    // The request is dropped and the scan program starts for the user, as from its icon.
    const std::string window = suite->waitForDesktopWindow("^Orvia Scan$");
    ASSERT_FALSE(window.empty()) << linkhost.output() << suite->deviceLogText();
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(scanRequests(), requestsBefore) << suite->deviceLogText();
    EXPECT_EQ(filesIn(saveFolder, ""), savedBefore);
    EXPECT_TRUE(filesIn(workFolder, ".dat").empty()) << "the push-scan file stays";
    // The user leaves it by its menu: Scan to > Exit, the last entry.
    ASSERT_TRUE(suite->typeKeys(window, {"alt+s", "Up", "Return"}));
    EXPECT_TRUE(
        waitUntil([] { return FindWindow("OrvScan_wndClass_R7Q", nullptr) == nullptr; }, 1min));
    // Off the desktop too, or the next scan program's window could be mistaken for this one.
    EXPECT_TRUE(suite->waitForDesktopWindowGone(window));
    twscan.stop();
}

TEST_F(InstalledScan, AScanAfterAFailedPageWorksOnTheSameDevice) {
    orvia::testing::ChildProcess capturer = suite->start({"capturer"});
    const std::string window = suite->waitForDesktopWindow("^Orvia Scan$");
    ASSERT_FALSE(window.empty()) << capturer.output();
    // A page whose lines are wider than asked (its header refused), and a page the device ends
    // with a device check error.
    for (const char* fault : {"wide", "check"}) {
        SCOPED_TRACE(fault);
        const std::vector<fs::path> before = filesIn(saveFolder, ".jpg");
        ASSERT_TRUE(suite->deviceCommand(std::string("scan-fault ") + fault));
        ASSERT_TRUE(suite->typeKeys(window, {"alt+s", "Down", "Return"}));
        // The source tells the user, who closes its notice.
        const std::string notice = suite->waitForDesktopWindow("^Arventa Orvalis$");
        ASSERT_FALSE(notice.empty()) << capturer.output() << suite->deviceLogText();
        ASSERT_TRUE(suite->typeKeys(notice, {"Return"}));
        ASSERT_TRUE(suite->waitForDesktopWindowGone(notice)) << "the next notice is another";
        EXPECT_EQ(filesIn(saveFolder, ".jpg"), before);

        // The same device, not restarted, and the same scan program: the next scan gives its
        // page.
        ASSERT_TRUE(suite->deviceCommand("scan-fault none"));
        const std::size_t openedBefore = suite->opened().size();
        ASSERT_TRUE(suite->typeKeys(window, {"alt+s", "Down", "Return"}));
        ASSERT_TRUE(waitUntil([&] { return suite->opened().size() > openedBefore; }))
            << capturer.output() << suite->deviceLogText();
        EXPECT_EQ(filesIn(saveFolder, ".jpg").size(), before.size() + 1);
    }
}

// A user closes the scan program and at once starts it again, while the closed one is still
// ending: here it is held at its end by another program's write lock on the user's registry,
// where it stores its window's place. The new start waits for the old one to end and then
// opens its own window, which from then on is the one instance.
TEST_F(InstalledScan, StartedAgainWhileTheClosedOneIsStillEndingItOpensItsWindow) {
    orvia::testing::ChildProcess first = suite->start({"capturer"});
    const std::string firstWindow = suite->waitForDesktopWindow("^Orvia Scan$");
    ASSERT_FALSE(firstWindow.empty()) << first.output();
    const fs::path hive =
        suite->sysroot() / "registry" / ("HKCU-" + orvia::base::currentUserName() + ".db");
    ASSERT_TRUE(fs::exists(hive));
    orvia::testing::ChildProcess holder("sqlite3", {hive.string()});
    ASSERT_TRUE(holder.writeLine("BEGIN IMMEDIATE;"));
    ASSERT_TRUE(holder.writeLine("SELECT 'locked';"));
    ASSERT_TRUE(holder.waitFor("locked", std::chrono::seconds(30)));

    // Scan to > Exit, the menu's last entry: the window gives up its mark and then waits to
    // store its place.
    ASSERT_TRUE(suite->typeKeys(firstWindow, {"alt+s", "Up", "Return"}));
    ASSERT_TRUE(waitUntil([] { return markedScanWindow() == nullptr; }, 1min)) << first.output();
    ASSERT_FALSE(first.waitExit(0ms)) << "the closed program is no longer ending";
    orvia::testing::ChildProcess second = suite->start({"capturer"});
    // The new start has met the one-instance mutex (it holds the object open) before the old
    // instance may end.
    const std::optional<fs::path> mutex = orvia::kernel::sharedObjectPath("capturer");
    ASSERT_TRUE(mutex);
    ASSERT_TRUE(waitUntil(
        [&] { return holdsOpen(second.pid(), *mutex) || second.waitExit(0ms).has_value(); }, 1min));
    ASSERT_TRUE(holder.writeLine("COMMIT;"));
    ASSERT_TRUE(holder.writeLine("SELECT 'free';"));
    ASSERT_TRUE(holder.waitFor("free", std::chrono::seconds(30)));

    ASSERT_TRUE(first.waitExit(1min)) << first.output();
    ASSERT_TRUE(suite->waitForDesktopWindowGone(firstWindow));
    const std::string secondWindow = suite->waitForDesktopWindow("^Orvia Scan$");
    ASSERT_FALSE(secondWindow.empty()) << "exit " << second.waitExit(0ms).value_or(-1) << "\n"
                                       << second.output();
    EXPECT_NE(secondWindow, firstWindow);
    EXPECT_TRUE(waitUntil([] { return markedScanWindow() != nullptr; }, 1min));

    // It is the one instance now: a third start hands over to it and ends.
    orvia::testing::ChildProcess third = suite->start({"capturer"});
    EXPECT_TRUE(third.waitExit(1min)) << third.output();
    EXPECT_FALSE(second.waitExit(0ms)) << second.output();

    ASSERT_TRUE(suite->typeKeys(secondWindow, {"alt+s", "Up", "Return"}));
    EXPECT_TRUE(second.waitExit(1min)) << second.output();
    EXPECT_TRUE(suite->waitForDesktopWindowGone(secondWindow));
}

} // namespace
