// Menus on Qt: a window's menu bar over its client area, WM_INITMENUPOPUP before a pop-up
// opens (its changes show), WM_COMMAND from a chosen item, pop-up menus tracked with the
// keyboard, a frame's menu set through CWnd, and the highlighted item's prompt in a frame's
// status bar.
#include "mfc_test_support.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/recording_window.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

using orvia::testing::RecordingWindow;

// Builds menus, drives them through their Qt widgets with synthetic keys, hovering and triggered
// actions, and compares what the owner window received with the messages Win32 sends for menus.
// The first tests use a recording window or a plain frame. The prompt tests share a fixture whose
// frame, status bar and pop-up work together: highlighting an item sends WM_MENUSELECT to the
// frame, and the item's string ends up in the status bar's pane. A choice arrives as a posted
// command, so tests pump the event loop before checking for it. The last test calls the mapping
// from item to string id directly.
constexpr UINT ID_OPEN = 300, ID_SAVE = 301, ID_QUIT = 302;

// The caller owns the returned bar and destroys it. The pop-up belongs to the bar once appended
// with MF_POPUP, so DestroyMenu on the bar takes both. The separator counts as an item: Open is at
// position 0, Save at 1, the separator at 2 and Exit at 3.
HMENU fileBar() {
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, ID_OPEN, "&Open");
    AppendMenu(file, MF_STRING, ID_SAVE, "&Save\tCtrl+S");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, ID_QUIT, "E&xit");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    return bar;
}

// Compares the whole text, including the ampersand and anything after the tab, and does not
// descend into sub-menus. Returns null when nothing matches, so callers check the result or pass a
// text known to be there.
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};

