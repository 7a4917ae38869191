// sitecfg's windows offscreen, in a network namespace of the test's own (so the searches
// broadcast nowhere): the first search runs by itself and ends in the status line, the list
// shows records with their status, sorts addresses as numbers and opens the pages of the
// selected rows through a recording opener; the settings dialog holds its 255-address and
// 1-60 s limits and hands its list over on OK only; Abort ends a running search at once with
// no records; the stop message obeys only its installer form. Pictures of every window are
// written.
#include "launcher/sitecfg/ui/main_frame.h"
#include "launcher/sitecfg/ui/resources.h"
#include "launcher/sitecfg/ui/search_setting_dlg.h"
#include "launcher/sitecfg/ui/searching_dlg.h"
#include "launcher/sitecfg/ui/web_launcher_app.h"

#include "platform/base/memory.h"
#include "platform/base/process.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/child_process.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

using namespace orvia::launcher::sitecfg;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Makes the folder if needed and returns whether saving worked. Qt takes the picture format from
// the ending of the name.
bool writePicture(QWidget* widget, const std::string& name) {
    const fs::path folder = ORVIA_PICTURES;
    fs::create_directories(folder);
    return widget->grab().save(QString::fromStdString((folder / name).string()));
}

std::string text(CWnd* window) {
    CString t;
    window->GetWindowText(t);
    return std::string(LPCSTR(t));
}

void setField(orvia::monitor::statlist::CIpAddressEdit& field, const std::string& dotted) {
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = dotted.find('.', start);
        field.octet(i)->SetWindowText(
            start <= dotted.size() ? dotted.substr(start, dot - start).c_str() : "");
        // After the last part the start goes one past the end of the text, which the test above
        // reads as nothing left. A start equal to the size is still allowed and gives an empty
        // part.
        start = dot == std::string::npos ? dotted.size() + 1 : dot + 1;
    }
}

// Has to be called before DoModal, which does not return until the dialog ends. The second
// function gives no widget until the dialog has a window, so the action waits for it. The dialog
// is held by reference and must outlive the action.
void whenShown(CDialog& dialog, std::function<void()> act) {
    orvia::testing::answerModalWhenShown(
        [act = std::move(act)](QWidget*) { act(); },
        [&dialog]() -> QWidget* { return dialog.m_hWnd ? dialog.GetWidget() : nullptr; });
}

// A device of the lobby.
DEVICE_RECORD lobbyRecord(const char* description, BYTE last, LONG status) {
    // Zeroing the record also sets the third octet, so the four bytes and the text below name the
    // same address, 192.168.0.last.
    DEVICE_RECORD r{};
    std::strcpy(r.description, description);
    std::strcpy(r.location, "Lobby");
    r.address[0] = 192;
    r.address[1] = 168;
    r.address[3] = last;
    std::snprintf(r.addressText, sizeof r.addressText, "192.168.0.%d", last);
    r.status = status;
    return r;
}

class SitecfgWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every thread of the search starts from this one and inherits its namespace.
        s_isolated = geteuid() == 0 && unshare(CLONE_NEWNET) == 0;
    }
    void SetUp() override {
        if (!s_isolated) {
            GTEST_SKIP() << "the searches need a network namespace of their own (root)";
        }
        orvia::mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        m_folder = orvia::testing::makeTempDirectory("sitecfg-ui");
        // Each test works on its own copies, so one of them can remove the setup file without harm
        // to the others.
        fs::copy_file(orvia::testing::binDirectory() / "sitecfg.ini", m_folder / "sitecfg.ini");
        fs::copy_file(orvia::testing::binDirectory() / "SitecfgEnu.ini",
                      m_folder / "SitecfgEnu.ini");
        // Message boxes are answered with OK at once; a real one would wait for a user and hold up
        // the test. Their texts are kept for the checks.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        orvia::base::setShellOpener([this](const std::string& target, const std::string&) {
            m_opened.push_back(target);
            return true;
        });
    }
    // Both hooks refer to this fixture, so they are taken out before it is destroyed.
    void TearDown() override {
        drainQuit();
        orvia::mfc::setMessageBoxHook(nullptr);
        orvia::base::setShellOpener(nullptr);
    }

    // A closed main window ends the program's loop; later loops must not see that.
    static void drainQuit() {
        // Pending events run first, since closing a window may post the quit message only then.
        // The loop after it removes the quit messages and leaves others in the queue.
        QApplication::processEvents();
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // The first search starts by itself; nothing answers here.
    static void waitForFirstSearch(CWebLauncherApp& app) {
        // A failed assertion here returns from this helper alone; the calling test goes on, with
        // the failure recorded. The 120 seconds are a limit and not a wait: pumping stops as soon
        // as the text fits.
        ASSERT_TRUE(orvia::testing::pumpUntil(
            [&] { return app.frame()->statusText() == "0 device(s) found."; }, 120s))
            << app.frame()->statusText();
    }

    static inline bool s_isolated = false;
    fs::path m_folder;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_opened;
};

} // namespace

