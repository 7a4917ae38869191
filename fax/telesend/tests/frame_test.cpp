// The program object and its main frame offscreen on a log of 10,000 sent rows: the list
// shows them in the database tool's order after a click on a column, keeps its column widths
// and sort across a restart; the unread counter drives the Received Log's label and the tray
// icon; a picture of the window is written for people to look at.
// The device records name a field "slots", which the tests' precompiled Qt headers define.
#undef slots
#include "fax/app/device_access.h"
#include "fax/app/log_connection.h"
#include "fax/app/telesend_texts.h"
#include "fax/engine/fax_device.h"
#include "fax/telesend/fax_dialogs.h"
#include "fax/telesend/log_command_set.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/base/registry.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/tray.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

namespace orvia::telesend::test {
namespace {

using faxapp::kFaxLogKey;
using orvia::db::test::sqliteTool;

constexpr int kRows = 10000;

QTreeView* listWidget(CMainFrame& frame) {
    return static_cast<QTreeView*>(frame.View().GetListCtrl().GetWidget());
}

// The texts of one column of the list, row after row.
std::vector<std::string> columnTexts(CMainFrame& frame, int column) {
    CListCtrl& list = frame.View().GetListCtrl();
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
        texts.emplace_back(list.GetItemText(i, column));
    return texts;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void clickHeader(CMainFrame& frame, int column) {
    // What the header reports for a click on the section.
    Q_EMIT listWidget(frame)->header()->sectionClicked(column);
    QApplication::processEvents();
}

class TelesendFrameTest : public ::testing::Test, public TelesendFixture {};

TEST_F(TelesendFrameTest, TenThousandRowsSortByAClickedColumnAndKeepTheirColumns) {
    MakeSentLog(kRows);
    WriteSetting(kFaxLogKey, 104, 8001); // LOG_TREESELITEM: the Sent Log was shown last
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->View().GetListCtrl().GetItemCount(), kRows);
    EXPECT_EQ(f->Tree().CurrentFolder(), 8001);
    EXPECT_EQ(f->View().Fills(), 1);
    const std::string file = LogFile().string();

    // Each click flips the direction; the rows are in the database tool's order.
    struct Case {
        int column;
        const char* orderBy;
    };
    const Case cases[] = {
        {0, "Name DESC"}, {0, "Name ASC"}, {2, "[Recipient Telephone Number] DESC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orderBy);
        clickHeader(*f, c.column);
        const std::vector<std::string> expected =
            lines(sqliteTool(file, std::string("SELECT ") +
                                       (c.column == 0 ? "Name" : "[Recipient Telephone Number]") +
                                       " FROM SENDLOG ORDER BY " + c.orderBy + ", AutoNo"));
        ASSERT_EQ(expected.size(), std::size_t(kRows));
        EXPECT_EQ(columnTexts(*f, c.column), expected);
    }
    // The model the row pictures come from follows the list.
    const auto& rows = f->View().Model().Rows();
    EXPECT_EQ(rows.front().cells[0], std::string(f->View().GetListCtrl().GetItemText(0, 0)));
    EXPECT_EQ(rows.back().cells[0], std::string(f->View().GetListCtrl().GetItemText(kRows - 1, 0)));

    f->View().GetListCtrl().SetColumnWidth(3, 222);
    f->StatusBar().GetPaneText(2);
    f->UpdateStatusPanes();
    EXPECT_EQ(std::string(f->StatusBar().GetPaneText(2)), "10000");
    EXPECT_EQ(std::string(f->StatusBar().GetPaneText(3)), std::to_string((kRows + 6) / 7));

    QImage picture = f->GetWidget()->grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(ORVIA_TELESEND_PNG));
    Stop();

    // The last folder, its sort (descending: LOG_SORT 1) and the widths are stored...
    const std::string stored =
        base::registryExport("HKEY_CURRENT_USER\\Software\\Arventa\\Orvia\\PCFAX\\FAXLOG");
    for (const char* value :
         {"\"LOG_TREESELITEM\"=dword:00001f41", "\"LOG_SORT\"=dword:00000001",
          "\"LOG_SORTFILED\"=dword:00000002", "\"LOG_SND_COL04\"=dword:000000de"})
        EXPECT_NE(stored.find(value), std::string::npos) << value << "\n" << stored;

    // ... and the next start shows them.
    f = Start();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->View().GetListCtrl().GetColumnWidth(3), 222);
    EXPECT_EQ(columnTexts(*f, 2),
              lines(sqliteTool(file, "SELECT [Recipient Telephone Number] FROM SENDLOG ORDER BY "
                                     "[Recipient Telephone Number] DESC, AutoNo")));
}

TEST_F(TelesendFrameTest, UnreadReceptionsShowOnTheLabelAndTheTrayIcon) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    HWND hwnd = f->m_hWnd;
    auto tray = [&] {
        for (const mfc::TrayIcon& icon : mfc::trayIcons())
            if (icon.hwnd == hwnd && icon.id == 7)
                return icon;
        return mfc::TrayIcon{};
    };
    ASSERT_EQ(tray().callbackMessage, 0x4D0u);
    const HICON normal = tray().icon;
    EXPECT_EQ(tray().tip, "Orvia PC FAX - Communication Log");
    // The worker's notice: operation 11, 1 for a new fax, 0 for one viewed or deleted.
    struct Step {
        int notice;
        long count;
        const char* label;
        bool bold;
        bool newIcon;
    };
    const Step steps[] = {
        {1, 1, "Received Log (1)", true, true}, {1, 2, "Received Log (2)", true, true},
        {0, 1, "Received Log (1)", true, true}, {0, 0, "Received Log", false, false},
        {0, 0, "Received Log", false, false}, // never below 0
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        ::SendMessage(hwnd, orvia::faxengine::WM_PCFAX_TRANSFER_REQUEST,
                      orvia::faxengine::MakeTransferRequest(11, s.notice), 0);
        EXPECT_EQ(f->View().GetUnreadCount(), s.count);
        EXPECT_EQ(f->Tree().ItemLabel(8002), s.label);
        EXPECT_EQ(f->Tree().ItemBold(8002), s.bold);
        EXPECT_EQ(tray().icon != normal, s.newIcon);
    }
    Stop();
    for (const mfc::TrayIcon& icon : mfc::trayIcons())
        EXPECT_NE(icon.hwnd, hwnd); // the icon went with the window
}

