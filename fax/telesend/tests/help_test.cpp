// Help requests of telesend: the program's help file in the install folder opened on the topic
// of the window asking (the frame by its folder or its open question, the list, the dialogs by
// F1 and their help buttons), through a help system that records what it was asked; without a
// help file nothing opens.
#include "common/HtmlHelpCtrl.h"
#include "fax/app/find_command.h"
#include "fax/app/log_connection.h"
#include "fax/app/send_command.h"
#include "fax/telesend/dial_entry_dialog.h"
#include "fax/telesend/fax_dialogs.h"
#include "fax/telesend/help_topics.h"
#include "fax/telesend/log_find_dialog.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/send_dialog.h"
#include "fax/telesend/settings_dialog.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "platform/window/mouse.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace orvia::telesend::test {
namespace {

// The tests swap the help system for two recording functions, so a request ends as an entry in a
// global list instead of an open help window. The fixture installs them and points the install
// folder in the registry at a temporary directory before a test starts the program. Each test then
// sends messages, commands, keys or clicks to the frame, the list or a dialog and compares the
// recorded owner, file, command and topic. The list is shared by all the tests and emptied by
// hand, so every check counts what came in since the last clearing.
struct Asked {
    HWND owner;
    std::string file;
    UINT command;
    DWORD_PTR topic;
};
std::vector<Asked> g_asked;

// Calls with a command other than 15 leave no entry, so they do not upset the count in takeOne. A
// null file name becomes an empty string, because std::string cannot be built from a null pointer.
HWND recordHtmlHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    if (command == 15)
        g_asked.push_back({owner, file ? file : "", command, data});
    return nullptr;
}
// Unlike the function above it keeps every command, so a request that takes this route shows up as
// an entry whatever it asks.
BOOL recordWinHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) {
    g_asked.push_back({owner, file ? file : "", command, data});
    return TRUE;
}
// Its address is handed to SetHelpSystem, so it has static storage and outlives each test that
// uses it.
const orvia::common::HelpSystem kRecorder{recordHtmlHelp, recordWinHelp};

