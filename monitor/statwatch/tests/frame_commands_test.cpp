// statwatch's frame without a device: the menu bar worded by the language file with Help
// unavailable when there is no help file, the views' accelerators from the language file, the
// notification icon's Open and Exit menu, and the about box laid out by the language file with
// the version line of the program file's version record (this test program carries one).
#include "monitor/statwatch/ui/main_frame.h"
#include "monitor/statwatch/ui/templates.h"

#include "platform/base/version_info.h"
#include "platform/mfc/control.h"
#include "platform/mfc/mouse.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"

#include <QCursor>
#include <QTimer>
#include <gtest/gtest.h>

ORVIA_FILE_VERSION(1, 2, 5, 0, VFT_APP);

using namespace orvia::monitor::statwatch;
using namespace std::chrono_literals;

namespace {

// Shows no menus: records the pop-up's items and chooses one.
class ChoosingMenus : public orvia::window::MenuToolkit {
public:
    explicit ChoosingMenus(UINT choice) : m_choice(choice) {}
    void menuBarChanged(HWND) override {}
    UINT trackPopup(HMENU menu, UINT, int x, int y, HWND) override {
        at = {x, y};
        orvia::window::MenuItemInfo item;
        for (int i = 0; orvia::window::menuItem(menu, i, item); ++i) {
            items.push_back(item.text);
        }
        return m_choice;
    }
    std::vector<std::string> items;
    POINT at{-1, -1};

private:
    UINT m_choice;
};

std::string itemText(HWND dialog, int id) {
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

} // namespace

TEST(StatwatchFrame, MenusAcceleratorsTrayMenuAndAboutBox) {
    orvia::testing::useFreshSysroot();
    const MonitorProfile profile("Arventa");
    profile.writeInt("Setting", "SimpleView", 0);
    // Nothing answers at the address: the shortest answer time-out the monitor takes.
    profile.writeInt("SearchOption", "TimeOutCDM", 1);
    CDeviceMonitorApp app;
    ASSERT_TRUE(app.start({"-MODELOrvalis MF4250", "-IP127.0.0.1", "-IFSNMP"}));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);

    // The menu bar's texts are the language file's; no help file: Help is unavailable.
    HMENU bar = ::GetMenu(frame->m_hWnd);
    std::vector<std::string> tops;
    orvia::window::MenuItemInfo item;
    for (int i = 0; orvia::window::menuItem(bar, i, item); ++i) {
        tops.push_back(item.text);
    }
    EXPECT_EQ(tops, (std::vector<std::string>{"&Device", "&View", "&Help"}));
    ASSERT_TRUE(orvia::window::menuItem(bar, 2, item));
    EXPECT_TRUE(GetMenuState(item.popup, kCmdHelp, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(item.popup, kCmdAbout, MF_BYCOMMAND) & MF_GRAYED);

    // Alt+N, the next-time box's accelerator in the full view: the device joins the watch list
    // and leaves it again; with a modal dialog running no accelerator is taken.
    MSG key{frame->m_hWnd, WM_SYSKEYDOWN, 'N', 0, 0, {}};
    ASSERT_TRUE(app.PreTranslateMessage(&key));
    EXPECT_TRUE(isWatched(profile, app.device()));
    EXPECT_EQ(frame->fullView()->IsDlgButtonChecked(kNextTime), BST_CHECKED);
    app.setModalDialog(true);
    EXPECT_FALSE(app.PreTranslateMessage(&key));
    app.setModalDialog(false);
    ASSERT_TRUE(app.PreTranslateMessage(&key));
    EXPECT_FALSE(isWatched(profile, app.device()));

    // Hidden, the icon's right button offers Open and Exit at the pointer; Open shows the
    // window again.
    frame->ShowWindow(SW_HIDE);
    QCursor::setPos(321, 123);
    ASSERT_TRUE(frame->iconShown());
    ChoosingMenus menus(kCmdOpen);
    orvia::window::setMenuToolkit(&menus);
    frame->SendMessage(WM_STATWATCH_TRAYICON, 100, WM_RBUTTONDOWN);
    orvia::mfc::installMenus();
    EXPECT_EQ(menus.items, (std::vector<std::string>{"&Open Device Monitor", "E&xit"}));
    POINT pointer{};
    ::GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, 321);
    EXPECT_EQ(menus.at.x, pointer.x);
    EXPECT_EQ(menus.at.y, pointer.y);
    EXPECT_TRUE(orvia::testing::pumpUntil([&] { return frame->IsWindowVisible(); }, 30s));
    EXPECT_FALSE(frame->iconShown());

    // The about box: the language file's texts where it gives them, the template's elsewhere.
    std::map<int, std::string> about;
    QTimer::singleShot(0, [&] {
        HWND box = FindWindow(nullptr, "About Device Monitor");
        ASSERT_NE(box, nullptr);
        for (int id : {1061, 1063, 1064}) {
            about[id] = itemText(box, id);
        }
        ::SendMessage(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                      LPARAM(::GetDlgItem(box, IDOK)));
    });
    frame->SendMessage(WM_COMMAND, kCmdAbout, 0);
    EXPECT_EQ(about[1061], "Device Monitor");
    // The language file's format and [Main] Version after the program file's 1.2.
    EXPECT_EQ(about[1063], "Version 1.2 (1.2.1.00)");
    EXPECT_EQ(about[1064], "Device status monitor of the office devices");

    HWND window = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(window));
    app.ExitInstance();
}

// The monitor programs carry the record their about boxes read.
TEST(StatwatchFrame, TheMonitorProgramsCarryTheirVersion) {
    for (const char* program : {"statwatch", "statlist"}) {
        SCOPED_TRACE(program);
        const std::string path = (orvia::testing::binDirectory() / program).string();
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        ASSERT_GT(size, 0u);
        std::vector<char> block(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
        EXPECT_EQ(fixed->dwFileType, VFT_APP);
    }
}
