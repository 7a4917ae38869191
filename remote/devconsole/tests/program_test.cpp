// The remote control program in the test's process, offscreen: on devsim over USB (through
// unitlink, linkhost and the spooler) the first-use notice, the sheet with its pages and a
// picture of it, and an Apply that asks for the device password and writes the change to the
// device; and, on a device played in the test, the start's paths: a second start, a device that
// cannot be opened, and each result of the first read.
#include "devicelink/testing/linkhost_control.h"
#include "devicelink/testing/suite_printers.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/tests/mfc_test_support.h"
#include "platform/spool/spooler_link.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"
#include "remote/devconsole/console_start.h"
#include "remote/devconsole/tests/fake_device.h"
#include "remote/devconsole/ui/broadcast_dlg.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/prop_sheet.h"
#include "remote/devconsole/ui/setup_one_dlg.h"
#include "remote/devconsole/ui/shared_dialogs.h"

#include "common/HtmlHelpCtrl.h"
#include "platform/mfc/file_dialog.h"
#include "platform/window/message.h"
#include "remote/devconsole/tests/read_text.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvia::devconsole;

namespace {

constexpr const char* kPrinter = orvia::devlink::testing::kUsbPrinter;

const std::string kDevice = R"([system]
title = Orvalis MF4250
code-type = 13
code-page = 1252
name-length = 16
number-length = 20
one-touch = 3
broadcast = 1
members = 2
directory = 3
journal = 2
caller-id = 2
[one-touch]
0 = Office | 0123456
1 = Café | 0456
[broadcast]
0 = 257
[directory]
0 = Zoë | 12345678
1 = Lab | 555
[setup]
group = Clock
item = #101 | Date&Time | 2026.12.17 09:30 | W
item = #201 | Volume | 2 | 3 | Low | Mid | High | 1 | 2 | 3 | W
group = Security
item = #155 | Password | 1234 | W
group = Station
item = #102 | Name | Office | W
[journal]
0 = Smith, J. | 12.17 09:30 | Send | G3 | 2 | OK | 0
1 = Ré | 12.17 10:40 | Recv | ECM | 1 | NG | 12
[caller-id]
0 = Bob Lee | 0123 | 12.16 18:05 | Yes | New
)";

using orvia::devconsole::test::readText;

// Runs ConsoleInit as the program's start does, with `args` after the program's name.
BOOL runConsole(CDevconsoleApp& app, std::vector<std::string> args) {
    args.insert(args.begin(), "devconsole");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    app.ParseCommandLineArgs(int(argv.size()), argv.data());
    app.SetArguments(int(argv.size()), argv.data());
    return app.ConsoleInit();
}

// Calls `react` for each visible window of this process every 50 ms, also inside modal loops.
class Watcher {
public:
    explicit Watcher(std::function<void(CWnd*)> react) : m_react(std::move(react)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            std::vector<HWND> windows;
            EnumWindows(
                [](HWND h, LPARAM list) {
                    if (orvia::window::isLocalWindow(h) && IsWindowVisible(h))
                        reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&windows));
            for (HWND h : windows)
                if (CWnd* w = CWnd::FromHandlePermanent(h))
                    m_react(w);
        });
        m_timer.start(50);
    }

private:
    std::function<void(CWnd*)> m_react;
    QTimer m_timer;
};

std::vector<orvia::mfc::MessageBoxRequest> g_boxes;

// A list's column: each row's text followed by "|".
std::string column(CListCtrl& list, int c) {
    std::string out;
    for (int row = 0; row < list.GetItemCount(); ++row)
        out += std::string(list.GetItemText(row, c).GetString()) + "|";
    return out;
}

// A person's click on a column's header of a list.
void clickHeader(CListCtrl& list, int c) {
    auto* tree = qobject_cast<QTreeWidget*>(orvia::mfc::widgetOf(list.m_hWnd));
    ASSERT_NE(tree, nullptr);
    QHeaderView* header = tree->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                             header->height() / 2));
}

// A person's click (or double click) in the middle of a list's row.
void clickRow(CListCtrl& list, int row, bool twice = false) {
    auto* tree = qobject_cast<QTreeWidget*>(orvia::mfc::widgetOf(list.m_hWnd));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->topLevelItem(row), nullptr);
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        // The second press arrives as the double click.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    }
}

// What an earlier program in this process left in the thread's queue (its quit) would end the
// next one's sheet at once; a process runs one program, a test several.
void dropQueuedMessages() {
    for (MSG left; PeekMessage(&left, nullptr, 0, 0, PM_REMOVE);) {
    }
}

// The texts of the message boxes shown so far.
std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : g_boxes)
        texts.push_back(box.text);
    return texts;
}

// The password check answered with the device's password.
void enterPassword(CCheckPasswordDlg* check) {
    auto* edit = mfctest::widget<QLineEdit>(check->m_hWnd, 2026);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "1234");
    mfctest::click(check->m_hWnd, IDOK);
}

// A setup item dialog gets the next of the scripted answers, once for each window; false for
// any other window.
bool answerSetupDialog(CWnd* w, std::set<HWND>& handled,
                       std::deque<std::function<void(CSetupOneDlg*)>>& dialogs) {
    auto* dlg = dynamic_cast<CSetupOneDlg*>(w);
    if (!dlg)
        return false;
    if (handled.insert(dlg->m_hWnd).second && !dialogs.empty()) {
        auto next = dialogs.front();
        dialogs.pop_front();
        next(dlg);
    }
    return true;
}

// The first time `w` is the program's sheet, `script` runs from the event loop.
void scriptOnSheet(CWnd* w, bool& sheetSeen, const std::function<void()>& script) {
    if (dynamic_cast<CRCPropSheet*>(w) && !sheetSeen) {
        sheetSeen = true;
        QTimer::singleShot(0, script);
    }
}

// The connection error dialog closed with its button, noted in `seen`; false for any other
// window.
bool closeCommError(CWnd* w, bool& seen) {
    auto* failure = dynamic_cast<CCommErrDlg*>(w);
    if (!failure)
        return false;
    seen = true;
    mfctest::click(failure->m_hWnd, 2016);
    return true;
}

// The program run to its end with `script` on its sheet: `other` sees each window first (true:
// it took it), the password check is answered with the device's password. What the start
// answered.
BOOL runOnSheet(CDevconsoleApp& app, bool& sheetSeen, const std::function<void()>& script,
                const std::function<bool(CWnd*)>& other = nullptr) {
    Watcher watcher([&](CWnd* w) {
        if (other && other(w))
            return;
        if (auto* check = dynamic_cast<CCheckPasswordDlg*>(w))
            enterPassword(check);
        else
            scriptOnSheet(w, sheetSeen, script);
    });
    return runConsole(app, {});
}

class DevconsoleProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        g_boxes.clear();
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& r) {
            g_boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }
    // The program's next start talks to the device the test plays, without the first-use
    // notice.
    static void useFakeDevice() {
        SetDeviceName("Fake");
        HideFirstConfirm();
    }
    // Setup items of only the device's password.
    static std::vector<orvia::devsim::SetupGroup> passwordOnly(const char* password) {
        return {{"Security", {{{"#155", "Password", password, "W"}, {}}}}};
    }
};

// A second start while the first one's sheet is minimised restores it. First in this file: the
// process's window socket lives in the sysroot where its first window was made.
TEST_F(DevconsoleProgramTest, ASecondProgramRestoresAMinimisedFirst) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, kInstanceMutex);
    ASSERT_NE(mutex, nullptr);
    orvia::testing::RecordingWindow sheet("devconsoleTestSheet");
    SetProp(sheet.hwnd(), "devconsole", reinterpret_cast<HANDLE>(1));
    ShowWindow(sheet.hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(sheet.hwnd()));
    orvia::testing::ChildProcess second("devconsole", {"-tp", "2"});
    std::optional<int> code;
    // The second asks this process to restore the sheet: serve its request while waiting.
    orvia::testing::pumpUntil([&] { return (code = second.waitExit(0s)).has_value(); }, 60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    orvia::testing::pumpUntil([&] { return IsIconic(sheet.hwnd()) == FALSE; }, 10s);
    EXPECT_FALSE(IsIconic(sheet.hwnd()));
    CloseHandle(mutex);
    orvia::devlink::testing::stopLinkhost();
}