TEST_F(MenuBarTest, AWindowOfTheProgramsClassGetsABarAboveItsClientArea) {
    RecordingWindow window("menus", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    // The edit sits at client (0, 0), so its widget's y shows where the client area starts inside
    // the top widget: the bar's height with a menu, 0 without one.
    HWND edit = CreateWindow(WC_EDIT, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(edit);
    HMENU bar = fileBar();
    ASSERT_TRUE(SetMenu(window, bar));

    QWidget* top = orvia::mfc::widgetOf(window);
    ASSERT_TRUE(top);
    auto* qbar = top->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    ASSERT_EQ(qbar->actions().size(), 1);
    EXPECT_EQ(qbar->actions()[0]->text(), "&File");
    int barHeight = GetSystemMetrics(SM_CYMENU);
    EXPECT_EQ(qbar->geometry(), QRect(0, 0, top->width(), barHeight));
    RECT client{};
    GetClientRect(window, &client);
    // The top widget holds the bar and the client area, while GetClientRect leaves the bar out, so
    // the two heights differ by exactly one bar.
    EXPECT_EQ(top->height(), client.bottom + barHeight);
    EXPECT_EQ(orvia::mfc::widgetOf(edit)->y(), barHeight) << "client (0,0) lies below the bar";

    // Opening "File": the owner hears WM_INITMENUPOPUP first, and what it changes shows.
    window.answer(WM_INITMENUPOPUP, [](const orvia::testing::RecordedMessage& m, bool&) {
        EnableMenuItem(reinterpret_cast<HMENU>(m.wParam), ID_SAVE, MF_BYCOMMAND | MF_GRAYED);
        CheckMenuItem(reinterpret_cast<HMENU>(m.wParam), ID_OPEN, MF_BYCOMMAND | MF_CHECKED);
        return LRESULT(0);
    });
    QMenu* file = qbar->actions()[0]->menu();
    ASSERT_TRUE(file);
    // popup() returns at once, unlike exec(), so the checks below run while the menu is open.
    file->popup(top->mapToGlobal(QPoint(0, barHeight)));
    auto popups = window.messages(WM_INITMENUPOPUP);
    ASSERT_EQ(popups.size(), 1u);
    // WM_INITMENUPOPUP carries the pop-up's handle in wParam and its position in the bar, here 0,
    // in the low word of lParam.
    EXPECT_EQ(reinterpret_cast<HMENU>(popups[0].wParam), GetSubMenu(bar, 0));
    EXPECT_EQ(LOWORD(popups[0].lParam), 0);
    EXPECT_EQ(window.messages(WM_INITMENU).size(), 1u);
    QAction* save = actionNamed(file, "&Save\tCtrl+S");
    QAction* open = actionNamed(file, "&Open");
    ASSERT_TRUE(save && open);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(open->isChecked());
    EXPECT_EQ(file->actions().size(), 4);
    EXPECT_TRUE(file->actions()[2]->isSeparator());

    // Choosing an item posts WM_COMMAND with the item's id, HIWORD 0 and lParam 0.
    actionNamed(file, "E&xit")->trigger();
    ASSERT_TRUE(window.waitFor(WM_COMMAND));
    auto commands = window.messages(WM_COMMAND);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(ID_QUIT, 0));
    EXPECT_EQ(commands[0].lParam, 0);
    file->hide();

    SetMenu(window, nullptr);
    EXPECT_FALSE(top->findChild<QMenuBar*>());
    EXPECT_EQ(orvia::mfc::widgetOf(edit)->y(), 0);
    // SetMenu(window, nullptr) only detached the menu. A menu that no window holds is not
    // destroyed along with one, so the test does it.
    DestroyMenu(bar);
}

TEST_F(MenuBarTest, TrackPopupMenuReturnsOrPostsTheChosenItem) {
    RecordingWindow window("popup", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    HMENU bar = fileBar();
    HMENU file = GetSubMenu(bar, 0);
    struct Case {
        const char* name;
        UINT flags;
        std::vector<int> keys;
        BOOL result;
        // The id expected in WM_COMMAND, or 0 when no command may arrive.
        UINT posted;
    };
    // The first Down highlights the first item, so two Downs reach Save. With TPM_RETURNCMD the
    // chosen id is the return value and nothing is posted; without it the call returns TRUE and
    // the id comes in WM_COMMAND.
    const Case cases[] = {
        {"second item returned",
         TPM_RETURNCMD,
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         BOOL(ID_SAVE),
         0},
        {"escape returns 0", TPM_RETURNCMD, {Qt::Key_Escape}, 0, 0},
        {"first item posted", 0, {Qt::Key_Down, Qt::Key_Return}, TRUE, ID_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.clear();
        // TrackPopupMenu blocks until the menu closes, so the keys have to be set up before the
        // call. They are pressed from inside it, once the pop-up is there.
        orvia::testing::ScopedModalAnswer keys(
            [&c](QWidget* popup) {
                for (int key : c.keys) {
                    QTest::keyClick(popup, Qt::Key(key));
                }
            },
            orvia::testing::ScopedModalAnswer::popup);
        EXPECT_EQ(TrackPopupMenu(file, c.flags, 20, 20, 0, window, nullptr), c.result);
        EXPECT_EQ(window.messages(WM_INITMENUPOPUP).size(), 1u);
        if (c.posted) {
            ASSERT_TRUE(window.waitFor(WM_COMMAND));
            EXPECT_EQ(LOWORD(window.messages(WM_COMMAND)[0].wParam), c.posted);
        } else {
            // The condition is never true, so this pumps for the full 20 ms and gives an unwanted
            // WM_COMMAND time to arrive before the check.
            orvia::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
            EXPECT_TRUE(window.messages(WM_COMMAND).empty());
        }
    }
    DestroyMenu(bar);
}

class CMenuFrame : public CFrameWnd {};

TEST_F(MenuBarTest, AFrameTakesItsMenuThroughCWnd) {
    // Created with new and not deleted here: an MFC frame window deletes itself when DestroyWindow
    // has finished with its window.
    auto* frame = new CMenuFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Menu frame"));
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    CMenu view;
    view.CreatePopupMenu();
    view.AppendMenu(MF_STRING, 400, "&Zoom");
    // Detach hands the pop-up to the bar. If view kept the handle, its destructor would destroy a
    // menu the bar still uses.
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(view.Detach()), "&View");
    ASSERT_TRUE(frame->SetMenu(&bar));
    EXPECT_EQ(frame->GetMenu()->m_hMenu, bar.m_hMenu);
    EXPECT_EQ(frame->GetMenu()->GetSubMenu(0)->GetMenuItemID(0), 400u);
    auto* qbar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    // Changing an attached menu shows in the bar after DrawMenuBar. The count is read through the
    // pointer found earlier, so the rebuild has to keep the same QMenuBar and replace only its
    // actions.
    bar.AppendMenu(MF_STRING, 401, "&Help");
    frame->DrawMenuBar();
    EXPECT_EQ(qbar->actions().size(), 2);
    bar.Detach(); // the frame's window owns it now
    frame->DestroyWindow();
}

// Prompts of the prompt tests: "prompt\ntooltip" strings and the idle prompt.
constexpr UINT kPromptOpen = 0x7E20, kPromptTip = 0x7E21, kPromptBare = 0x7E22;
// kPromptBare has no entry on purpose, for the case of an item without a string. The text of
// kPromptTip starts with the newline, which leaves its prompt part empty.
const StringResource kMenuPromptStrings[] = {
    {kPromptOpen, "Opens a document\nOpen"},
    {kPromptTip, "\nOnly a tooltip"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
};

// A frame recording the menu notices its default handling gets.
class PromptFrame : public CFrameWnd {
public:
    // The wParam and lParam of each WM_MENUSELECT in order of arrival. Tests clear it before a
    // step, so that back() belongs to that step.
    std::vector<std::pair<WPARAM, LPARAM>> selects;
    int commands{0};

protected:
    // Returning TRUE marks the command as handled, so the count is the only effect of choosing an
    // item.
    BOOL OnCommand(WPARAM, LPARAM) override {
        ++commands;
        return TRUE;
    }
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_MENUSELECT)
            selects.emplace_back(wParam, lParam);
        return CFrameWnd::DefWindowProc(msg, wParam, lParam);
    }
};

class MenuPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        AfxRegisterStringTable(kMenuPromptStrings);
        frame = new PromptFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Menu prompts"));
        frame->MoveWindow(0, 0, 400, 200);
        ASSERT_TRUE(status.Create(frame));
        // One indicator with id 0 gives a single pane, index 0, the one statusText() reads.
        const UINT pane = 0;
        status.SetIndicators(&pane, 1);
        status.MoveWindow(0, 150, 400, 22);
        frame->ShowWindow(SW_SHOW);
        // File: Open, a sub-menu, a separator, an item without a string, one with a tooltip only.
        HMENU recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, kPromptOpen, "&1 letter");
        // The prompt tests address these items by position: 0 Open, 1 Recent, 2 the separator, 3
        // Bare, 4 Tip.
        file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, kPromptOpen, "&Open");
        AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        AppendMenu(file, MF_STRING | MF_CHECKED, kPromptBare, "&Bare");
        AppendMenu(file, MF_STRING, kPromptTip, "&Tip");
    }
    void TearDown() override {
        // The status bar is the frame's child, so it is destroyed while its parent still exists.
        status.DestroyWindow();
        if (frame)
            frame->DestroyWindow();
    }
    std::string statusText() const { return std::string(LPCSTR(status.GetPaneText(0))); }

    PromptFrame* frame{};
    CStatusBar status;
    HMENU file{};
};