// The frame lets through only its own keys; the keys typed in a dialog of the program are the
// dialog's, whatever the frame would swallow.
TEST_F(TelesendFrameTest, KeysTypedInTheProgramsDialogsReachThem) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    CSubjectDlg dialog(f);
    dialog.m_subject = "";
    QTimer::singleShot(0, [&] {
        QWidget* edit = dialog.GetDlgItem(CSubjectDlg::kEdit)->GetWidget();
        edit->setFocus();
        for (auto [key, text] : {std::pair{Qt::Key_A, "a"},
                                 {Qt::Key_1, "1"},
                                 {Qt::Key_S, "s"},
                                 {Qt::Key_Space, " "},
                                 {Qt::Key_Z, "z"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &release);
        }
        dialog.SendMessage(WM_COMMAND, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_subject, "a1s z");
}

TEST_F(TelesendFrameTest, MinimisingHidesInTheTrayAndADoubleClickBringsItBack) {
    CMainFrame* f = Start();
    ASSERT_NE(f, nullptr);
    ::SendMessage(f->m_hWnd, WM_SYSCOMMAND, 0xF020, 0);
    EXPECT_TRUE(f->HiddenInTray());
    EXPECT_FALSE(f->IsWindowVisible());
    ASSERT_TRUE(mfc::clickTrayIcon(f->m_hWnd, 7, 0x203));
    EXPECT_TRUE(WaitUntil([&] { return f->IsWindowVisible() != FALSE; }));
    EXPECT_FALSE(f->HiddenInTray());
}

// Saving the log as CSV asks first, for the whole folder or for the chosen rows.
TEST_F(TelesendFrameTest, TheCsvExportAsksWhetherToSaveTheWholeLogOrTheSelectedRows) {
    MakeSentLog(2);
    ASSERT_NE(Start(), nullptr);
    frame->ExecuteCommand(7000); // the Sent Log
    ASSERT_TRUE(WaitUntil([&] { return frame->View().GetListCtrl().GetItemCount() == 2; }));
    for (int row = 0; row < 2; ++row)
        frame->View().GetListCtrl().SetItemState(row, 0, LVIS_SELECTED);
    boxes.clear();
    boxAnswer = IDCANCEL;
    frame->ExecuteCommand(7003);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string question = "\nSave all of the log.\nIs it OK?";
    EXPECT_GT(boxes[0].size(), question.size()) << boxes[0]; // the folder's name comes first
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - question.size()), question) << boxes[0];
    EXPECT_EQ(CTelesendApp::LoadText(8035), "Save the selected log.\nIs it OK?");
    Stop();
}

// A device chosen while the program runs is the one it talks to from then on: reading the dial
// lists and the close check's status ask the device the settings name now.
TEST_F(TelesendFrameTest, TheDeviceChosenWhileTheProgramRunsIsTheOneItAsks) {
    WriteTextSetting(faxapp::kPcfaxKey, 70, "First Fax");
    std::mutex lock;
    std::vector<std::string> opened;
    static faxengine::DevmanApi recording;
    recording = NoDeviceApi();
    recording.open = [&](const char* name) -> HANDLE {
        std::lock_guard g(lock);
        opened.emplace_back(name ? name : "(none)");
        return nullptr;
    };
    devman = &recording;
    ASSERT_NE(Start(), nullptr);
    // What the send dialog's device button writes when the user picks another device.
    ASSERT_EQ(app->WriteSetting(faxapp::kPcfaxKey, 70, 0, "Second Fax"), 0);
    {
        std::lock_guard g(lock);
        opened.clear();
    }
    frame->View().Commands()->DeviceAccess().ReadDeviceDialLists();
    Stop();
    std::lock_guard g(lock);
    ASSERT_FALSE(opened.empty());
    for (const std::string& name : opened)
        EXPECT_EQ(name, "Second Fax");
    devman = nullptr;
}

TEST_F(TelesendFrameTest, ALogDatabaseThatWentIsMadeAgainAndADamagedOneIsReported) {
    MakeSentLog(3);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(frame->View().Connection().SentCount(), 3);
    Stop();
    for (const char* tail : {"", "-wal", "-shm"})
        std::filesystem::remove(LogFile().string() + tail);
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(frame->View().Connection().SentCount(), 0);
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "name LIKE '%LOG' ORDER BY name"),
              "RECEIVELOG\nSENDLOG\nS_RECEIVELOG\nS_SENDLOG\nS_UNSENDLOG\nUNSENDLOG\n");
    Stop();

    // Not a database at all: the error reaches the user before the window goes.
    for (const char* tail : {"", "-wal", "-shm"})
        std::filesystem::remove(LogFile().string() + tail);
    {
        std::ofstream damaged(LogFile(), std::ios::binary);
        damaged << std::string(8192, '\x5A');
    }
    boxes.clear();
    EXPECT_EQ(Start(), nullptr);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().find("%s"), std::string::npos) << boxes.front();
}

} // namespace
} // namespace orvia::telesend::test