TEST_F(DevconsoleProgramTest, SheetOnADeviceOverUsbAppliesAfterThePassword) {
    fs::path folder = orvia::testing::makeTempDirectory("devconsole-sheet");
    fs::path dataFile = folder / "device.txt";
    std::ofstream(dataFile) << kDevice;
    orvia::testing::ChildProcess device(
        "devsim", {"--usb", "consolesim", "--serial", "SER123456789", "--data", dataFile.string()});
    ASSERT_TRUE(device.waitFor("ready", 10s));
    ASSERT_TRUE(orvia::devlink::testing::installUsbPrinter("consolesim", "SER123456789"));
    orvia::devlink::testing::setMachineText("Software\\Arventa\\Orvia", "DefaultDir",
                                            orvia::testing::binDirectory().string());

    // Loaded only now: loading unitlink starts linkhost in the sysroot of the moment.
    HMODULE unitlink = LoadLibrary("unitlink.dll");
    ASSERT_NE(unitlink, nullptr);
    using orvia::base::procAs;
    DevmanApi api;
    api.open = procAs<HANDLE (*)(const char*)>(unitlink, "DEVMAN_Open");
    api.close = procAs<LONG (*)(HANDLE)>(unitlink, "DEVMAN_Close");
    api.readDBItem = procAs<LONG (*)(HANDLE, DWORD, BYTE*, DWORD)>(unitlink, "DEVMAN_ReadDBItem");
    auto write =
        procAs<LONG (*)(HANDLE, DWORD, const BYTE*, DWORD, int)>(unitlink, "DEVMAN_WriteDBItem");
    api.writeDBItem = [write](HANDLE h, DWORD item, const BYTE* data, DWORD length) {
        return write(h, item, data, length, 0);
    };
    api.writeDevconsole = procAs<LONG (*)(HANDLE, int)>(unitlink, "DEVMAN_WriteDevconsole");

    bool sheetSeen = false, noticeSeen = false;
    int passwordTries = 0;
    std::set<HWND> featuresHandled;
    std::string written;
    {
        CDevconsoleApp app(api);
        auto sheetScript = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            // Every list the device has is a page; "-tp 4" opened the Caller ID page.
            EXPECT_EQ(sheet->GetPageCount(), 5);
            EXPECT_EQ(sheet->GetActivePage(), &sheet->m_callerIdPage);
            EXPECT_EQ(sheet->m_callerIdPage.GetList().GetItemCount(), 1);
            CString name;
            sheet->GetDlgItemText(2017, name);
            EXPECT_EQ(std::string(name.GetString()), kPrinter);
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(sheet->m_hWnd, 2014))); // one device
            for (CConsoleListPage* page : std::initializer_list<CConsoleListPage*>{
                     &sheet->m_oneTouchPage, &sheet->m_directoryPage, &sheet->m_setupPage,
                     &sheet->m_journalPage, &sheet->m_callerIdPage}) {
                sheet->SetActivePage(page);
                EXPECT_GT(page->GetList().GetItemCount(), 0) << page->GetSection();
                // The user may reorder every page's columns by dragging their headers.
                EXPECT_EQ(page->GetList().GetExtendedStyle() &
                              (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
                          LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP)
                    << page->GetSection();
            }
            // The directory is shown sorted by name.
            EXPECT_EQ(sheet->m_directoryPage.GetList().GetItemText(0, 1), "555");
            // The clock is in the pickers, not in the list.
            EXPECT_EQ(sheet->m_setupPage.GetList().GetItemText(0, 3), "Mid");
            // The device password is never shown, not even its length.
            EXPECT_EQ(sheet->m_setupPage.GetList().GetItemText(1, 2), "Password");
            EXPECT_EQ(sheet->m_setupPage.GetList().GetItemText(1, 3), "****");
            QImage picture =
                sheet->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_GT(picture.width(), 300);
            EXPECT_TRUE(picture.save(ORVIA_SHEET_PNG));

            // A choice and a text changed on the Setup page through the Modify Feature dialog.
            sheet->SetActivePage(&sheet->m_setupPage);
            for (int row : {0, 2}) {
                sheet->m_setupPage.SelectRow(row);
                mfctest::click(sheet->m_setupPage.m_hWnd, 1099);
            }
            EXPECT_EQ(sheet->m_setupPage.GetList().GetItemText(0, 3), "High");
            EXPECT_EQ(sheet->m_setupPage.GetList().GetItemText(2, 3), "Front desk");

            // A changed directory entry: Apply asks for the password, then writes it with the
            // setup items.
            sheet->SetActivePage(&sheet->m_directoryPage);
            DIRECTORYENTRY* entry = app.GetData().GetDirectoryEntry(1);
            ASSERT_NE(entry, nullptr);
            entry->number = "7777";
            entry->changed = 1;
            app.SetModified(1);
            sheet->m_directoryPage.SetModified(TRUE);
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
            EXPECT_EQ(passwordTries, 2);
            EXPECT_TRUE(app.IsPasswordAccepted());
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet->m_hWnd, ID_APPLY_NOW)));
            mfctest::click(sheet->m_hWnd, IDCANCEL); // nothing pending: no question
        };
        Watcher watcher([&](CWnd* w) {
            if (auto* notice = dynamic_cast<CFirstConfirmationDlg*>(w)) {
                noticeSeen = true;
                mfctest::click(notice->m_hWnd, 2033);
                mfctest::click(notice->m_hWnd, IDOK);
            } else if (auto* feature = dynamic_cast<CSetupOneDlg*>(w)) {
                if (!featuresHandled.insert(feature->m_hWnd).second)
                    return;
                if (auto* choice = mfctest::widget<QComboBox>(feature->m_hWnd, 1019);
                    choice && choice->isVisible()) {
                    choice->setCurrentIndex(2); // Volume: High
                } else {
                    auto* edit = mfctest::widget<QLineEdit>(feature->m_hWnd, 2009);
                    ASSERT_NE(edit, nullptr);
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Backspace);
                    QTest::keyClicks(edit, "Front desk");
                }
                mfctest::click(feature->m_hWnd, IDOK);
            } else if (auto* check = dynamic_cast<CCheckPasswordDlg*>(w)) {
                // A wrong password first; then the right one typed with a letter and a digit
                // too many, which the field refuses.
                auto* edit = mfctest::widget<QLineEdit>(check->m_hWnd, 2026);
                ASSERT_NE(edit, nullptr);
                QTest::keyClicks(edit, ++passwordTries == 1 ? "9" : "12a345");
                if (passwordTries == 2)
                    EXPECT_EQ(edit->text().toStdString(), "1234");
                mfctest::click(check->m_hWnd, IDOK);
            } else {
                scriptOnSheet(w, sheetSeen, sheetScript);
            }
        });
        EXPECT_FALSE(runConsole(app, {"-drv", kPrinter, "-tp", "4"}));
    }
    // The settings jobs (the setup items, then the directory) reach devsim's file a moment
    // after the device took them.
    EXPECT_TRUE(device.waitFor("settings written", 60s));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((written = readText(dataFile)).find("1 = Lab | 7777") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    FreeLibrary(unitlink);
    orvia::devlink::testing::stopLinkhost();
    orvia::spool::stopSpooler();

    EXPECT_TRUE(noticeSeen);
    EXPECT_TRUE(sheetSeen);
    EXPECT_FALSE(ShowFirstConfirm()); // "Don't show this again" was ticked
    EXPECT_EQ(GetDeviceName(), kPrinter);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "The password you typed is incorrect.");
    EXPECT_NE(written.find("1 = Lab | 7777"), std::string::npos) << written;
    EXPECT_NE(written.find("item = #201 | Volume | 3 |"), std::string::npos) << written;
    EXPECT_NE(written.find("item = #102 | Name | Front desk | W"), std::string::npos) << written;
    EXPECT_NE(written.find("item = #155 | Password | 1234 | W"), std::string::npos) << written;
}