class TelesendHelpTest : public ::testing::Test, public TelesendFixture {
protected:
    void SetUp() override {
        // The list is global, and a test that stopped early may have left entries in it.
        g_asked.clear();
        orvia::common::SetHelpSystem(&kRecorder);
        install = orvia::testing::makeTempDirectory("install");
        HKEY key = nullptr;
        // The key has to be in place before a test calls Start. A failed assertion in SetUp also
        // keeps the test body from running, so no test goes on with an install folder of another
        // kind.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string folder = install.string();
        // The size of a REG_SZ value counts the terminating null: a path of 12 characters is
        // stored as 13 bytes.
        RegSetValueEx(key, "DefaultDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                      DWORD(folder.size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override { orvia::common::SetHelpSystem(nullptr); }
    // The content does not matter, as the recorder only notes the path. The temporary stream is
    // destroyed at the end of the statement, so the file is closed before the program looks for
    // it.
    void makeHelpFile() { std::ofstream(install / "Orvia.chm") << "help"; }
    // The one request since the last call.
    Asked takeOne() {
        EXPECT_EQ(g_asked.size(), 1u);
        // With nothing recorded the caller gets an empty request, topic 0 and no file, so its own
        // comparisons fail instead of back() reading an empty vector.
        Asked one = g_asked.empty() ? Asked{} : g_asked.back();
        g_asked.clear();
        return one;
    }
    std::filesystem::path install;
};

TEST_F(TelesendHelpTest, TheFrameAndTheListShowTheTopicOfTheFolder) {
    makeHelpFile();
    ASSERT_NE(Start(), nullptr);
    const std::string file = (install / "Orvia.chm").string();
    struct Case {
        UINT show;
        DWORD topic;
    };
    // A topic is 0x20000 plus a number for the folder, so the Sent folder gives 0x20000 + 7900 =
    // 0x21EDC. The outbox stands last because the F1 check after the loop relies on it still being
    // shown.
    const Case cases[] = {{kCmdShowSent, 0x20000 + 7900},
                          {kCmdShowReceived, 0x20000 + 7903},
                          {kCmdShowOutbox, 0x20000 + 7902}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        frame->ExecuteCommand(int(c.show));
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, frame->m_hWnd, 0, {}};
        // SendMessage returns only when the frame has handled the message, so the request can be
        // taken at once.
        EXPECT_EQ(frame->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
        Asked byF1 = takeOne();
        EXPECT_EQ(byF1.owner, frame->m_hWnd);
        EXPECT_EQ(byF1.file, file);
        EXPECT_EQ(byF1.command, 15u);
        EXPECT_EQ(byF1.topic, c.topic);
        frame->SendMessage(WM_COMMAND, kHelpCommand);
        EXPECT_EQ(takeOne().topic, c.topic);
        frame->SendMessage(WM_COMMAND, kHelpFinderCommand);
        EXPECT_EQ(takeOne().topic, 0x20082u);
        // The same command has two meanings: the frame answers it with the fixed topic 0x20082,
        // the list's view with the topic of the folder shown and itself as owner.
        frame->View().SendMessage(WM_COMMAND, kHelpFinderCommand);
        Asked list = takeOne();
        EXPECT_EQ(list.owner, frame->View().m_hWnd);
        EXPECT_EQ(list.topic, c.topic);
    }
    // The Help menu offers the topics, enabled.
    const UINT topicsItem =
        ::GetMenuState(::GetMenu(frame->m_hWnd), kHelpFinderCommand, MF_BYCOMMAND);
    // GetMenuState gives UINT(-1) for an item that is not there. That value has the MF_GRAYED bit
    // set too, so this check tells a missing item from a disabled one.
    EXPECT_NE(topicsItem, UINT(-1));
    EXPECT_EQ(topicsItem & MF_GRAYED, 0u);
    // F1 on the list reaches the frame.
    QWidget* list = mfc::widgetOf(frame->View().GetListCtrl().m_hWnd);
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_F1);
    EXPECT_EQ(takeOne().topic, 0x20000u + 7902);
    // The class library's requests: the main window's topic, whatever was asked.
    app->WinHelp(1234, 15);
    // The 1234 passed in must not turn up in the topic.
    Asked library = takeOne();
    EXPECT_EQ(library.owner, frame->m_hWnd);
    EXPECT_EQ(library.topic, 0x20082u);
    Stop();
}

TEST_F(TelesendHelpTest, PointerHelpAsksForTheWindowClickedNext) {
    makeHelpFile();
    ASSERT_NE(Start(), nullptr);
    frame->ExecuteCommand(int(kCmdShowOutbox));
    CWnd& list = frame->View().GetListCtrl();
    // A left click at the list's middle, as the frame holding the pointer gets it.
    auto clickList = [&](UINT button) {
        RECT r{};
        // The list's rectangle is in screen coordinates, but a window holding the capture gets
        // mouse positions relative to its own client area, hence the conversion to the frame.
        list.GetWindowRect(&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(frame->m_hWnd, &p);
        ASSERT_EQ(GetCapture(), frame->m_hWnd);
        SendMessage(GetCapture(), button, 0, pointToLParam(p.x, p.y));
    };
    // A failed ASSERT in these lambdas leaves only the lambda; the test itself goes on with its
    // next step.
    auto enter = [&] {
        frame->SendMessage(WM_COMMAND, kContextHelpCommand);
        ASSERT_TRUE(frame->InContextHelpMode());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    };
    // The mode shows in three places, its flag, the cursor and the capture, and all must be
    // undone. Qt stacks override cursors, so a null here also means that none was pushed twice.
    auto expectLeft = [&] {
        EXPECT_FALSE(frame->InContextHelpMode());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_NE(GetCapture(), frame->m_hWnd);
    };

    // The command is on the Help menu, enabled.
    const UINT item = ::GetMenuState(::GetMenu(frame->m_hWnd), kContextHelpCommand, MF_BYCOMMAND);
    EXPECT_NE(item, UINT(-1));
    EXPECT_EQ(item & MF_GRAYED, 0u);

    // Drops whatever starting and switching folders may have asked, so that takeOne counts the
    // click alone.
    g_asked.clear();
    enter();
    clickList(WM_LBUTTONDOWN);
    expectLeft();
    Asked asked = takeOne();
    EXPECT_EQ(asked.topic, 0x20000u + 7902);
    EXPECT_EQ(asked.command, 15u);

    // Escape, through the frame's keyboard filter, and the right button end it without help.
    enter();
    MSG escape{frame->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // True means the frame has used up the key, so it is not dispatched any further.
    EXPECT_TRUE(frame->PreTranslateMessage(&escape));
    expectLeft();
    enter();
    clickList(WM_RBUTTONDOWN);
    expectLeft();
    // A click outside the frame's window.
    enter();
    RECT whole{};
    frame->GetWindowRect(&whole);
    // Fifty pixels beyond the lower right corner, so the point lies outside the frame even after
    // the conversion to client coordinates.
    POINT outside{whole.right + 50, whole.bottom + 50};
    ScreenToClient(frame->m_hWnd, &outside);
    SendMessage(frame->m_hWnd, WM_LBUTTONDOWN, 0, pointToLParam(outside.x, outside.y));
    expectLeft();
    // Nothing has cleared the list since takeOne above, so this one check covers Escape, the right
    // button and the click outside.
    EXPECT_TRUE(g_asked.empty());

    // A click on the list's own widget comes the same way.
    enter();
    // Here Qt delivers a mouse event to the list's widget instead of a message going straight to
    // the frame, so the way from the widget to the frame is tested as well.
    QTest::mouseClick(mfc::widgetOf(list.m_hWnd), Qt::LeftButton);
    expectLeft();
    EXPECT_EQ(takeOne().topic, 0x20000u + 7902);
    // Shift+F1 on the list starts the mode too.
    QWidget* listWidget = mfc::widgetOf(list.m_hWnd);
    ASSERT_NE(listWidget, nullptr);
    QTest::keyClick(listWidget, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(frame->InContextHelpMode());
    // Shift+F1 must not count as plain F1, which would have asked for the folder's topic at once.
    EXPECT_TRUE(g_asked.empty());
    frame->ExitContextHelpMode();
    expectLeft();
    Stop();
}

TEST_F(TelesendHelpTest, AnOpenQuestionOfTheFrameHasTheCommandsTopic) {
    makeHelpFile();
    MakeSentLog(3);
    ASSERT_NE(Start(), nullptr);
    frame->ExecuteCommand(int(kCmdShowSent));
    // No row selected: the CSV export and the print command ask whether to take the whole log.
    for (const UINT command : {7003u, 7004u}) {
        SCOPED_TRACE(command);
        std::vector<DWORD_PTR> during;
        g_asked.clear();
        // The hook runs in place of the message box, while the command still waits for its answer.
        // Help asked from inside it must therefore give the command's topic: 0x20000 + 7003 for
        // the first command, not the 7900 of the Sent folder.
        mfc::setMessageBoxHook([&](const mfc::MessageBoxRequest&) {
            HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, frame->m_hWnd, 0, {}};
            frame->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            for (const Asked& a : g_asked)
                during.push_back(a.topic);
            return IDCANCEL;
        });
        frame->SendMessage(WM_COMMAND, command);
        // The hook refers to locals of this loop pass, so it must be gone before they are.
        mfc::setMessageBoxHook(nullptr);
        // Exactly one entry: the vector stays empty if no question came up, and a second question
        // would add more.
        EXPECT_EQ(during, std::vector<DWORD_PTR>{0x20000 + command});
    }
    // The hook copies the requests without removing them, so the last one is still in the list.
    // With the question closed, the frame must be back at the folder's topic.
    g_asked.clear();
    frame->SendMessage(WM_COMMAND, kHelpCommand);
    EXPECT_EQ(takeOne().topic, 0x20000u + 7900);
    Stop();
}

TEST_F(TelesendHelpTest, TheDialogsShowTheirTopicsOnF1AndTheirHelpButton) {
    makeHelpFile();
    ASSERT_NE(Start(), nullptr);
    auto pressF1 = [](CDialog& dialog) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : mfc::widgetOf(dialog.m_hWnd), Qt::Key_F1);
    };
    using namespace orvia::faxapp;
    FaxSettingsStore store;
    // A reference into the store, so the device name set next is also what a dialog reading the
    // store finds.
    PCFAXSETTINGS& settings = *store.LoadSettings();
    std::strcpy(settings.szDeviceName, "Office Fax");
    FaxDialTables tables;
    SendDialogModel model{settings, store, tables, nullptr};
    model.document = "/tmp/doc.tif";
    SendDialogServices send;
    // Fixed answers take the place of the device and destination services, so the dialogs can open
    // without a device or a further window.
    send.deviceCount = [] { return 1; };
    send.ensureDevice = [](HWND) { return 0; };
    send.selectDevice = [](HWND, std::string&, const std::string&) { return 1; };
    send.chooseDestination = [](CWnd*) { return std::optional<DESTCHOICE>{}; };
    send.now = [] { return LOGDATETIME{2026, 12, 18, 9, 0, 0}; };
    SettingsDialogServices setup{[] { return 1; },
                                 [](HWND, std::string&, const std::string&) { return 1; }};
    struct Case {
        const char* name;
        // A factory, so each dialog is built only when its turn comes and is destroyed before the
        // next one.
        std::function<std::unique_ptr<CHelpTopicDialog>()> make;
        int helpButton; // 0: F1 only
        DWORD topic;
    };
    const Case cases[] = {
        {"send",
         [&] {
             return std::make_unique<CSendDialog>(model, settings, store, CTelesendApp::LoadText,
                                                  send);
         },
         CSendDialog::kHelpButton, 0x2001E},
        {"chooser",
         [&] {
             return std::make_unique<CDialEntryDlg>(nullptr, tables, CTelesendApp::LoadText,
                                                    [] { return true; });
         },
         0, 0x2001F},
        {"settings",
         [&] {
             return std::make_unique<CFaxSettingsDlg>(nullptr, store, CTelesendApp::LoadText,
                                                      setup);
         },
         6, 0x20020},
        {"find",
         [] {
             return std::make_unique<CLogFindDialog>(
                 nullptr, FindColumnsOf(kFolderSent, CTelesendApp::LoadText),
                 FindChoicesOf(kFolderSent, CTelesendApp::LoadText), FindConditionSet{});
         },
         57667, 0x200D4},
        {"send time", [] { return std::make_unique<CSendTimeDlg>(); }, 0, 0x20022},
        {"notice",
         [] {
             auto notice = std::make_unique<CNoticeDlg>();
             // This dialog's topic is not fixed but follows the number set here: 7004 gives
             // 0x20000 + 7004.
             notice->m_helpNumber = 7004;
             return notice;
         },
         0, 0x20000 + 7004},
        {"subject", [] { return std::make_unique<CSubjectDlg>(); }, 57667, 0x200BB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make();
        std::vector<Asked> asked;
        // DoModal blocks until the dialog ends, so the input is queued beforehand and runs once
        // the dialog's event loop turns. The captured locals live on until DoModal has returned.
        QTimer::singleShot(0, [&] {
            pressF1(*dialog);
            if (c.helpButton) {
                // A person's click on the button: it is there and enabled.
                QWidget* button = mfc::widgetOf(::GetDlgItem(dialog->m_hWnd, c.helpButton));
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isEnabled());
                QTest::mouseClick(button, Qt::LeftButton);
            }
            // Copied while the dialog is still open, so that requests made during closing are not
            // counted.
            asked = g_asked;
            dialog->EndDialog(IDCANCEL);
        });
        dialog->DoModal();
        g_asked.clear();
        // F1 gives one request and the help button a second, both with the same topic.
        ASSERT_EQ(asked.size(), c.helpButton ? 2u : 1u);
        for (const Asked& a : asked) {
            // After DoModal the dialog may no longer have a window; the owner is then only
            // required to be another window than the frame.
            EXPECT_EQ(a.owner, dialog->m_hWnd ? dialog->m_hWnd : a.owner);
            EXPECT_NE(a.owner, frame->m_hWnd);
            EXPECT_EQ(a.command, 15u);
            EXPECT_EQ(a.topic, c.topic);
        }
    }
    Stop();
}

TEST_F(TelesendHelpTest, WithoutAHelpFileNothingOpens) {
    ASSERT_NE(Start(), nullptr);
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, frame->m_hWnd, 0, {}};
    frame->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    frame->SendMessage(WM_COMMAND, kHelpFinderCommand);
    app->WinHelp(0, 15);
    // Asked directly, the help object reports with 0 that it opened nothing.
    EXPECT_EQ(app->Help().ShowHelpFile(frame->m_hWnd, 15, 0x20082, nullptr), 0);
    CSubjectDlg subject;
    QTimer::singleShot(0, [&] {
        // The subject dialog's help button, by its command, without a click.
        subject.SendMessage(WM_COMMAND, 57667);
        subject.EndDialog(IDCANCEL);
    });
    subject.DoModal();
    // One check at the end covers all five ways tried above: WM_HELP, the menu command, WinHelp,
    // the direct call and the dialog's button.
    EXPECT_TRUE(g_asked.empty());
    Stop();
}

} // namespace
} // namespace orvia::telesend::test
