// The launcher's windows offscreen on a fresh installation with one simulated USB device: the
// main page's items and a picture of it, programs started from the buttons (a recorder checks
// their argv), the missing-program message, the utilities page, the task tray, the About
// window, the operating instructions and, as real programs, a second start reaching the first.
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "devicelink/testing/suite_printers.h"
#include "launcher/hubstart/launcher_settings.h"
#include "launcher/hubstart/tests/launch_fixture.h"
#include "launcher/hubstart/ui/main_frame.h"
#include "launcher/hubstart/ui/splash_about.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/tooltip.h"
#include "platform/mfc/tray.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace orvia::launcher {
namespace {

using devlink::testing::kUsbPrinter;

class LauncherWindow : public test::LaunchFixture {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        ASSERT_NO_FATAL_FAILURE(LaunchFixture::SetUp());
        ASSERT_TRUE(devlink::testing::installUsbPrinter("dev1", "A1B2C3D4E5F6"));
        const std::string list = "Software\\Arventa\\Orvia\\Device List\\MF4250";
        devlink::testing::setMachineNumber(list, "Scan", 1);
        devlink::testing::setMachineNumber(list, "Devconsole", 1);
        // The Viewer and the device list are installed; watchpick and prefsapp are not.
        devlink::testing::setMachineText("Software\\Arventa\\Orvia", "VIEWEREXE",
                                         installProgram("Viewer").string());
        fs::path monitor = orvia::testing::makeTempDirectory("monitor");
        fs::copy_file(orvia::testing::binDirectory() / "launch_recorder", monitor / "statlist");
        devlink::testing::setMachineText("SOFTWARE\\Arventa\\Device Monitor", "Program",
                                         (monitor / "statwatch.exe").string());
        installProgram("capturer");
        installProgram("devconsole");
        context.installFolder = install.string() + "\\";
    }
    void TearDown() override {
        if (frame && IsWindow(frameHwnd)) {
            frame->DestroyWindow();
        }
        LaunchFixture::TearDown();
    }