// The start's paths on a device played in the test (no picker choice: PrinterName is set and
// no device is installed, so reports are message boxes).
TEST_F(DevconsoleProgramTest, StartPathsReportAsTheirCodesSay) {
    const std::string comm = "The connection with the unit failed. \n\n1. Check the unit turned "
                             "ON.\n2. Check the connection between the unit and PC.";
    const std::string busy = "The unit is busy performing another operation.\r\nYou'll need to "
                             "wait until that operation has completed and then try again.";
    struct Case {
        const char* name;
        std::function<void(fakes::FakeDevice&)> arrange;
        std::string message; // the last message box shown; empty: none
        int sleeps;
        std::vector<std::string> before{}; // message boxes shown before it
    };
    auto refusedSys = [](fakes::FakeDevice& d) {
        auto item = d.data.items()[0xE023];
        item[7 + 46] = 99; // 99 one-touch keys: more than a device has
        d.overrides[0xE023] = item;
    };
    const Case cases[] = {
        {"device cannot be opened", [](auto& d) { d.openFails = true; }, comm, 0},
        {"no answer", [](auto& d) { d.readResults = {1}; }, comm, 0},
        {"busy",
         [](auto& d) {
             d.readResults = {2, 2, 2, 2};
         },
         busy, 0},
        {"refused",
         [](auto& d) {
             d.readResults = {7, 7, 7, 7};
         },
         busy, 0},
        {"port write failed",
         [](auto& d) {
             d.readResults = {4, 4, 4, 4};
         },
         comm, 0},
        {"SYS record out of limits, five tries", refusedSys, busy, 5},
        {"full read fails",
         [](auto& d) {
             d.failRead = 0xE022;
             d.failReadResult = 4;
         },
         comm, 0},
        // Once: the header message, then the report; the device is never taken as ready.
        {"header error in the first read",
         [](auto& d) {
             auto item = d.data.items()[0xE023];
             std::memcpy(item.data(), "[SYX]", 5);
             d.overrides[0xE023] = item;
         },
         comm,
         0,
         {kHeaderError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        SetDeviceName("Fake");
        fakes::FakeDevice device;
        device.data.oneTouch = {{"Office", "0123"}};
        device.data.setup = {{"Clock", {{{"#101", "Date", "2026.12.17 09:30", "W"}, {}}}}};
        c.arrange(device);
        int sleeps = 0;
        CDevconsoleApp app(device.api());
        app.m_sleep = [&](int ms) {
            EXPECT_EQ(ms, 1000);
            ++sleeps;
        };
        EXPECT_FALSE(runConsole(app, {}));
        EXPECT_EQ(sleeps, c.sleeps);
        ASSERT_EQ(g_boxes.size(), c.before.size() + (c.message.empty() ? 0u : 1u));
        for (size_t i = 0; i < c.before.size(); ++i)
            EXPECT_EQ(g_boxes[i].text, c.before[i]);
        if (!c.message.empty()) {
            EXPECT_EQ(g_boxes.back().text, c.message);
            EXPECT_EQ(g_boxes.back().caption, "Orvia Remote Control");
        }
        EXPECT_EQ(app.GetSheet(), nullptr);
    }

    // A second start while the first runs: it finds the first's window by its property, shows
    // nothing and never opens the device.
    HANDLE first = CreateMutex(nullptr, TRUE, kInstanceMutex);
    ASSERT_NE(first, nullptr);
    g_boxes.clear();
    fakes::FakeDevice device;
    {
        CDevconsoleApp second(device.api());
        EXPECT_FALSE(runConsole(second, {"-tp", "1"}));
    }
    EXPECT_EQ(device.opens, 0);
    EXPECT_TRUE(g_boxes.empty());
    CloseHandle(first);
}

// The second start as a program of its own, while the first one's sheet is up: it ends at once,
// and the first keeps running.
TEST_F(DevconsoleProgramTest, ASecondProgramEndsAtOnce) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, kInstanceMutex);
    ASSERT_NE(mutex, nullptr);
    orvia::testing::RecordingWindow sheet("devconsoleTestSheet");
    SetProp(sheet.hwnd(), "devconsole", reinterpret_cast<HANDLE>(1));
    orvia::testing::ChildProcess second("devconsole", {"-tp", "2"});
    auto code = second.waitExit(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(IsWindow(sheet.hwnd()));
    CloseHandle(mutex);
    // Loading unitlink started the device manager for it.
    orvia::devlink::testing::stopLinkhost();
}

// What the help system was asked to show.
std::vector<std::tuple<std::string, UINT, DWORD_PTR>> g_helpShown;

HWND recordHtmlHelp(HWND, const char* file, UINT command, DWORD_PTR data) {
    if (file)
        g_helpShown.emplace_back(file, command, data);
    return nullptr;
}

BOOL recordWinHelp(HWND, const char*, UINT, DWORD_PTR) {
    return TRUE;
}

// On a device played in the test: the sheet's Help button, the Setup page's date and time, the
// lists saved through the Save dialog (appending on Yes; a file that cannot be opened named in a
// box), and a number out of its range refused at Apply as that, not as a lost connection.
TEST_F(DevconsoleProgramTest, SaveHelpClockAndARefusedNumber) {
    const fs::path folder = orvia::testing::makeTempDirectory("devconsole-save");
    orvia::devlink::testing::setMachineText("Software\\Arventa\\Orvia", "DefaultDir",
                                            folder.string());
    std::ofstream(folder / "Orvia.chm") << "help";
    static const orvia::common::HelpSystem recording{recordHtmlHelp, recordWinHelp};
    orvia::common::SetHelpSystem(&recording);
    g_helpShown.clear();
    useFakeDevice();
    fakes::FakeDevice device;
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {{"Clock",
                          {Item{{"#101", "Date", "2026.12.17 09:30", "W"}, {}},
                           Item{{"#300", "Pages", "5", "1", "0...99", "W"}, {}},
                           Item{{"#155", "Password", "1234", "W"}, {}}}}};
    device.data.journalSize = 2;
    device.data.journal = {{"Ann", "12.17 09:30", "Send", "G3", "1", "OK", "0"}};
    device.data.callerIdSize = 1;
    device.data.callerIds = {{"Bob", "0123", "12.16 18:05", "Yes", "New"}};

    std::vector<orvia::mfc::FileDialogRequest> dialogs;
    std::vector<std::optional<std::string>> answers = {
        (folder / "journal").string(), (folder / "journal.txt").string(),
        (folder / "calls.csv").string(), (folder / "missing" / "journal.txt").string()};
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
        dialogs.push_back(r);
        std::optional<std::string> answer;
        if (dialogs.size() <= answers.size())
            answer = answers[dialogs.size() - 1];
        // The layer adds the default extension to a name typed without one, as the dialog does.
        if (answer && !fs::path(*answer).has_extension())
            *answer += ".txt";
        return answer;
    });
    orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest& r) {
        g_boxes.push_back(r);
        if (r.text == "Do you append the data to the file?")
            return IDYES;
        return r.text == "Do you want to save the changes?" ? IDNO : IDOK;
    });
    dropQueuedMessages();
    bool sheetSeen = false, commErrorSeen = false, keptAfterRefusal = false;
    int passwordsAsked = 0;
    bool clockShown = false, helpButton = false;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            HWND help = ::GetDlgItem(sheet->m_hWnd, IDHELP);
            helpButton = help && ::IsWindowVisible(help);
            mfctest::click(sheet->m_hWnd, IDHELP);

            sheet->SetActivePage(&sheet->m_setupPage);
            clockShown = ::IsWindowVisible(::GetDlgItem(sheet->m_setupPage.m_hWnd, 1011)) &&
                         ::IsWindowVisible(::GetDlgItem(sheet->m_setupPage.m_hWnd, 1012));

            // Journal: a new file, then the same file again (appended), then the caller IDs as
            // CSV, then a folder that does not exist.
            sheet->SetActivePage(&sheet->m_journalPage);
            mfctest::click(sheet->m_journalPage.m_hWnd, 1023);
            mfctest::click(sheet->m_journalPage.m_hWnd, 1023);
            sheet->SetActivePage(&sheet->m_callerIdPage);
            mfctest::click(sheet->m_callerIdPage.m_hWnd, 1023);
            sheet->SetActivePage(&sheet->m_journalPage);
            mfctest::click(sheet->m_journalPage.m_hWnd, 1023);

            // A number beyond its range, applied.
            SETUPITEM* pages = app.GetData().FindSetupItem(0xD000 + 4 * 300);
            ASSERT_NE(pages, nullptr);
            pages->value = 100;
            pages->changed = 1;
            app.SetModified(1);
            sheet->m_setupPage.SetModified(TRUE);
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
            // Refused: the edit stays, marked, for the next Apply.
            keptAfterRefusal = pages->changed == 1 && pages->value == 100 && app.IsModified();
            mfctest::click(sheet->m_hWnd, IDCANCEL); // the change stays unsaved: No
        };
        EXPECT_FALSE(runOnSheet(app, sheetSeen, script, [&](CWnd* w) {
            // Counted here, answered by the run.
            if (dynamic_cast<CCheckPasswordDlg*>(w))
                ++passwordsAsked;
            return closeCommError(w, commErrorSeen);
        }));
    }
    orvia::mfc::setFileDialogHook(nullptr);
    orvia::common::SetHelpSystem(nullptr);

    const std::vector<std::string> texts = boxTexts();
    ASSERT_TRUE(sheetSeen) << ::testing::PrintToString(texts);
    EXPECT_TRUE(helpButton);
    ASSERT_EQ(g_helpShown.size(), 1u);
    EXPECT_NE(std::get<0>(g_helpShown[0]).find("Orvia.chm"), std::string::npos);
    EXPECT_EQ(std::get<1>(g_helpShown[0]), 15u);
    EXPECT_EQ(std::get<2>(g_helpShown[0]), DWORD_PTR(0x20004));
    EXPECT_TRUE(clockShown);

    // The Save dialog as the lists ask for it: the string table's names, text first.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].initialName, "Journal");
    EXPECT_EQ(dialogs[2].initialName, "Caller ID");
    EXPECT_FALSE(dialogs[0].open);
    EXPECT_EQ(dialogs[0].defaultExt, "txt");
    EXPECT_EQ(dialogs[0].flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    ASSERT_EQ(dialogs[0].filters.size(), 3u);
    EXPECT_EQ(dialogs[0].filters[1].second, "*.csv");
    const std::string journal = readText(folder / "journal.txt");
    size_t anns = 0;
    for (size_t at = journal.find("Ann"); at != std::string::npos; at = journal.find("Ann", at + 1))
        ++anns;
    EXPECT_EQ(anns, 2u) << journal; // appended on Yes
    EXPECT_NE(readText(folder / "calls.csv").find("1,Bob,'0123,"), std::string::npos);

    auto shown = [&](const std::string& part) {
        for (const auto& box : g_boxes)
            if (box.text.find(part) != std::string::npos)
                return &box;
        return static_cast<const orvia::mfc::MessageBoxRequest*>(nullptr);
    };
    const auto* fileError = shown("No such file or directory");
    ASSERT_NE(fileError, nullptr) << ::testing::PrintToString(texts);
    EXPECT_EQ(fileError->caption, "Orvia Remote Control");
    // The refused number: named, with the range message; no connection report.
    EXPECT_EQ(passwordsAsked, 1);
    const auto* refused = shown("It is out of range.");
    ASSERT_NE(refused, nullptr) << ::testing::PrintToString(texts);
    EXPECT_EQ(refused->text.rfind("#300 Pages", 0), 0u) << refused->text;
    EXPECT_TRUE(keptAfterRefusal);
    EXPECT_FALSE(commErrorSeen);
    EXPECT_EQ(shown("The connection with the unit failed."), nullptr);
    EXPECT_EQ(device.sends, 0);
}

