// The log window's context menus, about box, focus repaint and reception sound, offscreen: a
// right click on the list or the folder tree opens that folder's menu with the commands that
// apply greyed as they should, and a chosen command reaches the log; the about box shows the
// version line; a fax arriving plays the language module's sound, which the wave reader of
// Python's standard library reads.
#include "fax/app/log_connection.h"
#include "fax/telesend/log_tree_view.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/control.h"
#include "platform/mfc/resources.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"
#include "platform/window/sound.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvia::telesend::test {
namespace {

using orvia::db::test::sqliteTool;

// Shows no menus: tells the owner the menu opens, records its items (a trailing "-" for a
// greyed one), highlights one (the status text then is kept) and chooses one.
class ChoosingMenus : public orvia::window::MenuToolkit {
public:
    void menuBarChanged(HWND) override {}
    UINT trackPopup(HMENU menu, UINT, int, int, HWND owner) override {
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        items.clear();
        orvia::window::MenuItemInfo item;
        for (int i = 0; orvia::window::menuItem(menu, i, item); ++i) {
            if (item.flags & MF_SEPARATOR)
                continue;
            items[item.id] = (GetMenuState(menu, item.id, MF_BYCOMMAND) & MF_GRAYED) ? "-" : "+";
        }
        if (highlight && statusText) {
            SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(WORD(highlight), MF_HILITE),
                        reinterpret_cast<LPARAM>(menu));
            SendMessage(owner, WM_ENTERIDLE, MSGF_MENU, 0);
            statusWhileOpen = statusText();
        }
        SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        ++opened;
        return choice;
    }
    std::map<UINT, std::string> items; // id -> "+" enabled, "-" greyed
    UINT choice{0};
    int opened{0};
    UINT highlight{0};
    std::function<std::string()> statusText;
    std::string statusWhileOpen;
};

class TelesendMenusTest : public ::testing::Test, public TelesendFixture {
protected:
    void SetUp() override { orvia::window::setMenuToolkit(&menus); }
    void TearDown() override {
        Stop();
        orvia::mfc::installMenus();
    }
    // A right click on a Qt item view at `at` (its viewport's coordinates).
    static void rightClick(QAbstractItemView* view, QPoint at) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        QApplication::processEvents();
    }
    QTreeView* list() { return static_cast<QTreeView*>(frame->View().GetListCtrl().GetWidget()); }
    QTreeWidget* tree() {
        return static_cast<QTreeWidget*>(frame->Tree().GetTreeCtrl().GetWidget());
    }
    QPoint rowPoint(int row) { return list()->visualRect(list()->model()->index(row, 0)).center(); }
    QPoint folderPoint(const std::string& label) {
        const auto found =
            tree()->findItems(QString::fromStdString(label), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QPoint(-1, -1) : tree()->visualItemRect(found[0]).center();
    }
    // Once a dialog with `caption` shows: the text of its item `textId`, then `button` pressed.
    void answerWhenShown(const char* caption, int textId, int button, std::string& text) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [=, &text] {
            HWND box = FindWindow(nullptr, caption);
            if (!box)
                return;
            char shown[256] = "";
            ::GetWindowText(::GetDlgItem(box, textId), shown, sizeof shown);
            text = shown;
            ::SendMessage(box, WM_COMMAND, MAKEWPARAM(WORD(button), BN_CLICKED),
                          LPARAM(::GetDlgItem(box, button)));
            poll->deleteLater();
            poll->stop();
        });
        poll->start(10);
    }
    ChoosingMenus menus;
};

TEST_F(TelesendMenusTest, TheListsMenuGreysWhatNeedsARowAndItsChoiceReachesTheLog) {
    MakeSentLog(3);
    WriteSetting(faxapp::kFaxLogKey, 104, 8001); // the Sent Log was shown last
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(frame->Tree().CurrentFolder(), 8001);
    // Nothing selected: the row commands are greyed; OCR without a program too. The highlighted
    // item's prompt shows in the status bar while the menu is open, the idle prompt after.
    menus.highlight = 7006;
    menus.statusText = [this] { return std::string(LPCSTR(frame->StatusBar().GetPaneText(0))); };
    rightClick(list(), QPoint(5, list()->viewport()->height() - 5));
    ASSERT_EQ(menus.opened, 1);
    EXPECT_EQ(menus.statusWhileOpen, "Delete the log entry.");
    EXPECT_EQ(menus.statusText(), "For Help, press F1");
    menus.highlight = 0;
    // An item of the frame's own menus: telesend's string of the command.
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(7004, MF_HILITE),
                       reinterpret_cast<LPARAM>(::GetMenu(frame->m_hWnd)));
    frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_EQ(menus.statusText(), "Print the log.");
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(menus.statusText(), "For Help, press F1");
    EXPECT_EQ(menus.items,
              (std::map<UINT, std::string>{
                  {7016, "-"}, {7011, "-"}, {7014, "-"}, {7006, "-"}, {7004, "+"}, {7003, "+"}}));

    // A row: the click on it selects it, Delete from its menu asks and deletes it.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowPoint(1));
    ASSERT_EQ(frame->View().GetFirstSelected(), 1);
    const long key = frame->View().Model().Rows()[1].key;
    menus.choice = 7006;
    boxAnswer = IDOK;
    boxes.clear();
    rightClick(list(), rowPoint(1));
    EXPECT_EQ(menus.items[7016], "+");
    EXPECT_EQ(menus.items[7006], "+");
    ASSERT_TRUE(WaitUntil([&] { return frame->View().GetListCtrl().GetItemCount() == 2; }));
    EXPECT_EQ(boxes.size(), 1u); // the question before the delete
    EXPECT_EQ(
        sqliteTool(LogFile(), "SELECT count(*) FROM SENDLOG WHERE AutoNo = " + std::to_string(key)),
        "0\n");
    EXPECT_EQ(sqliteTool(LogFile(), "SELECT count(*) FROM SENDLOG"), "2\n");
}

