// One settings program per session: this test process is the first instance and the real
// program the second start, which brings the first to the front and hands it its request. The
// real program as a first instance starts the LAN manager and takes a request too.
#include "launcher/prefsapp/device_choice.h"
#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/tests/prefsapp_fixture.h"

#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvia::testing::ChildProcess;

namespace orvia::launcher::testing {
namespace {

using namespace orvia::launcher::res;

class SingleInstance : public SettingsTest {
protected:
    // Starts the real program and serves this process's windows until it ended.
    std::optional<int> secondStart(std::vector<std::string> args) {
        ChildProcess second("prefsapp", std::move(args));
        std::optional<int> code;
        orvia::testing::pumpUntil(
            [&] {
                code = second.waitExit(0ms);
                return code.has_value();
            },
            30s);
        return code;
    }
};

TEST_F(SingleInstance, SecondStartBringsTheFirstToTheFrontWithItsRequest) {
    std::vector<std::string> argv0{"prefsapp"};
    std::vector<char*> argv{argv0[0].data()};
    CSettingApp first;
    first.SetArguments(1, argv.data());
    ASSERT_FALSE(first.HandOverToRunningInstance()); // the first: the mutex is new
    first.LoadTexts(m_install.string());
    CPropSheetMainSetting sheet(first);
    INT_PTR result = mfctest::runModal(sheet, [&] {
        ASSERT_EQ(GetProp(sheet.m_hWnd, "prefsapp"), reinterpret_cast<HANDLE>(1));
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pageGeneral);

        // Without arguments: only to the front.
        ShowWindow(sheet.m_hWnd, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(sheet.m_hWnd));
        EXPECT_EQ(secondStart({}), 0);
        orvia::testing::pumpUntil(
            [&] { return !IsIconic(sheet.m_hWnd) && GetForegroundWindow() == sheet.m_hWnd; });
        EXPECT_FALSE(IsIconic(sheet.m_hWnd));
        EXPECT_EQ(GetForegroundWindow(), sheet.m_hWnd);
        EXPECT_EQ(sheet.GetActivePage(), &sheet.m_pageGeneral);

        // With a request: the Scan page, its OCR tab and the device.
        ShowWindow(sheet.m_hWnd, SW_MINIMIZE);
        EXPECT_EQ(secondStart({"-tp", "2", "-stp", "3", "-drv", devlink::testing::kUsbPrinter}), 0);
        orvia::testing::pumpUntil([&] { return sheet.GetActivePage() == &sheet.m_pageScan; });
        ASSERT_EQ(sheet.GetActivePage(), &sheet.m_pageScan);
        EXPECT_FALSE(IsIconic(sheet.m_hWnd));
        auto* tabs = static_cast<CTabCtrl*>(sheet.m_pageScan.GetDlgItem(IDC_TAB_APP_SETTING));
        EXPECT_EQ(tabs->GetCurSel(), 3);
        EXPECT_TRUE(sheet.m_pageScan.Destination(3).IsWindowVisible());
        EXPECT_FALSE(sheet.m_pageScan.Destination(0).IsWindowVisible());
        EXPECT_EQ(sheet.m_pageScan.Device(), devlink::testing::kUsbPrinter);

        // A record of another size is not a request.
        char wrong[100] = {};
        COPYDATASTRUCT data{0, sizeof wrong, wrong};
        EXPECT_EQ(sheet.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
        mfctest::click(sheet.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(SingleInstance, TheProgramStartsTheLanManagerAndTakesARequest) {
    fs::path record = m_install / "record.txt";
    fs::copy_file(orvia::testing::binDirectory() / "launch_recorder", m_install / "lpdadmin");
    devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    ChildProcess program("prefsapp", {"-drv", devlink::testing::kUsbPrinter},
                         {{"LAUNCH_RECORD=" + record.string()}, {}, {}});
    // The LAN manager was started, without arguments.
    orvia::testing::pumpUntil([&] { return fs::exists(record); }, 30s);
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(fs::file_size(record), 0u);
    // The device of the command line is the target device of both kinds.
    EXPECT_EQ(userText(kPcKey, "PrinterDriver"), devlink::testing::kUsbPrinter);
    EXPECT_EQ(userText(kUnitKey, "PrinterDriver"), devlink::testing::kUsbPrinter);

    // Found by its mark from another process; it takes a request, then closes.
    HWND sheet = nullptr;
    orvia::testing::pumpUntil(
        [&] {
            EnumWindows(
                [](HWND h, LPARAM found) {
                    if (GetProp(h, "prefsapp") == nullptr) {
                        return TRUE;
                    }
                    *reinterpret_cast<HWND*>(found) = h;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&sheet));
            return sheet != nullptr;
        },
        30s);
    ASSERT_NE(sheet, nullptr);
    char title[64] = {};
    GetWindowText(sheet, title, sizeof title);
    EXPECT_STREQ(title, "Settings");
    SETTINGREQUEST request{2, 0, ""};
    COPYDATASTRUCT data{0, sizeof request, &request};
    DWORD_PTR answer = 0;
    // The Scan page is built for it, loading devpicker: slow in a sanitizer build.
    EXPECT_TRUE(SendMessageTimeout(sheet, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                   SMTO_ABORTIFHUNG, 60000, &answer))
        << GetLastError();
    EXPECT_EQ(answer, DWORD_PTR(TRUE));
    PostMessage(sheet, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitExit(30s), 0);
}

TEST_F(SingleInstance, LanManagerStartsOnlyForANetworkDeviceWithoutItsWindow) {
    fs::path record = m_install / "record.txt";
    setenv("LAUNCH_RECORD", record.c_str(), 1);
    fs::copy_file(orvia::testing::binDirectory() / "launch_recorder", m_install / "lpdadmin");
    EXPECT_FALSE(StartLpdManager()); // no network device
    devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    {
        NoticeWindow running(kLpdadminClass);
        EXPECT_FALSE(StartLpdManager());
    }
    EXPECT_TRUE(StartLpdManager());
    orvia::testing::pumpUntil([&] { return fs::exists(record); }, 30s);
    EXPECT_TRUE(fs::exists(record));
    // Nothing from a search path: without an installation folder nothing starts.
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "DefaultDir", "");
    EXPECT_FALSE(StartLpdManager());
}

} // namespace
} // namespace orvia::launcher::testing