// The journal and caller-ID pages on a device played in the test: the journal's other party
// without its trailing spaces, a column's header ordering the rows one way and the other; a
// caller's number without digits refused; Register putting a call into the first free one-touch
// key, which Apply writes to the device; Refresh reading a new call, and a failed Refresh
// reported with the old rows kept and their entries emptied.
TEST_F(DevconsoleProgramTest, JournalOrderCallerIdRegisterAndRefresh) {
    useFakeDevice();
    fakes::FakeDevice device;
    device.data.setup = passwordOnly("1234");
    device.data.oneTouch = {{"Office", "0123456"}, {"Lab", ""}, {"", ""}};
    device.data.directory = {{"Zoë", "123"}, {"", ""}};
    device.data.journalSize = 3;
    device.data.journal = {{"Smith   ", "12.17 09:30", "Send", "G3", "2", "OK", "0"},
                           {"anderson", "12.16 10:40", "Recv", "ECM", "1", "NG", "12"},
                           {"Bob", "12.15 08:00", "Send", "G3", "3", "OK", "0"}};
    device.data.callerIdSize = 3;
    device.data.callerIds = {
        {"Bob Lee the Twentieth", "0123-456 (Home)", "12.16 18:05", "Yes", "New"},
        {"Star", "*#*", "12.15 10:00", "No", "Old"}};
    dropQueuedMessages();
    bool sheetSeen = false, registerSeen = false, commErrorSeen = false;
    std::string registerName, registerNumber;
    std::vector<std::string> journalOrders, afterRefresh;
    int callsAfterFailedRefresh = -1;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_journalPage);
            CListCtrl& journal = sheet->m_journalPage.GetList();
            journalOrders.push_back(column(journal, 1));
            clickHeader(journal, 1);
            journalOrders.push_back(column(journal, 1));
            clickHeader(journal, 1);
            journalOrders.push_back(column(journal, 1));
            journalOrders.push_back(column(journal, 0));
            fs::create_directories(ORVIA_PICTURES);
            sheet->m_journalPage.GetWidget()->grab().save(ORVIA_PICTURES
                                                          "/devconsole_journal_page.png");

            sheet->SetActivePage(&sheet->m_callerIdPage);
            CCallerIdPage& calls = sheet->m_callerIdPage;
            auto select = [&](int row) {
                calls.GetList().SetItemState(-1, 0, LVIS_SELECTED);
                calls.GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED,
                                             LVIS_SELECTED | LVIS_FOCUSED);
            };
            select(1);
            calls.GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_callerid_page.png");
            mfctest::click(calls.m_hWnd, 1022); // "*#*": no usable number
            select(0);
            mfctest::click(calls.m_hWnd, 1022);
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);

            // A new call at the device, read on Refresh; then a Refresh that fails.
            device.data.callerIds.push_back({"Eve", "0789", "12.17 07:00", "Yes", "New"});
            mfctest::click(calls.m_hWnd, 1021);
            afterRefresh.push_back(column(calls.GetList(), 1));
            device.failRead = 0xE0D0;
            device.failReadResult = 1;
            mfctest::click(calls.m_hWnd, 1021);
            afterRefresh.push_back(column(calls.GetList(), 1));
            callsAfterFailedRefresh = 0;
            for (const CALLERIDENTRY& e : app.GetData().GetCallerIds())
                callsAfterFailedRefresh += e.date != 0;
            select(1);
            select(0);
            mfctest::click(calls.m_hWnd, 1022); // its entry is empty now
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        auto seeRegister = [&](CRegisterDlg* reg) {
            if (registerSeen)
                return;
            registerSeen = true;
            fs::create_directories(ORVIA_PICTURES);
            reg->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_register.png");
            // The arrow between the fields and the key list is its picture, not a text.
            auto* arrow =
                qobject_cast<QLabel*>(orvia::mfc::widgetOf(reg->GetDlgItem(2024)->m_hWnd));
            ASSERT_NE(arrow, nullptr);
            EXPECT_TRUE(arrow->text().isEmpty());
            EXPECT_EQ(arrow->pixmap().size(), QSize(18, 14));
            CString text;
            reg->GetDlgItemText(1016, text);
            registerName = text.GetString();
            reg->GetDlgItemText(1018, text);
            registerNumber = text.GetString();
            mfctest::click(reg->m_hWnd, IDOK);
        };
        EXPECT_FALSE(runOnSheet(app, sheetSeen, script, [&](CWnd* w) {
            if (auto* reg = dynamic_cast<CRegisterDlg*>(w)) {
                seeRegister(reg);
                return true;
            }
            return closeCommError(w, commErrorSeen);
        }));
    }
    const std::vector<std::string> texts = boxTexts();
    ASSERT_TRUE(sheetSeen) << ::testing::PrintToString(texts);
    EXPECT_EQ(journalOrders, (std::vector<std::string>{"Smith|anderson|Bob|", "Smith|Bob|anderson|",
                                                       "anderson|Bob|Smith|", " 2| 3| 1|"}));
    EXPECT_TRUE(registerSeen);
    EXPECT_EQ(registerName, "Bob Lee the Twen"); // cut to 16 characters
    EXPECT_EQ(registerNumber, "0123-456 ");
    ASSERT_EQ(device.data.oneTouch.size(), 3u);
    EXPECT_EQ(device.data.oneTouch[1].name, "Bob Lee the Twen");
    EXPECT_EQ(device.data.oneTouch[1].number.rfind("0123-456", 0), 0u)
        << device.data.oneTouch[1].number;
    EXPECT_EQ(device.data.oneTouch[0], (orvia::devsim::DialRecord{"Office", "0123456"}));
    EXPECT_EQ(device.sends, 1);
    ASSERT_EQ(afterRefresh.size(), 2u);
    EXPECT_EQ(afterRefresh[0], "Bob Lee the Twentieth|Star|Eve|");
    EXPECT_EQ(afterRefresh[1], afterRefresh[0]); // a failed Refresh keeps the rows
    EXPECT_EQ(callsAfterFailedRefresh, 0);       // while the entries behind them are empty
    size_t emptyNumbers = 0;
    for (const auto& t : texts)
        emptyNumbers += t == "The Tel. number is empty.";
    EXPECT_EQ(emptyNumbers, 2u) << ::testing::PrintToString(texts);
    // The failed Refresh was reported as the connection failure it is.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) {
                               return t.rfind("The connection with the unit failed.", 0) == 0;
                           }),
              texts.end())
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(commErrorSeen); // no device is installed: a message, not the dialog
}

