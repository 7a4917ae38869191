// The device list on the suite as the installer lays it down: its first search finds the
// printer on the simulated USB device through the status service's model folder (which knows
// the printer by its driver's series name) and shows the status the device reports.
#include "monitor/statlist/device_rows.h"
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/main_frame.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/testing/recording_window.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::statlist;
using namespace std::chrono_literals;
using orvia::testing::InstalledSuite;

TEST(InstalledStatlist, TheFirstSearchListsTheUsbPrinterWithTheDevicesStatus) {
    InstalledSuite suite;
    ASSERT_INSTALLED(suite);
    CSetupForDeviceMonitorApp app;
    ASSERT_TRUE(app.start({}, suite.programFolder().string()));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(orvia::testing::pumpUntil(
        [&] { return frame->statusText().find("found") != std::string::npos; }, 120s))
        << frame->statusText();

    CListCtrl& list = frame->view().list();
    const std::string usb = std::string("USB001 (") + InstalledSuite::printer() + ")";
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (std::string(LPCSTR(list.GetItemText(i, kInterface))) == usb) {
            row = i;
        }
    }
    ASSERT_GE(row, 0) << frame->statusText();
    EXPECT_EQ(std::string(LPCSTR(list.GetItemText(row, kModel))), "Orvalis MF4250");
    EXPECT_EQ(std::string(LPCSTR(list.GetItemText(row, kStatus))), "Ready");

    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}