TEST_F(TelesendMenusTest, TheTreesMenuSelectsTheClickedFolderAndOffersWhatItHas) {
    MakeSentLog(2);
    WriteSetting(faxapp::kFaxLogKey, 104, 8001);
    ASSERT_NE(Start(), nullptr);
    // The root, selected by the click, offers only the folders with rows; choosing one shows it.
    // The highlighted item's prompt shows while the menu is open.
    menus.choice = 7000;
    menus.highlight = 7000;
    menus.statusText = [this] { return std::string(LPCSTR(frame->StatusBar().GetPaneText(0))); };
    rightClick(tree(), folderPoint("Communication Log"));
    EXPECT_EQ(menus.statusWhileOpen, "Display the Sent Log.");
    menus.highlight = 0;
    EXPECT_EQ(menus.items, (std::map<UINT, std::string>{{7000, "+"}, {7001, "-"}, {7002, "-"}}));
    ASSERT_TRUE(WaitUntil([&] { return frame->Tree().CurrentFolder() == 8001; }));
    EXPECT_EQ(frame->View().GetListCtrl().GetItemCount(), 2);

    // An empty folder: selected by the click, its list commands greyed.
    menus.choice = 0;
    rightClick(tree(), folderPoint("Outbox"));
    EXPECT_EQ(frame->Tree().CurrentFolder(), 8003);
    EXPECT_EQ(menus.items,
              (std::map<UINT, std::string>{{7005, "-"}, {7004, "-"}, {7003, "-"}, {7007, "-"}}));
    // The Sent Log has rows: all four are offered.
    rightClick(tree(), folderPoint("Sent Log"));
    EXPECT_EQ(frame->Tree().CurrentFolder(), 8001);
    EXPECT_EQ(menus.items,
              (std::map<UINT, std::string>{{7005, "+"}, {7004, "+"}, {7003, "+"}, {7007, "+"}}));
    EXPECT_EQ(menus.opened, 3);
}

TEST_F(TelesendMenusTest, TheAboutBoxShowsTheVersionAndFocusChangesRepaintTheRows) {
    MakeSentLog(2);
    WriteSetting(faxapp::kFaxLogKey, 104, 8001);
    ASSERT_NE(Start(), nullptr);
    std::string version;
    answerWhenShown("About Telesend", 102, IDOK, version);
    ::SendMessage(frame->m_hWnd, WM_COMMAND, 57664, 0);
    EXPECT_EQ(version.rfind("Orvia PC FAX Version ", 0), 0u) << version;
    EXPECT_EQ(app->Messages().GetMessageBoxCount(), 0); // counted while open only

    // The list taking and losing the focus repaints its rows each time.
    CListCtrlEx& rows = frame->View().GetListCtrl();
    rows.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const int before = rows.FocusRepaints();
    rows.SetFocus();
    frame->Tree().GetTreeCtrl().SetFocus();
    EXPECT_EQ(rows.FocusRepaints(), before + 2);
}

TEST_F(TelesendMenusTest, AReceivedFaxPlaysTheModulesSoundWhichIsAWaveFile) {
    std::vector<std::vector<BYTE>> played;
    orvia::window::setSoundHandler([&](std::span<const BYTE> wave, bool wait) {
        EXPECT_TRUE(wait); // the worker waits for it
        played.emplace_back(wave.begin(), wave.end());
        return TRUE;
    });
    ASSERT_NE(Start(), nullptr);
    ::SendMessage(frame->m_hWnd, orvia::faxengine::WM_PCFAX_TRANSFER_REQUEST,
                  orvia::faxengine::MakeTransferRequest(11, 1), 0);
    ::SendMessage(frame->m_hWnd, orvia::faxengine::WM_PCFAX_TRANSFER_REQUEST,
                  orvia::faxengine::MakeTransferRequest(11, 0), 0); // viewed: no sound
    orvia::window::setSoundHandler(nullptr);
    ASSERT_EQ(played.size(), 1u);
    orvia::window::WaveFormat format;
    std::size_t size = 0;
    ASSERT_TRUE(orvia::window::readWaveImage(played[0].data(), played[0].size(), &format, &size));
    EXPECT_EQ(frame->View().GetUnreadCount(), 0);

    // The module's sound as a file, read by Python's wave module.
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResource(module, "RCV", "WAVE");
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const auto file = orvia::testing::makeTempDirectory("rcv") / "RCV.wav";
    std::ofstream(file, std::ios::binary).write(bytes, SizeofResource(module, found));
    const auto read = orvia::testing::runProgram(
        {"python3", "-c",
         "import sys, wave\nw = wave.open(sys.argv[1])\nprint(w.getnchannels(), "
         "w.getsampwidth(), w.getframerate(), w.getnframes())",
         file.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "1 1 8000 " + std::to_string(format.samples.size()) + "\n");
    EXPECT_EQ(format.samplesPerSecond, 8000u);
    EXPECT_EQ(size, std::size_t(SizeofResource(module, found)));
}

} // namespace
} // namespace orvia::telesend::test