// The directory page on a device played in the test: sorted by name, then by a column's header
// the other way; an entry changed, a new one added in the first free place (New then disabled:
// the directory is full), one deleted and taken out of the broadcast list that held it, an
// empty number refused; Apply writes exactly these changes to the device.
TEST_F(DevconsoleProgramTest, DirectoryEntriesChangedAddedAndDeleted) {
    useFakeDevice();
    fakes::FakeDevice device;
    device.data.setup = passwordOnly("1234");
    device.data.oneTouch = {{"", ""}, {"Office", "0123"}};
    device.data.members = 3;
    device.data.lists = {{259, 261, 0}}; // directory entries 1 and 3 (256 + 2 keys + entry)
    device.data.manual = {"", "", ""};
    device.data.directory = {{"Zoë", "123"}, {"Lab", "555"}, {"", ""}, {"Adam", "0777"}};
    dropQueuedMessages();
    bool sheetSeen = false;
    std::vector<std::string> orders;
    bool newEnabledWhenFull = true;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_directoryPage);
            CJogDialPage& page = sheet->m_directoryPage;
            CListCtrl& list = page.GetList();
            orders.push_back(column(list, 0));
            clickHeader(list, 0);
            orders.push_back(column(list, 0));
            // Lab (row 1) gets a new name.
            clickRow(list, 1);
            page.SetDlgItemText(1003, "Labor");
            page.Change();
            // A new entry goes to the first free place.
            mfctest::click(page.m_hWnd, 1009);
            EXPECT_TRUE(page.InNewMode());
            page.SetDlgItemText(1003, "Neu");
            page.SetDlgItemText(1028, "0999");
            mfctest::click(page.m_hWnd, 1005);
            EXPECT_FALSE(page.InNewMode());
            orders.push_back(column(list, 0));
            newEnabledWhenFull = ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, 1009));
            // Lab, a member of the broadcast list, is deleted.
            page.SelectRow(1);
            mfctest::click(page.m_hWnd, 1010);
            orders.push_back(column(list, 0));
            // An empty number is refused.
            page.SelectRow(0);
            page.SetDlgItemText(1028, "");
            page.Change();
            fs::create_directories(ORVIA_PICTURES);
            page.GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_directory_page.png");
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        EXPECT_FALSE(runOnSheet(app, sheetSeen, script));
    }
    const std::vector<std::string> texts = boxTexts();
    ASSERT_TRUE(sheetSeen) << ::testing::PrintToString(texts);
    EXPECT_EQ(orders, (std::vector<std::string>{"Adam|Lab|Zoë|", "Zoë|Lab|Adam|",
                                                "Zoë|Labor|Adam|Neu|", "Zoë|Adam|Neu|"}));
    EXPECT_FALSE(newEnabledWhenFull);
    EXPECT_EQ(texts, std::vector<std::string>{
                         "The Tel. number is empty.\nYou must input the Tel. number."});
    EXPECT_EQ(device.sends, 2); // the directory, and the one-touch keys with the shorter list
    EXPECT_EQ(device.data.directory,
              (std::vector<orvia::devsim::DialRecord>{
                  {"Zoë", "123"}, {"", ""}, {"Neu", "0999"}, {"Adam", "0777"}}));
    ASSERT_EQ(device.data.lists.size(), 1u);
    EXPECT_EQ(device.data.lists[0], (std::vector<std::int16_t>{261, 0, 0}));
    EXPECT_EQ(device.data.oneTouch[1], (orvia::devsim::DialRecord{"Office", "0123"}));
}