TEST_F(SitecfgWindow, ListShowsSortsOpensAndKeepsItsPlacement) {
    CWebLauncherApp app;
    ASSERT_TRUE(app.start("", m_folder.string()));
    CMainFrame* frame = app.frame();
    ASSERT_NE(frame, nullptr);
    waitForFirstSearch(app);

    // The frame takes the array over, so the test does not free it.
    auto* given = AllocDeviceRecords(4);
    given[0] = lobbyRecord("Orvalis MF4250", 10, STATUS_READY);
    given[1] = lobbyRecord("Orvalis LX900", 9, STATUS_ERROR);
    // Without a description this record gets no row, so four records make three rows while the
    // status line still counts four.
    given[2] = lobbyRecord("", 11, STATUS_READY);
    given[3] = lobbyRecord("Orvalis DCP-7", 100, STATUS_NO_ANSWER);
    frame->ShowDevices(given, 4);
    CListCtrl& list = frame->list();
    auto cell = [&](int row, int column) {
        return std::string(LPCSTR(list.GetItemText(row, column)));
    };
    // The rows appear without a status and a timer fills it in, so the test has to pump messages
    // until it is there.
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return cell(0, 3) == "Ready"; }, 30s));
    EXPECT_EQ(frame->statusText(), "4 device(s) found."); // the count handed over
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(cell(1, 0), "Orvalis LX900");
    EXPECT_EQ(cell(1, 1), "Lobby");
    EXPECT_EQ(cell(1, 2), "192.168.0.9");
    EXPECT_EQ(cell(1, 3), "Error");
    EXPECT_EQ(cell(2, 3), "Power Off");
    EXPECT_FALSE(frame->openEnabled());

    frame->SortBy(2);
    EXPECT_EQ(cell(0, 2), "192.168.0.9");
    EXPECT_EQ(cell(1, 2), "192.168.0.10");
    EXPECT_EQ(cell(2, 2), "192.168.0.100");
    // The same column again turns the direction round.
    frame->SortBy(2);
    EXPECT_EQ(cell(0, 2), "192.168.0.100");
    EXPECT_TRUE(writePicture(frame->GetWidget(), "sitecfg_frame.png"));

    // Rows 0 and 2 now hold .100 and .9. The pages must open in the order of the rows, not in that
    // of the records.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(frame->openEnabled());
    frame->SendMessage(WM_COMMAND, ID_MAIN_OPEN);
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://192.168.0.100/indexcos.htm",
                                                  "http://192.168.0.9/indexcos.htm"}));

    // The status programs' stop form is not sitecfg's.
    const UINT stop = RegisterWindowMessage("Tvk command message");
    // The frame must swallow this form and stay open; the steps after it still need the window.
    frame->SendMessage(stop, 1, 1);
    // Small icons differ from the large ones a fresh registry gives, so finding mode 2 after the
    // restart proves that it was stored.
    frame->SendMessage(WM_COMMAND, ID_MAIN_ID_SMALL_ICON);
    EXPECT_EQ(frame->toolbarMode(), 2);
    frame->MoveWindow(30, 40, 700, 420);
    frame->SendMessage(WM_CLOSE);
    drainQuit();

    CWebLauncherApp again;
    // The second program starts on the same registry, so what it shows comes from what the first
    // one wrote on closing.
    ASSERT_TRUE(again.start("", m_folder.string()));
    waitForFirstSearch(again);
    EXPECT_EQ(again.frame()->toolbarMode(), 2);
    RECT r{};
    again.frame()->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 700);
    EXPECT_EQ(r.bottom - r.top, 420);
    again.frame()->SendMessage(WM_CLOSE);
}