    std::vector<std::string> waitForRecord() {
        orvia::testing::pumpUntil([&] { return fs::exists(record); }, 5s);
        return takeRecord();
    }
    void open() {
        frame = new CMainFrame(context);
        ASSERT_TRUE(frame->CreateFrame());
        frameHwnd = frame->m_hWnd;
        frame->ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    CLauncherView& view() { return *frame->view(); }
    HWND item(int id) { return ::GetDlgItem(view().m_hWnd, id); }
    std::string textOf(int id) {
        char text[256] = "";
        ::GetWindowText(item(id), text, sizeof text);
        return text;
    }
    void command(UINT id) {
        ::SendMessage(frameHwnd, WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    QImage picture() {
        return frame->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    LauncherContext context;
    CMainFrame* frame{};
    HWND frameHwnd{};
};

TEST_F(LauncherWindow, MainPageOfAFreshInstallation) {
    open();
    // The splash ran to its end before the frame was made.
    EXPECT_EQ(CSplashAboutWnd::LastKind(), 1);
    EXPECT_EQ(CSplashAboutWnd::Current(), nullptr);
    EXPECT_EQ(view().page(), 0);
    EXPECT_EQ(view().deviceName(), kUsbPrinter);
    EXPECT_EQ(context.installedCount, 1u);
    char cls[64] = "";
    GetClassName(frameHwnd, cls, sizeof cls);
    EXPECT_STREQ(cls, kFrameClass);

    // Scan with its folder child, remote control, utilities, settings; no fax.
    struct Row {
        int button;
        int label;
        const char* text;
    };
    const Row rows[] = {{506, 541, "Pull Scan"},
                        {503, 545, "Remote Control"},
                        {507, 549, "Utilities"},
                        {508, 548, "Settings"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_NE(item(r.button), nullptr);
        EXPECT_EQ(textOf(r.label), r.text);
    }
    EXPECT_EQ(item(502), nullptr);
    ASSERT_NE(item(514), nullptr);
    EXPECT_EQ(CToolTipCtrl::GetToolText(item(514)), "Open Folder");
    EXPECT_EQ(textOf(kDeviceLabelId), kUsbPrinter);
    // Title-bar buttons and the lower row; one printer: no Device Select; no Back.
    for (int id : {523, 525, 521, 520, 527, 532, 528}) {
        EXPECT_NE(item(id), nullptr) << id;
    }
    for (int id : {529, 530, 522, kUtilitiesPictureId}) {
        EXPECT_EQ(item(id), nullptr) << id;
    }

    // 322 wide; title, header, four rows and the bottom strip, less one.
    RECT r{};
    ::GetWindowRect(frameHwnd, &r);
    EXPECT_EQ(r.right - r.left, 322);
    EXPECT_EQ(r.bottom - r.top, 26 + 28 + 4 * 36 + 36 - 1);

    QImage shot = picture();
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(ORVIA_LAUNCHER_PNG));
    // The rows' colour beside the labels, the title's darker blue at the top.
    EXPECT_EQ(shot.pixel(300, 26 + 28 + 36 + 18) & 0xFFFFFF, 0x97C0ECu);
    QColor title = shot.pixelColor(150, 10);
    EXPECT_LT(title.red(), 120);
    EXPECT_GT(title.blue(), title.red());
    // netpbm reads the picture back at the frame's size.
    auto converted = orvia::testing::runProgram({"pngtopnm", ORVIA_LAUNCHER_PNG});
    ASSERT_EQ(converted.exitCode, 0);
    EXPECT_EQ(converted.output.substr(0, 11), "P6\n322 233\n");
}

TEST_F(LauncherWindow, SkinButtonsTakeTheirBitmaps) {
    open();
    struct Case {
        int id;
        UINT normal, focus, pressed;
    };
    // Item buttons fill their background, so the focus picture is also the pressed one;
    // system buttons have all three.
    const Case cases[] = {{506, 151, 201, 201},
                          {514, 165, 215, 265},
                          {523, 161, 211, 261},
                          {520, 158, 208, 258},
                          {528, 157, 207, 207}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto* b = dynamic_cast<CSkinButton*>(CWnd::FromHandlePermanent(item(c.id)));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->normalBitmap(), c.normal);
        EXPECT_EQ(b->focusBitmap(), c.focus);
        EXPECT_EQ(b->pressedBitmap(), c.pressed);
    }
}

TEST_F(LauncherWindow, ClassicModeHasACaptionAndNoTitleButtons) {
    COrvCfgInfo cfg;
    ASSERT_TRUE(cfg.SetLauncherUIMode(1));
    open();
    EXPECT_EQ(view().uiMode(), 1);
    EXPECT_TRUE(::GetWindowLongPtr(frameHwnd, GWL_STYLE) & WS_CAPTION);
    for (int id : {523, 525, 521, 520}) {
        EXPECT_EQ(item(id), nullptr) << id;
    }
    for (int id : {506, 503, 527, 532, 528}) {
        EXPECT_NE(item(id), nullptr) << id;
    }
    ASSERT_TRUE(picture().save(ORVIA_CLASSIC_PNG));
    // Back to the skin: the caption goes again.
    ASSERT_TRUE(cfg.SetLauncherUIMode(0));
    ::SendMessage(frameHwnd, WM_SETTINGS_CHANGED, 0, 0);
    EXPECT_EQ(view().uiMode(), 0);
    EXPECT_FALSE(::GetWindowLongPtr(frameHwnd, GWL_STYLE) & WS_CAPTION);
    EXPECT_NE(item(523), nullptr);
}

TEST_F(LauncherWindow, ItemsStartTheirProgramsOrSayWhatIsMissing) {
    open();
    // A click on the remote-control button.
    QWidget* remote = orvia::mfc::widgetOf(item(503));
    ASSERT_NE(remote, nullptr);
    QTest::mouseClick(remote, Qt::LeftButton);
    EXPECT_EQ(waitForRecord(), (std::vector<std::string>{"-drv", kUsbPrinter}));
    // Ctrl+R on the page.
    QTest::keyClick(orvia::mfc::widgetOf(view().m_hWnd), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(waitForRecord(), (std::vector<std::string>{"-drv", kUsbPrinter}));
    // A click on the label does the same.
    QTest::mouseClick(orvia::mfc::widgetOf(item(545)), Qt::LeftButton);
    EXPECT_EQ(waitForRecord(), (std::vector<std::string>{"-drv", kUsbPrinter}));
    command(506);
    EXPECT_EQ(waitForRecord(), (std::vector<std::string>{std::string("-D") + kUsbPrinter}));
    EXPECT_TRUE(boxes.empty());
    // prefsapp is not installed.
    command(508);
    EXPECT_EQ(boxes, std::vector<std::string>{"Orvalis: The specified file is not found."});
    EXPECT_FALSE(fs::exists(record));
    // A command of an item the device does not show does nothing.
    boxes.clear();
    command(502);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LauncherWindow, UtilitiesPageKeepsTheHeightAndGoesBack) {
    open();
    RECT main{};
    ::GetWindowRect(frameHwnd, &main);
    command(507);
    EXPECT_EQ(view().page(), 1);
    EXPECT_NE(item(509), nullptr); // Viewer
    EXPECT_NE(item(510), nullptr); // Device Monitor, with its Device List child
    EXPECT_NE(item(516), nullptr);
    EXPECT_EQ(item(501), nullptr); // no OCR program
    EXPECT_NE(item(530), nullptr);
    EXPECT_NE(item(kUtilitiesPictureId), nullptr);
    EXPECT_EQ(textOf(kDeviceLabelId), "Utilities");
    RECT utilities{};
    ::GetWindowRect(frameHwnd, &utilities);
    // The same height, less the one pixel that alternates with each build.
    EXPECT_EQ(utilities.bottom - utilities.top, main.bottom - main.top - 1);
    ASSERT_TRUE(picture().save(ORVIA_UTILITIES_PNG));

    command(509);
    EXPECT_EQ(waitForRecord(), std::vector<std::string>{});
    command(516);
    EXPECT_EQ(waitForRecord(), std::vector<std::string>{});
    command(510); // watchpick is missing
    EXPECT_EQ(boxes, std::vector<std::string>{"Orvalis: The specified file is not found."});

    // prefsapp's notice rebuilds the view on the same page.
    ::SendMessage(frameHwnd, WM_SETTINGS_CHANGED, 0, 0);
    EXPECT_EQ(view().page(), 1);
    EXPECT_NE(item(509), nullptr);
    command(530);
    EXPECT_EQ(view().page(), 0);
    EXPECT_NE(item(506), nullptr);
}

TEST_F(LauncherWindow, TaskTrayAndClose) {
    open();
    command(521);
    EXPECT_FALSE(::IsWindowVisible(frameHwnd));
    auto icons = orvia::mfc::trayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Orvalis");
    EXPECT_EQ(icons[0].callbackMessage, WM_TRAYNOTIFY);
    // A left click restores the launcher and takes the icon away.
    ASSERT_TRUE(orvia::mfc::clickTrayIcon(frameHwnd, 1, WM_LBUTTONUP));
    orvia::testing::pumpUntil([&] { return ::IsWindowVisible(frameHwnd) != FALSE; }, 5s);
    EXPECT_TRUE(::IsWindowVisible(frameHwnd));
    EXPECT_TRUE(orvia::mfc::trayIcons().empty());
    EXPECT_NE(item(506), nullptr);

    // Closing while resident removes the icon and stores the normal state and the device.
    command(521);
    EXPECT_EQ(GetLaunchType(), 0);
    command(520);
    EXPECT_FALSE(IsWindow(frameHwnd));
    EXPECT_TRUE(orvia::mfc::trayIcons().empty());
    EXPECT_EQ(GetLaunchType(), 0);
    EXPECT_EQ(GetDeviceName(), kUsbPrinter);
}

// The entries of a menu: ids, with a popup's own entries in brackets.
std::string entries(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (!out.empty()) {
            out += ' ';
        }
        if (HMENU sub = GetSubMenu(menu, i)) {
            out += "[" + entries(sub) + "]";
        } else if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) {
            out += "-";
        } else {
            out += std::to_string(GetMenuItemID(menu, i));
        }
    }
    return out;
}

TEST_F(LauncherWindow, TrayMenuFollowsTheItems) {
    open();
    command(521);
    // Every popup is closed as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Escape);
        }
    });
    closer.start(50);
    // One printer: the device name has no Device Select below it.
    ASSERT_TRUE(orvia::mfc::clickTrayIcon(frameHwnd, 1, WM_RBUTTONUP));
    orvia::testing::pumpUntil([&] { return view().popupMenu() != nullptr; }, 5s);
    EXPECT_EQ(entries(view().popupMenu()),
              "533 - [506 514] 503 [509 [510 516]] 508 - [534 535 527 - 532] - 522 520");
    // The system menu and the help menu.
    view().ShowPopupMenu(3, POINT{0, 0});
    EXPECT_EQ(entries(view().popupMenu()), "524 521 525 - 532 - 520");
    EXPECT_EQ(GetMenuState(view().popupMenu(), 0, MF_BYPOSITION) & MF_OWNERDRAW, MF_OWNERDRAW);
    view().ShowPopupMenu(4, POINT{0, 0});
    // No operating instruction: its entry is there, greyed.
    EXPECT_EQ(entries(view().popupMenu()), "534 535");
    EXPECT_TRUE(GetMenuState(view().popupMenu(), 535, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(LauncherWindow, AboutWindowListsTheVersions) {
    std::ofstream(install / "OrvVersion.ini") << "[Product]\nCNT=0\n";
    EXPECT_EQ(CSplashAboutWnd::VersionList(context.installFolder, "1.0x"), "");
    // A device with a driver version takes the long line; a device without a section the
    // fixed one.
    std::ofstream(install / "OrvVersion.ini") << "[Product]\nCNT=2\nDEVICE1=MF4250\nDEVICE2=\n"
                                                 "[MF4250]\nProduct=2.10\nDriver=1.05\n"
                                                 "[AppInstaller]\nVersion=3.0\nLangVer=1.1\n";
    const std::string list = "MF4250\t2.10 (3.0, 1.1, 1.05)\r\nQV-MRW410/610/MRT560 1.0x\r\n";
    EXPECT_EQ(CSplashAboutWnd::VersionList(context.installFolder, "1.0x"), list);
    // No file: the one fixed line.
    EXPECT_EQ(CSplashAboutWnd::VersionList(context.installFolder + "none\\", "1.0x"),
              "QV-MRW410/610/MRT560 1.0x\r\n");
    EXPECT_EQ(CSplashAboutWnd::LegalNotice("(C) %s Arventa Co., Ltd. All rights.", "2007-2008"),
              "(C) 2007-2008 Arventa Co., Ltd.\r\n All rights.");
    EXPECT_EQ(CSplashAboutWnd::LegalNotice("Notice %d %n", "x"), "Notice %d %n\r\n");
    // The built-in notice breaks after its first sentence, never inside a word.
    EXPECT_EQ(CSplashAboutWnd::LegalNotice(std::string(COrvInfo().GetCopyright()), "2007-2008"),
              "Copyright (C) 2007-2008 Arventa Corporation.\r\n All rights reserved.");

    open();
    std::string versions;
    bool disabled = false;
    QTimer::singleShot(100, [&] {
        CSplashAboutWnd* about = CSplashAboutWnd::Current();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->kind(), 2);
        char text[256] = "";
        ::GetWindowText(::GetDlgItem(about->m_hWnd, 570), text, sizeof text);
        versions = text;
        disabled = !::IsWindowEnabled(frameHwnd);
        // A second request while it is open does nothing.
        CSplashAboutWnd::ShowSplashAbout(context, frame, 1);
        ::PostMessage(about->m_hWnd, WM_COMMAND, IDOK, 0);
    });
    command(532);
    EXPECT_EQ(versions, list);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(::IsWindowEnabled(frameHwnd));
    EXPECT_EQ(CSplashAboutWnd::Current(), nullptr);
}

TEST_F(LauncherWindow, OperatingInstructionsSkipEmptyNames) {
    fs::path guide = install / "guide.pdf";
    std::ofstream(guide) << "%PDF-1.4\n";
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\OrviaOI", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    auto set = [&](const char* name, const std::string& value) {
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD(value.size() + 1));
    };
    set("", "ignored");
    set("Missing Guide", (install / "gone.pdf").string());
    set("User Guide", guide.string());
    RegCloseKey(key);
    EXPECT_EQ(CLauncherView::OperatingInstructions(),
              (std::vector<std::string>{"Missing Guide", "User Guide"}));
    open();
    ::SendMessage(view().m_hWnd, WM_COMMAND, ID_OPERATING_DOCUMENT, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Orvalis: The specified file is not found."});
    ::SendMessage(view().m_hWnd, WM_COMMAND, ID_OPERATING_DOCUMENT + 1, 0);
    EXPECT_EQ(opened, std::vector<std::string>{guide.string()});
    // Mnemonics of the system menu.
    EXPECT_EQ(view().MenuCharCommand('C'), UINT(ID_CLOSE));
    EXPECT_EQ(view().MenuCharCommand('n'), UINT(ID_MINIMIZE));
    EXPECT_EQ(view().MenuCharCommand('z'), 0u);
}