// The one-touch page on a device played in the test: four keys, the first two broadcast keys
// (the second the manual one), three members a list. Sorted by name either way; a key renamed,
// an empty number refused, a key that is a member deleted (its list shortened); the manual
// list edited in the Broadcast dialog: a typed number, the same number refused, a candidate
// added until the list is full, a member removed. Apply writes exactly these changes.
TEST_F(DevconsoleProgramTest, OneTouchKeysAndBroadcastMembers) {
    useFakeDevice();
    fakes::FakeDevice device;
    device.data.setup = passwordOnly("1234");
    device.data.oneTouch = {{"", ""}, {"", ""}, {"Anna", "011"}, {"Ben", "012"}};
    device.data.members = 3;
    // Codes: keys 256..259, the directory entry 260, typed numbers from 261.
    device.data.lists = {{258, 259, 0}, {260, 0, 0}};
    device.data.manual = {"", "", ""};
    device.data.directory = {{"Lab", "555"}};
    dropQueuedMessages();
    bool sheetSeen = false, dialogSeen = false;
    std::vector<std::string> columns;
    std::string refusedNumber, candidates, members;
    bool arrowWhenFull = true, fieldForListKey = true;
    std::string arrowShape;
    DWORD candidateStyles = 0, memberStyles = 0;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_oneTouchPage);
            COneTouchPage& page = sheet->m_oneTouchPage;
            CListCtrl& list = page.GetList();
            columns.push_back(column(list, 1));
            columns.push_back(column(list, 2));
            page.SortByColumn(1);
            columns.push_back(column(list, 0));
            page.SortByColumn(1);
            columns.push_back(column(list, 0));
            // The first broadcast key's dialog: no typed numbers there.
            page.SelectRow(0);
            mfctest::click(page.m_hWnd, 1007);
            // Anna (row 2) renamed; Ben (row 3) loses his number: refused, the field restored.
            page.SelectRow(2);
            page.SetDlgItemText(1003, "Anna B");
            page.Change();
            page.SelectRow(3);
            page.SetDlgItemText(1028, "");
            page.Change();
            CString number;
            page.GetDlgItemText(1028, number);
            refusedNumber = number.GetString();
            // Ben, a member of the first list, is deleted.
            mfctest::click(page.m_hWnd, 1006);
            columns.push_back(column(list, 2));
            // The manual list.
            page.SelectRow(1);
            mfctest::click(page.m_hWnd, 1007);
            columns.push_back(column(list, 2));
            fs::create_directories(ORVIA_PICTURES);
            page.GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_onetouch_page.png");
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        auto listDialog = [&](CBroadcastDlg* dlg) {
            fieldForListKey = ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, 1028));
            mfctest::click(dlg->m_hWnd, IDCANCEL);
        };
        auto manualDialog = [&](CBroadcastDlg* dlg) {
            candidates = column(dlg->GetCandidates(), 0);
            candidateStyles = dlg->GetCandidates().GetExtendedStyle();
            memberStyles = dlg->GetMembers().GetExtendedStyle();
            dlg->SetDlgItemText(1028, "0999");
            mfctest::click(dlg->m_hWnd, 1030);
            dlg->SetDlgItemText(1028, "0999");
            mfctest::click(dlg->m_hWnd, 1030); // already a member
            dlg->SetDlgItemText(1028, "");
            dlg->SelectCandidate(0);
            mfctest::click(dlg->m_hWnd, 1030);
            arrowWhenFull = ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, 1030));
            dlg->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_broadcast_dialog.png");
            // The arrow is a bitmap button, sized to its bitmaps and drawn from them.
            RECT arrow{};
            ::GetClientRect(::GetDlgItem(dlg->m_hWnd, 1030), &arrow);
            arrowShape = std::to_string(arrow.right) + "x" + std::to_string(arrow.bottom) +
                         (dlg->GetArrow().shownBitmap() ? " drawn" : "");
            dlg->SelectMember(0);
            mfctest::click(dlg->m_hWnd, 1032);
            members = column(dlg->GetMembers(), 1);
            mfctest::click(dlg->m_hWnd, IDOK);
        };
        EXPECT_FALSE(runOnSheet(app, sheetSeen, script, [&](CWnd* w) {
            auto* dlg = dynamic_cast<CBroadcastDlg*>(w);
            if (dlg) {
                const bool manual = dialogSeen;
                dialogSeen = true;
                QTimer::singleShot(0, [=] { manual ? manualDialog(dlg) : listDialog(dlg); });
            }
            return dlg != nullptr;
        }));
    }
    const std::vector<std::string> texts = boxTexts();
    ASSERT_TRUE(sheetSeen) << ::testing::PrintToString(texts);
    EXPECT_EQ(columns, (std::vector<std::string>{"<BROADCAST>|<MANUAL BROAD>|Anna|Ben|",
                                                 "<Anna><Ben>|<Lab>|011|012|", " 4| 3| 2| 1|",
                                                 " 1| 2| 3| 4|", "<Anna B>|<Lab>|011||",
                                                 "<Anna B>|<0999><Anna B>|011||"}));
    EXPECT_EQ(refusedNumber, "012");
    EXPECT_FALSE(fieldForListKey);
    EXPECT_EQ(candidates, "Anna B|Lab|");
    for (DWORD styles : {candidateStyles, memberStyles})
        EXPECT_EQ(styles & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
                  LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    EXPECT_FALSE(arrowWhenFull);
    EXPECT_EQ(arrowShape, "16x16 drawn");
    EXPECT_EQ(members, "0999|011|");
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "The Tel. number is empty.\nYou must input the Tel. number.",
                         "The same Tel. number has already existed."}));
    EXPECT_EQ(device.data.oneTouch, (std::vector<orvia::devsim::DialRecord>{
                                        {"", ""}, {"", ""}, {"Anna B", "011"}, {"", ""}}));
    EXPECT_EQ(device.data.lists,
              (std::vector<std::vector<std::int16_t>>{{258, 0, 0}, {261, 258, 0}}));
    EXPECT_EQ(device.data.manual, (std::vector<std::string>{"0999", "", ""}));
}

// Without the device's password the keys are shown, not changed: both fields read-only, Edit/
// Change and Delete disabled; Broadcast... still shows the members, with nothing to add, remove
// or confirm.
TEST_F(DevconsoleProgramTest, OneTouchKeysReadOnlyWithoutThePassword) {
    useFakeDevice();
    fakes::FakeDevice device;
    device.data.setup = passwordOnly("");
    device.data.oneTouch = {{"", ""}, {"Anna", "011"}};
    device.data.members = 2;
    device.data.lists = {{257, 0}};
    device.data.manual = {"", ""};
    dropQueuedMessages();
    bool sheetSeen = false, dialogSeen = false;
    struct State {
        bool nameReadOnly, numberReadOnly, change, remove, broadcast;
    };
    std::vector<State> states;
    std::string members;
    bool dialogOk = true, dialogRemove = true, arrowShown = true;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_oneTouchPage);
            COneTouchPage& page = sheet->m_oneTouchPage;
            auto state = [&] {
                auto enabled = [&](int id) {
                    return bool(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)));
                };
                states.push_back({mfctest::widget<QLineEdit>(page.m_hWnd, 1003)->isReadOnly(),
                                  mfctest::widget<QLineEdit>(page.m_hWnd, 1028)->isReadOnly(),
                                  enabled(1005), enabled(1006), enabled(1007)});
            };
            page.SelectRow(1);
            state();
            page.SelectRow(0);
            state();
            mfctest::click(page.m_hWnd, 1007);
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        Watcher watcher([&](CWnd* w) {
            if (auto* dlg = dynamic_cast<CBroadcastDlg*>(w)) {
                dialogSeen = true;
                QTimer::singleShot(0, [&, dlg] {
                    members = std::string(dlg->GetMembers().GetItemText(0, 0).GetString());
                    dialogOk = ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, IDOK));
                    dialogRemove = ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, 1032));
                    arrowShown = ::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, 1030));
                    mfctest::click(dlg->m_hWnd, IDCANCEL);
                });
            } else {
                scriptOnSheet(w, sheetSeen, script);
            }
        });
        EXPECT_FALSE(runConsole(app, {}));
    }
    ASSERT_TRUE(sheetSeen);
    ASSERT_EQ(states.size(), 2u);
    for (const State& s : states) {
        EXPECT_TRUE(s.nameReadOnly);
        EXPECT_TRUE(s.numberReadOnly);
        EXPECT_FALSE(s.change);
        EXPECT_FALSE(s.remove);
    }
    EXPECT_FALSE(states[0].broadcast); // Anna's key is no broadcast key
    EXPECT_TRUE(states[1].broadcast);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(members, "Anna");
    EXPECT_FALSE(dialogOk);
    EXPECT_FALSE(dialogRemove);
    EXPECT_FALSE(arrowShown);
    EXPECT_EQ(device.sends, 0);
}

} // namespace

