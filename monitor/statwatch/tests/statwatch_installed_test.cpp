// The status monitor over USB on the suite as the installer lays it down: the printer's driver
// names its language monitor, which publishes the simulated device's status for the monitor;
// the device's paper running out and coming back is what the status page shows.
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/templates.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/testing/recording_window.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::statwatch;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;

namespace {

// The status text of the view the window shows.
std::string shownStatus(CMainFrame& frame) {
    MonitorView* view = frame.shownView();
    if (!view || !view->statusPage()) {
        return {};
    }
    CString text;
    view->statusPage()->GetDlgItemText(kStatusText, text);
    return std::string(text);
}

// The switches watchpick and the device list give a USB printer's monitor.
const std::vector<std::string> kUsbPrinter{"-MODEL\"Arventa QV-MRSZ4T\"", "-IF\"USB\"",
                                           "-DRV\"OrvalisUSB\"", "-PORT\"USB001\""};

} // namespace

TEST(InstalledStatwatch, ShowsTheDeviceOverUsbGoingToPaperOutAndBack) {
    InstalledSuite suite;
    ASSERT_INSTALLED(suite);
    CDeviceMonitorApp app;
    ASSERT_TRUE(app.start(kUsbPrinter));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(app.results().answering()) << "the first contact reached the device";
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }));
    EXPECT_EQ(shownStatus(*frame), "Ready");

    // The status thread asks every 10 s (the monitor's default); the device's language
    // monitor reads it every 2 s.
    ASSERT_TRUE(suite.deviceCommand("paper out"));
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return shownStatus(*frame) == "Paper out"; }, 90s))
        << shownStatus(*frame);
    ASSERT_TRUE(suite.deviceCommand("paper in"));
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return shownStatus(*frame) == "Ready"; }, 90s))
        << shownStatus(*frame);

    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}
