// watchpick on the suite as the installer lays it down: the USB printer's language monitor
// publishes the simulated device's ID, so `watchpick -drv` finds the device's model and starts
// the status monitor for the printer.
#include "tools/install/testing/installed_suite.h"

#include "platform/window/message.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;

TEST(InstalledWatchpick, DrvStartsTheMonitorOfTheUsbPrinter) {
    InstalledSuite suite;
    ASSERT_INSTALLED(suite);
    auto pick = suite.start({"watchpick", "-drv", InstalledSuite::printer()});
    EXPECT_EQ(pick.waitExit(120s), 0) << pick.output();
    // The monitor's window class is its device key: the model watchpick read from the device,
    // the USB interface and transport, and the printer.
    HWND monitor = InstalledSuite::waitForWindow(
        {"Arventa QV-MRSZ4T, 8, 8,", std::string(", ") + InstalledSuite::printer() + ","}, 120s);
    if (!monitor) {
        // Whatever monitor came up for another device ends as the suite's stop ends it.
        PostMessage(HWND_BROADCAST, RegisterWindowMessage("Tvk command message"), 1, 1);
    }
    ASSERT_NE(monitor, nullptr) << pick.output();
    PostMessage(monitor, WM_CLOSE, 0, 0);
    for (auto until = std::chrono::steady_clock::now() + 60s;
         IsWindow(monitor) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(IsWindow(monitor)) << "the monitor closes";
}