// The Setup page on a device played in the test: the clock in its pickers, one row per other
// item (the password as "****"); each item kind edited in the Modify Feature dialog, with its
// refusals: a number out of its range, an access code that contains another, a wrong old
// password and a confirmation that differs. Cancel changes nothing; "Set from PC clock" and
// back restores the device's time. Apply writes exactly the changed items (the three addresses
// with the one changed); item 443 is looked at and never written.
TEST_F(DevconsoleProgramTest, SetupItemsModifiedAndApplied) {
    useFakeDevice();
    fakes::FakeDevice device;
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {
        {"Clock",
         {Item{{"#101", "Date&Time", "2026.12.17 09:30", "W"}, {}},
          Item{{"#201", "Volume", "2", "3", "Low", "Mid", "High", "1", "2", "3", "W"}, {}},
          Item{{"#102", "Name", "Office", "W"}, {}}}},
        {"Network",
         {Item{{"#500", "IP mode", "1", "2", "Manual", "Auto", "1", "2", "W"}, {}},
          Item{{"#501", "IP address", "192.168.0.10", "W"}, {}},
          Item{{"#502", "Subnet mask", "255.255.255.0", "W"}, {}},
          Item{{"#503", "Gateway", "192.168.0.1", "W"}, {}}}},
        {"Codes",
         {Item{{"#306", "Access", "1", "2", "On", "Off", "1", "0", "W"}, {"Code", "12"}},
          Item{{"#434", "Remote", "1", "2", "On", "Off", "1", "0", "W"}, {"Code", "345"}},
          Item{{"#300", "Pages", "5", "1", "1...99", "W"}, {}},
          Item{{"#443", "Serial", "ABC123", "W"}, {}}}},
        {"Security", {Item{{"#155", "Password", "1234", "W"}, {}}}}};
    const auto before = device.data.setup;
    std::vector<UINT> beeps;
    std::vector<std::string> seen; // what each dialog showed, in order
    orvia::window::setBeepHandler([&](UINT type) { beeps.push_back(type); });
    dropQueuedMessages();
    bool sheetSeen = false;
    std::string groups, numbers, values, pickers, afterCancel, afterClock;
    bool modifiedAfterCancel = true, modifiedAfterClock = false;
    auto pickerText = [](CDateTimeCtrl& picker) {
        SYSTEMTIME t{};
        picker.GetTime(&t);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.wYear, t.wMonth, t.wDay,
                      t.wHour, t.wMinute);
        return std::string(text);
    };
    auto enabled = [](CDialog* d, int id) {
        HWND h = ::GetDlgItem(d->m_hWnd, id);
        return h && ::IsWindowVisible(h) && ::IsWindowEnabled(h);
    };
    auto type = [](CDialog* d, int id, const char* text) {
        auto* edit = mfctest::widget<QLineEdit>(d->m_hWnd, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };
    std::deque<std::function<void(CSetupOneDlg*)>> dialogs = {
        // Name (102): Cancel keeps the item as it was.
        [&](CSetupOneDlg* d) {
            seen.push_back("102:" + std::to_string(enabled(d, 2009)));
            type(d, 2009, "Lab");
            mfctest::click(d->m_hWnd, IDCANCEL);
        },
        // Volume (201): a choice.
        [&](CSetupOneDlg* d) {
            auto* choice = mfctest::widget<QComboBox>(d->m_hWnd, 1019);
            ASSERT_NE(choice, nullptr);
            seen.push_back("201:" + choice->currentText().toStdString());
            choice->setCurrentIndex(2);
            fs::create_directories(ORVIA_PICTURES);
            d->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_modify_choice.png");
            mfctest::click(d->m_hWnd, IDOK);
        },
        // Subnet mask (502): an address.
        [&](CSetupOneDlg* d) {
            CString shown;
            d->GetDlgItemText(2015, shown);
            seen.push_back("502:" + std::string(shown.GetString()) + ":" +
                           std::to_string(enabled(d, 2015)));
            d->SendDlgItemMessage(2015, IPM_SETADDRESS, 0, MAKEIPADDRESS(255, 255, 0, 0));
            d->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_modify_address.png");
            mfctest::click(d->m_hWnd, IDOK);
        },
        // Remote code (434): "12" is 306's code, refused with three beeps; "99" taken.
        [&](CSetupOneDlg* d) {
            seen.push_back("434:" + std::to_string(enabled(d, 2005)));
            type(d, 2005, "512");
            mfctest::click(d->m_hWnd, IDOK);
            seen.push_back("beeps " + std::to_string(beeps.size()));
            d->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_modify_code.png");
            type(d, 2005, "99");
            mfctest::click(d->m_hWnd, IDOK);
        },
        // Pages (300): 0 is out of 1...99, 42 is taken.
        [&](CSetupOneDlg* d) {
            CString range;
            d->GetDlgItemText(2032, range);
            seen.push_back("300:" + std::string(range.GetString()));
            d->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_modify_number.png");
            type(d, 2031, "0");
            mfctest::click(d->m_hWnd, IDOK);
            CString back;
            d->GetDlgItemText(2031, back);
            seen.push_back("back " + std::string(back.GetString()));
            type(d, 2031, "42");
            mfctest::click(d->m_hWnd, IDOK);
        },
        // Serial (443): looked at only.
        [&](CSetupOneDlg* d) {
            seen.push_back("443:" + std::to_string(enabled(d, 2009)));
            mfctest::click(d->m_hWnd, IDOK);
        },
        // Password (155): OK only with four digits in each field; a wrong old password, then a
        // confirmation that differs, then the change.
        [&](CSetupOneDlg* d) {
            type(d, 2009, "0000");
            type(d, 2005, "5678");
            type(d, 2007, "567");
            seen.push_back("155:" + std::to_string(enabled(d, IDOK)));
            type(d, 2007, "5678");
            seen.push_back("155:" + std::to_string(enabled(d, IDOK)));
            d->GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_modify_password.png");
            mfctest::click(d->m_hWnd, IDOK);
            type(d, 2009, "1234");
            type(d, 2007, "5679");
            mfctest::click(d->m_hWnd, IDOK);
            type(d, 2007, "5678");
            mfctest::click(d->m_hWnd, IDOK);
        },
    };
    std::set<HWND> handled;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_setupPage);
            CBasicPage& page = sheet->m_setupPage;
            CListCtrl& list = page.GetList();
            groups = column(list, 0);
            numbers = column(list, 1);
            values = column(list, 3);
            pickers = pickerText(page.GetDatePicker()) + " " + pickerText(page.GetTimePicker());
            fs::create_directories(ORVIA_PICTURES);
            page.GetWidget()->grab().save(ORVIA_PICTURES "/devconsole_setup_page.png");
            auto rowOf = [&](const char* number) {
                for (int row = 0; row < list.GetItemCount(); ++row)
                    if (list.GetItemText(row, 1) == number)
                        return row;
                return -1;
            };
            page.SelectRow(rowOf("#102"));
            page.Modify();
            afterCancel = column(list, 3);
            modifiedAfterCancel = app.IsModified() != 0;
            for (const char* number : {"#201", "#502", "#434", "#300", "#443", "#155"}) {
                page.SelectRow(rowOf(number));
                mfctest::click(page.m_hWnd, 1099);
            }
            // Set from PC clock, and back: the device's time again, the page still modified.
            mfctest::click(page.m_hWnd, 2011);
            const bool followed = !::IsWindowEnabled(page.GetDatePicker().m_hWnd);
            mfctest::click(page.m_hWnd, 2011);
            afterClock = (followed ? "followed " : "") + pickerText(page.GetDatePicker()) + " " +
                         pickerText(page.GetTimePicker());
            modifiedAfterClock = app.IsModified() != 0;
            // The time of day changes to 11:45.
            SYSTEMTIME t{};
            page.GetTimePicker().GetTime(&t);
            t.wHour = 11;
            t.wMinute = 45;
            page.GetTimePicker().SetTime(&t);
            values = column(list, 3);
            mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        EXPECT_FALSE(runOnSheet(app, sheetSeen, script,
                                [&](CWnd* w) { return answerSetupDialog(w, handled, dialogs); }));
    }
    orvia::window::setBeepHandler(nullptr);
    const std::vector<std::string> texts = boxTexts();
    ASSERT_TRUE(sheetSeen) << ::testing::PrintToString(texts);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(groups, "Clock||Network||||Codes||||Security|");
    EXPECT_EQ(numbers, "#201|#102|#500|#501|#502|#503|#306|#434|#300|#443|#155|");
    EXPECT_EQ(pickers, "2026-12-17 09:30 2026-12-17 09:30");
    EXPECT_EQ(afterCancel, "Mid|Office|Manual|192.168.0.10|255.255.255.0|192.168.0.1|On|On|5|"
                           "ABC123|****|");
    EXPECT_FALSE(modifiedAfterCancel);
    EXPECT_EQ(seen, (std::vector<std::string>{"102:1", "201:Mid", "502:255.255.255.0:1", "434:1",
                                              "beeps 3", "300:Range : 1 - 99", "back 5", "443:0",
                                              "155:0", "155:1"}));
    EXPECT_EQ(beeps, std::vector<UINT>(3, 0xFFFFFFFF));
    EXPECT_EQ(afterClock, "followed 2026-12-17 09:30 2026-12-17 09:30");
    EXPECT_TRUE(modifiedAfterClock);
    EXPECT_EQ(values, "High|Office|Manual|192.168.0.10|255.255.0.0|192.168.0.1|On|On|42|ABC123|"
                      "****|");
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "It is out of range.\nPlease input it again.",
                         "The old password you typed is incorrect.",
                         "The password you typed don't match.\nPlease type and confirm the "
                         "password"}));
    EXPECT_EQ(device.sends, 1);
    auto after = before;
    after[0].items[0].fields[2] = "2026.12.17 11:45";
    after[0].items[1].fields[2] = "3";
    after[1].items[2].fields[2] = "255.255.0.0";
    after[2].items[1].sub[1] = "99";
    after[2].items[2].fields[2] = "42";
    after[3].items[0].fields[2] = "5678";
    EXPECT_EQ(device.data.setup, after);
}