// Hovering the items of the frame's open menu bar shows each item's prompt; closing the menu
// shows the idle prompt again.
TEST_F(MenuPromptTest, TheMenuBarItemUnderThePointerShowsItsPrompt) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ASSERT_TRUE(SetMenu(frame->m_hWnd, bar));
    auto* qbar = frame->GetWidget()->findChild<QMenuBar*>();
    ASSERT_TRUE(qbar);
    QMenu* qfile = qbar->actions()[0]->menu();
    ASSERT_TRUE(qfile);
    frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    qfile->popup(frame->GetWidget()->mapToGlobal(QPoint(0, GetSystemMetrics(SM_CYMENU))));
    QApplication::processEvents();
    ASSERT_EQ(qfile->actions().size(), 5);
    ASSERT_FALSE(frame->selects.empty());
    // The low word of wParam is an id for a plain item but a position for one that opens a
    // sub-menu. "File" is at position 0 of the bar, and lParam names the menu that holds the item.
    EXPECT_EQ(frame->selects.back(),
              std::make_pair(MAKEWPARAM(0, MF_POPUP | MF_HILITE), reinterpret_cast<LPARAM>(bar)))
        << "opening the bar's menu highlights its bar item";

    // The row for position 1 expects the position in the low word, not an id, and position 2 is
    // left out because it is the separator. Empty prompts follow a row with text, so they also
    // show that the old prompt is cleared. The last row returns to Open to show that a prompt
    // comes back after empty ones.
    const struct {
        int position;
        WPARAM select;
        const char* prompt;
    } cases[] = {
        {0, MAKEWPARAM(kPromptOpen, MF_HILITE), "Opens a document"},
        {1, MAKEWPARAM(1, MF_POPUP | MF_HILITE), ""},
        {3, MAKEWPARAM(kPromptBare, MF_CHECKED | MF_HILITE), ""},
        {4, MAKEWPARAM(kPromptTip, MF_HILITE), ""},
        {0, MAKEWPARAM(kPromptOpen, MF_HILITE), "Opens a document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        frame->selects.clear();
        QAction* action = qfile->actions()[c.position];
        QTest::mouseMove(qfile, qfile->actionGeometry(action).center());
        QApplication::processEvents();
        ASSERT_FALSE(frame->selects.empty());
        EXPECT_EQ(frame->selects.back(), std::make_pair(c.select, reinterpret_cast<LPARAM>(file)));
        EXPECT_EQ(statusText(), c.prompt);
    }
    // Hovering "Recent" may have opened its sub-menu, so the loop hides whichever menu is active
    // until none is left.
    for (QMenu* open = qfile; open; open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        open->hide();
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return statusText() == "Ready"; }));
    // Flags of 0xFFFF with a null menu handle are how WM_MENUSELECT reports that the menu closed.
    EXPECT_EQ(frame->selects.back(), std::make_pair(MAKEWPARAM(0, 0xFFFF), LPARAM(0)));

    // The bar built again still posts one command for a choice.
    frame->DrawMenuBar();
    // The menu is fetched again because the rebuild may have replaced the QMenu that qfile pointed
    // to.
    qfile = qbar->actions()[0]->menu();
    qfile->popup(QPoint(0, 0));
    QApplication::processEvents();
    qfile->actions()[0]->trigger();
    qfile->hide();
    ASSERT_TRUE(orvia::testing::pumpUntil([&] { return frame->commands > 0; }));
    // Waiting 20 ms more after the first command lets a duplicate arrive. If the rebuild left an
    // action connected twice, the count would be 2.
    orvia::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(frame->commands, 1);
}