TEST_F(SitecfgWindow, SettingsHoldTheirLimitsAndHandOverOnOkOnly) {
    CWebLauncherApp app;
    ASSERT_TRUE(app.start("", m_folder.string()));
    waitForFirstSearch(app);
    // The dialog edits this copy, and the program's own settings stay as they are until
    // TakeSettings below.
    SEARCH_SETTINGS copy = app.settings().settings;
    struct Add {
        const char* name;
        bool range;
        const char* start;
        const char* end;
        const char* box; // the refusal, or none
        int lines;
    };
    // The cases run in this order on one list. The first fills it with 255 addresses, and the
    // refusals after it depend on that: the last case would bring the total to 256. Refused
    // entries leave the single line as it is.
    const Add adds[] = {
        {"255 addresses", true, "192.168.1.1", "192.168.1.255", nullptr, 1},
        {"256 addresses", true, "192.168.1.0", "192.168.1.255", "covers more than 255", 1},
        {"reversed", true, "10.0.0.9", "10.0.0.1", "covers more than 255", 1},
        {"the same range", true, "192.168.1.1", "192.168.1.255", "already in the list", 1},
        {"one more in all", false, "10.0.0.5", "", "255 addresses in all", 1},
    };
    CSearchSettingDlg dialog(&copy, app.ini(), app.frame());
    whenShown(dialog, [&] {
        // Sends what a button sends its dialog when clicked: the id with BN_CLICKED, and the
        // handle of the control.
        auto click = [&](int id) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               LPARAM(dialog.GetDlgItem(id)->m_hWnd));
            QApplication::processEvents();
        };
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_LST_SEARCHIP));
        EXPECT_EQ(list->GetExtendedStyle(), LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
        EXPECT_FALSE(dialog.GetDlgItem(IDC_BTN_IPADD)->IsWindowEnabled());
        // CheckDlgButton changes the mark without telling the dialog, and the message alone does
        // not change the mark, so both are needed.
        dialog.CheckDlgButton(IDC_CHK_RANGE, BST_CHECKED);
        click(IDC_CHK_RANGE);
        EXPECT_TRUE(dialog.GetDlgItem(IDC_BTN_IPADD)->IsWindowEnabled());
        for (const Add& a : adds) {
            SCOPED_TRACE(a.name);
            m_boxes.clear();
            // Both radio buttons are set because CheckDlgButton does not clear the other one of a
            // pair.
            dialog.CheckDlgButton(IDC_RDO_RANGE, a.range ? BST_CHECKED : BST_UNCHECKED);
            dialog.CheckDlgButton(IDC_RDO_DIRECT, a.range ? BST_UNCHECKED : BST_CHECKED);
            click(a.range ? IDC_RDO_RANGE : IDC_RDO_DIRECT);
            setField(dialog.AddressField(a.range ? IDC_IPADDRESS_START : IDC_IPADDRESS_DIRECT),
                     a.start);
            if (a.range) {
                setField(dialog.AddressField(IDC_IPADDRESS_END), a.end);
            }
            click(IDC_BTN_IPADD);
            if (a.box) {
                ASSERT_EQ(m_boxes.size(), 1u);
                EXPECT_NE(m_boxes[0].find(a.box), std::string::npos) << m_boxes[0];
            } else {
                EXPECT_TRUE(m_boxes.empty());
            }
            EXPECT_EQ(list->GetItemCount(), a.lines);
        }
        // The octets are padded with blanks to three places, so 1 appears as two blanks and a 1.
        EXPECT_EQ(std::string(LPCSTR(list->GetItemText(0, 0))),
                  "192.168.  1.  1 - 192.168.  1.255");
        // The time-out field: 0 shows 1, 75 shows 60; OK refuses nothing in range.
        CWnd* timeOut = dialog.GetDlgItem(IDC_EDT_TIMEOUT);
        // The text is corrected as soon as it is set, so it can be read back without leaving the
        // field.
        timeOut->SetWindowText("0");
        EXPECT_EQ(text(timeOut), "1");
        timeOut->SetWindowText("75");
        EXPECT_EQ(text(timeOut), "60");
        timeOut->SetWindowText("9");
        EXPECT_TRUE(writePicture(dialog.GetWidget(), "sitecfg_search_settings.png"));
        click(IDOK);
    });
    // The steps above run inside this call, and their click on OK ends it.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(copy.timeOut, 9);
    EXPECT_EQ(copy.changed, 1u);
    EXPECT_EQ(copy.useAddressList, 1u);
    ASSERT_EQ(copy.entryCount, 1);
    // Both ends count: from 1 to 255 is 255 addresses.
    EXPECT_EQ(copy.totalAddresses, 255);
    EXPECT_EQ(copy.entries[0].kind, kEntryRange);
    EXPECT_EQ(copy.entries[0].end[3], 255);
    // The frame makes these two calls itself when it opens the dialog. Here the test opened it, so
    // the test makes them.
    app.settings().TakeSettings(copy);
    app.settings().WriteSearchSettings();
    // A fresh object shows what was stored and not what the program still has in memory. It gets
    // its company before it reads.
    AppSettings stored;
    stored.company = app.settings().company;
    stored.ReadSearchSettings();
    EXPECT_EQ(stored.settings.timeOut, 9);
    EXPECT_EQ(stored.settings.totalAddresses, 255);
    app.frame()->SendMessage(WM_CLOSE);
}