// Without the device's password the setup items are shown, not changed: the clock's pickers
// and its check box disabled, and in the Modify Feature dialog every editor and OK.
TEST_F(DevconsoleProgramTest, SetupItemsReadOnlyWithoutThePassword) {
    useFakeDevice();
    fakes::FakeDevice device;
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {
        {"Security", {Item{{"#155", "Password", "", "W"}, {}}}},
        {"Clock",
         {Item{{"#101", "Date&Time", "2026.12.17 09:30", "W"}, {}},
          Item{{"#201", "Volume", "2", "3", "Low", "Mid", "High", "1", "2", "3", "W"}, {}}}}};
    dropQueuedMessages();
    bool sheetSeen = false;
    std::vector<bool> states;
    {
        CDevconsoleApp app(device.api());
        auto script = [&] {
            CRCPropSheet* sheet = app.GetSheet();
            ASSERT_NE(sheet, nullptr);
            sheet->SetActivePage(&sheet->m_setupPage);
            CBasicPage& page = sheet->m_setupPage;
            for (int id : {1012, 1014, 2011, 1099})
                states.push_back(::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)));
            page.SelectRow(1);
            page.Modify();
            mfctest::click(sheet->m_hWnd, IDCANCEL);
        };
        Watcher watcher([&](CWnd* w) {
            if (auto* dlg = dynamic_cast<CSetupOneDlg*>(w)) {
                for (int id : {1019, IDOK})
                    states.push_back(::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, id)));
                mfctest::click(dlg->m_hWnd, IDOK); // does nothing
                mfctest::click(dlg->m_hWnd, IDCANCEL);
            } else {
                scriptOnSheet(w, sheetSeen, script);
            }
        });
        EXPECT_FALSE(runConsole(app, {}));
    }
    ASSERT_TRUE(sheetSeen);
    EXPECT_EQ(states, (std::vector<bool>{false, false, false, true, false, false}));
    EXPECT_EQ(device.sends, 0);
}

// The Setup page's other shapes: without a date item the list takes the place of the date and
// time; a read-only date item shows the device's time with its controls disabled; with the
// address mode on its second option the addresses cannot be edited; a number whose range goes
// past 32767 shows its value without a usable spin; a choice whose code is not 1 disables the
// code field.
TEST_F(DevconsoleProgramTest, SetupPageShapesAndDisabledEditors) {
    useFakeDevice();
    using Item = orvia::devsim::SetupItem;
    struct Shape {
        const char* name;
        std::vector<orvia::devsim::SetupGroup> setup;
    };
    const std::vector<orvia::devsim::SetupGroup> base = {
        {"Network",
         {Item{{"#500", "IP mode", "2", "2", "Manual", "Auto", "1", "2", "W"}, {}},
          Item{{"#501", "IP address", "192.168.0.10", "W"}, {}},
          Item{{"#301", "Copies", "7", "1", "1...40000", "W"}, {}},
          Item{{"#306", "Access", "0", "2", "On", "Off", "1", "0", "W"}, {"Code", "12"}}}},
        {"Security", {Item{{"#155", "Password", "1234", "W"}, {}}}}};
    auto withClock = base;
    withClock.insert(withClock.begin(),
                     {"Clock", {Item{{"#101", "Date&Time", "2026.12.17 09:30", "R"}, {}}}});
    const Shape shapes[] = {{"no clock", base}, {"read-only clock", withClock}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        fakes::FakeDevice device;
        device.data.setup = shape.setup;
        dropQueuedMessages();
        bool sheetSeen = false;
        std::vector<std::string> seen;
        std::deque<std::function<void(CSetupOneDlg*)>> dialogs = {
            [&](CSetupOneDlg* d) { // 501 with the address mode on "Auto"
                seen.push_back("501 address " +
                               std::to_string(::IsWindowEnabled(::GetDlgItem(d->m_hWnd, 2015))));
                mfctest::click(d->m_hWnd, IDCANCEL);
            },
            [&](CSetupOneDlg* d) { // 301 past 32767
                CString value;
                d->GetDlgItemText(2031, value);
                seen.push_back("301 " + std::string(value.GetString()) + " field " +
                               std::to_string(::IsWindowEnabled(::GetDlgItem(d->m_hWnd, 2031))) +
                               " range " +
                               std::to_string(::IsWindowVisible(::GetDlgItem(d->m_hWnd, 2032))));
                mfctest::click(d->m_hWnd, IDOK); // keeps the value
            },
            [&](CSetupOneDlg* d) { // 306 on "Off" (code 0), then "On" (code 1)
                auto* choice = mfctest::widget<QComboBox>(d->m_hWnd, 1019);
                ASSERT_NE(choice, nullptr);
                seen.push_back("306 code " +
                               std::to_string(::IsWindowEnabled(::GetDlgItem(d->m_hWnd, 2005))));
                choice->setCurrentIndex(0);
                seen.push_back("306 code " +
                               std::to_string(::IsWindowEnabled(::GetDlgItem(d->m_hWnd, 2005))));
                mfctest::click(d->m_hWnd, IDOK);
            },
        };
        std::set<HWND> handled;
        std::string layout;
        {
            CDevconsoleApp app(device.api());
            auto script = [&] {
                CRCPropSheet* sheet = app.GetSheet();
                ASSERT_NE(sheet, nullptr);
                sheet->SetActivePage(&sheet->m_setupPage);
                CBasicPage& page = sheet->m_setupPage;
                HWND h = page.m_hWnd;
                RECT list{}, label{};
                ::GetWindowRect(::GetDlgItem(h, 1041), &list);
                ::GetWindowRect(::GetDlgItem(h, 1011), &label);
                layout = std::string(list.top == label.top ? "list at the date" : "list below") +
                         (::IsWindowVisible(::GetDlgItem(h, 1012)) ? ", pickers shown" : "") +
                         (::IsWindowEnabled(::GetDlgItem(h, 1012)) ? ", enabled" : "") +
                         (::IsWindowEnabled(::GetDlgItem(h, 2011)) ? ", box enabled" : "");
                if (::IsWindowVisible(::GetDlgItem(h, 1012))) {
                    SYSTEMTIME t{};
                    page.GetDatePicker().GetTime(&t);
                    layout += ", " + std::to_string(t.wYear) + "-" + std::to_string(t.wMonth) +
                              "-" + std::to_string(t.wDay);
                }
                for (int row : {1, 2, 3})
                    clickRow(page.GetList(), row, true);
                mfctest::click(sheet->m_hWnd, ID_APPLY_NOW);
                mfctest::click(sheet->m_hWnd, IDCANCEL);
            };
            EXPECT_FALSE(runOnSheet(app, sheetSeen, script, [&](CWnd* w) {
                return answerSetupDialog(w, handled, dialogs);
            }));
        }
        ASSERT_TRUE(sheetSeen);
        EXPECT_EQ(layout, shape.setup.size() == base.size()
                              ? "list at the date"
                              : "list below, pickers shown, 2026-12-17");
        EXPECT_EQ(seen, (std::vector<std::string>{"501 address 0", "301 7 field 0 range 0",
                                                  "306 code 0", "306 code 1"}));
        // 301 kept its value; 306 took "On" with its code; the address was not changed.
        const auto& network = device.data.setup[device.data.setup.size() - 2].items;
        ASSERT_EQ(network.size(), 4u);
        EXPECT_EQ(network[1].fields[2], "192.168.0.10");
        EXPECT_EQ(network[2].fields[2], "7");
        EXPECT_EQ(network[3].fields[2], "1");
        EXPECT_EQ(network[3].sub[1], "12");
    }
}