// A tracked pop-up menu: the highlighted item's prompt shows while it is open, the idle prompt
// once it closed; TPM_NONOTIFY tells the owner nothing.
TEST_F(MenuPromptTest, APopupMenusItemShowsItsPromptUntilTheMenuCloses) {
    std::string whileOpen;
    {
        orvia::testing::ScopedModalAnswer keys(
            [&](QWidget* popup) {
                QTest::keyClick(popup, Qt::Key_Down);
                // The prompt has to be read here, from inside the menu's loop. By the time
                // TrackPopupMenu returns, the idle prompt is back.
                whileOpen = statusText();
                QTest::keyClick(popup, Qt::Key_Escape);
            },
            orvia::testing::ScopedModalAnswer::popup);
        EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 20, 20, 0, frame->m_hWnd, nullptr), 0);
    }
    EXPECT_EQ(whileOpen, "Opens a document");
    EXPECT_EQ(statusText(), "Ready");
    ASSERT_FALSE(frame->selects.empty());
    EXPECT_EQ(frame->selects.back(), std::make_pair(MAKEWPARAM(0, 0xFFFF), LPARAM(0)));

    frame->selects.clear();
    orvia::testing::ScopedModalAnswer keys(
        [](QWidget* popup) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Escape);
        },
        orvia::testing::ScopedModalAnswer::popup);
    TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 20, 20, 0, frame->m_hWnd, nullptr);
    EXPECT_TRUE(frame->selects.empty());
}

TEST(MenuItemPromptTest, PicksTheStringOfTheItem) {
    // A result of 0 means no prompt. In the MF_POPUP row the 3 is a position, so it must not be
    // taken for a string id. System commands from 0xF000 map to consecutive strings in steps of
    // 16: (0xF060 - 0xF000) / 16 = 6. 0xF1F0 would give 31 but lies just past that range, so it
    // comes back unchanged.
    const struct {
        UINT item, flags, prompt;
    } cases[] = {
        {7006, MF_HILITE, 7006},      {0, MF_HILITE, 0},
        {3, MF_POPUP | MF_HILITE, 0}, {7006, MF_SEPARATOR, 0},
        {7006, MF_MENUBREAK, 0},      {0xF060, MF_HILITE, AFX_IDS_SCFIRST + 6}, // close
        {0xF1F0, MF_HILITE, 0xF1F0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orvia::mfc::menuItemPrompt(c.item, c.flags), c.prompt) << c.item;
}

} // namespace