TEST_F(SitecfgWindow, AbortEndsTheSearchWithoutRecords) {
    CWebLauncherApp app;
    ASSERT_TRUE(app.start("", m_folder.string()));
    waitForFirstSearch(app);
    // 200 silent addresses with a long wait: only the abort ends this search soon.
    ADDRESS_ENTRY silent{{127, 0, 0, 1}, {127, 0, 0, 200}, kEntryRange};
    SEARCH_SETTINGS settings = app.settings().settings;
    settings.timeOut = 2;
    settings.useAddressList = 1;
    // Points at the local entry, which therefore has to live until the dialog has ended.
    settings.entries = &silent;
    settings.entryCount = 1;
    settings.totalAddresses = 200;
    CSearchingDlg dialog(&settings, app.ini(), app.frame());
    whenShown(dialog, [&] {
        EXPECT_TRUE(writePicture(dialog.GetWidget(), "sitecfg_searching.png"));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_ABORT, BN_CLICKED), 0);
        QApplication::processEvents();
        // The dialog is still up at this point: it shows that it is stopping, and its disabled
        // button takes no second request.
        EXPECT_TRUE(dialog.Aborting());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_BTN_ABORT)->IsWindowEnabled());
        EXPECT_EQ(text(dialog.GetDlgItem(IDC_STC_DLGSEARCHING)),
                  "Stopping the search. Please wait...");
    });
    // The frame treats any answer but IDOK as no result, so an aborted search leaves the rows of
    // the last one standing.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.TakeResult(), nullptr);
    app.frame()->SendMessage(WM_CLOSE);
}

// The first line opens the page and shows no box. The second has the address without -IFSNMP, so
// it opens nothing and gives one box.
TEST_F(SitecfgWindow, CommandLineOpensThePageWithoutAWindow) {
    struct Case {
        const char* line;
        std::vector<std::string> opened;
        std::size_t boxes;
    } cases[] = {
        {"-IFSNMP -IP192.168.0.5", {"http://192.168.0.5/indexcos.htm"}, 0},
        {"-IP192.168.0.5", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        m_opened.clear();
        m_boxes.clear();
        CWebLauncherApp app;
        // False means that there is no window to run, which is also the answer after a page was
        // opened as asked. The empty frame pointer confirms it.
        EXPECT_FALSE(app.start(c.line, m_folder.string()));
        EXPECT_EQ(app.frame(), nullptr);
        EXPECT_EQ(m_opened, c.opened);
        EXPECT_EQ(m_boxes.size(), c.boxes);
    }
    // Without the setup file the program ends with the start error.
    m_boxes.clear();
    fs::remove(m_folder / "sitecfg.ini");
    CWebLauncherApp app;
    EXPECT_FALSE(app.start("", m_folder.string()));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("Failed to load the setup file"), std::string::npos);
}
