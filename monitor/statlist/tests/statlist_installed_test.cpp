// The device list on the suite as the installer lays it down: its first search finds the
// printer on the simulated USB device through the status service's model folder (which knows
// the printer by its driver's series name) and shows the status the device reports; Refresh
// follows the device's paper running out and coming back.
#include "monitor/statlist/device_rows.h"
#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/main_frame.h"
#include "monitor/statlist/ui/resources.h"
#include "tools/install/testing/installed_suite.h"

#include "platform/testing/recording_window.h"

#include <QTest>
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
    auto status = [&] { return std::string(LPCSTR(list.GetItemText(row, kStatus))); };
    EXPECT_EQ(status(), "Ready");

    // The device's paper runs out and comes back; the language monitor reads the device every
    // 2 s, so the user clicks Refresh on the toolbar until the list shows it.
    CToolBar& bar = frame->toolbar();
    RECT button{};
    bar.GetItemRect(bar.CommandToIndex(IDM_REFRESH), &button);
    auto refreshedTo = [&](const std::string& shown) {
        return orvia::testing::pumpUntil(
            [&] {
                QTest::mouseClick(
                    bar.GetWidget(), Qt::LeftButton, {},
                    QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
                return status() == shown;
            },
            60s);
    };
    ASSERT_TRUE(suite.deviceCommand("paper out"));
    EXPECT_TRUE(refreshedTo("Error")) << status();
    ASSERT_TRUE(suite.deviceCommand("paper in"));
    EXPECT_TRUE(refreshedTo("Ready")) << status();

    frame->SendMessage(WM_CLOSE);
    app.ExitInstance();
}