TEST_F(LauncherWindow, SecondStartBringsTheFirstToTheFront) {
    using orvia::testing::ChildProcess;
    fs::path log = install / "first.log";
    ChildProcess first("hubstart", {}, {{}, log});
    HWND launcher = nullptr;
    orvia::testing::pumpUntil(
        [&] { return (launcher = FindWindow(kFrameClass, nullptr)) != nullptr; }, 20s);
    ASSERT_NE(launcher, nullptr) << first.output();
    orvia::testing::pumpUntil([&] { return IsWindowVisible(launcher) != FALSE; }, 5s);
    // The second start finds it by the property it published.
    orvia::testing::pumpUntil([&] { return GetProp(launcher, kInstanceProperty) != nullptr; }, 5s);
    EXPECT_EQ(GetProp(launcher, kInstanceProperty), reinterpret_cast<HANDLE>(1));
    // Into the task tray, then a second start.
    PostMessage(launcher, WM_COMMAND, ID_TASKTRAY, 0);
    orvia::testing::pumpUntil([&] { return IsWindowVisible(launcher) == FALSE; }, 5s);
    ASSERT_FALSE(IsWindowVisible(launcher));
    auto second =
        orvia::testing::runProgram({(orvia::testing::binDirectory() / "hubstart").string()});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    orvia::testing::pumpUntil([&] { return IsWindowVisible(launcher) != FALSE; }, 5s);
    EXPECT_TRUE(IsWindowVisible(launcher));
    // Minimised, then a second start: the first comes back restored.
    ShowWindow(launcher, SW_MINIMIZE);
    orvia::testing::pumpUntil([&] { return IsIconic(launcher) != FALSE; }, 5s);
    ASSERT_TRUE(IsIconic(launcher));
    second = orvia::testing::runProgram({(orvia::testing::binDirectory() / "hubstart").string()});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    orvia::testing::pumpUntil([&] { return IsIconic(launcher) == FALSE; }, 10s);
    EXPECT_FALSE(IsIconic(launcher));
    EXPECT_TRUE(IsWindowVisible(launcher));
    // The first one is still the only launcher, and it ends on Close.
    PostMessage(launcher, WM_COMMAND, ID_CLOSE, 0);
    EXPECT_EQ(first.waitExit(10s), 0) << first.output();
}

} // namespace
} // namespace orvia::launcher
