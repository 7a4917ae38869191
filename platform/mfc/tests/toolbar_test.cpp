// The toolbar: a click on an enabled button sends its command to the parent frame, a disabled
// button or a separator sends nothing, the buttons lie in a row or a column, and a child
// control's notification reaches the frame through the bar.
#include "mfc_test_support.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace {

class CommandFrame : public CFrameWnd {
public:
    std::vector<std::pair<UINT, UINT>> seen; // command, notification
protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        seen.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

TEST(ToolBarTest, ClicksLayoutAndChildNotifications) {
    orvia::mfc::ensureMfc();
    auto* frame = new CommandFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Toolbar test"));
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, 7));
    const UINT ids[] = {100, 0, 101, 102};
    ASSERT_TRUE(bar.SetButtons(ids, 4));
    bar.SetSizes(SIZE{30, 26}, SIZE{16, 16});
    const CSize row = bar.CalcLayout();
    bar.MoveWindow(0, 0, int(row.cx), int(row.cy));
    bar.EnableButton(102, false);
    bar.CheckButton(101, true);
    EXPECT_TRUE(bar.IsButtonChecked(101));
    EXPECT_FALSE(bar.IsButtonEnabled(102));

    struct Case {
        const char* what;
        int index;
        std::vector<std::pair<UINT, UINT>> seen;
    };
    const Case cases[] = {{"first", 0, {{100, 0}}},
                          {"separator", 1, {}},
                          {"third", 2, {{101, 0}}},
                          {"disabled", 3, {}}};
    for (const Case& c : cases) {
        frame->seen.clear();
        RECT r{};
        bar.GetItemRect(c.index, &r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar.SendMessage(WM_LBUTTONUP, 0, at);
        EXPECT_EQ(frame->seen, c.seen) << c.what;
    }
    // A press on one button released on another is no click.
    frame->seen.clear();
    RECT a{}, b{};
    bar.GetItemRect(0, &a);
    bar.GetItemRect(2, &b);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.left + 2, a.top + 2));
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.left + 2, b.top + 2));
    EXPECT_TRUE(frame->seen.empty());

    // Row and column.
    EXPECT_EQ(a.top, b.top);
    EXPECT_GT(b.left, a.right);
    bar.SetVertical(true);
    bar.GetItemRect(0, &a);
    bar.GetItemRect(2, &b);
    EXPECT_EQ(a.left, b.left);
    EXPECT_GT(b.top, a.bottom);
    EXPECT_GT(bar.CalcLayout().cy, bar.CalcLayout().cx);

    // A combo box on the bar: the user's choice reaches the frame.
    CComboBox box;
    ASSERT_TRUE(box.Create(CBS_DROPDOWNLIST | WS_VISIBLE, RECT{0, 0, 60, 100}, &bar, 55));
    box.AddString("a");
    box.AddString("b");
    frame->seen.clear();
    qobject_cast<QComboBox*>(box.GetWidget())->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_FALSE(frame->seen.empty());
    EXPECT_EQ(frame->seen.back(), std::make_pair(UINT(55), UINT(CBN_SELCHANGE)));
    box.DestroyWindow();
    bar.DestroyWindow();
    frame->DestroyWindow();
}

} // namespace

namespace {

// Commands of the prompt test, their "prompt\ntooltip" strings and the idle prompt.
constexpr UINT kOpenCommand = 0x7E10, kPrintCommand = 0x7E11, kBareCommand = 0x7E12,
               kOwnTipCommand = 0x7E13;
const StringResource kPromptStrings[] = {
    {kOpenCommand, "Opens a file\nOpen"},
    {kPrintCommand, "Prints the page"},
    {kOwnTipCommand, "Its own\nnot this"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
};

// A frame that gives one command's tooltip itself, as a text of its own.
class TipFrame : public CFrameWnd {
protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        if (info->hdr.code == TTN_NEEDTEXT && info->hdr.idFrom == kOwnTipCommand) {
            static char text[] = "From the frame";
            info->lpszText = text;
            *result = 0;
            return TRUE;
        }
        return CFrameWnd::OnNotify(wParam, lParam, result);
    }
};

} // namespace

// The pointer resting on a button: the frame's status line shows the command's prompt and the
// bar's tooltip is the string's part after its newline (or the frame's own answer); a separator,
// a command without a string and leaving the bar show the idle prompt or nothing.
TEST(ToolBarTest, PromptsAndTooltipsOfTheButtonUnderThePointer) {
    orvia::mfc::ensureMfc();
    AfxRegisterStringTable(kPromptStrings);
    auto* frame = new TipFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Prompt test"));
    frame->MoveWindow(0, 0, 400, 200);
    CStatusBar status;
    ASSERT_TRUE(status.Create(frame));
    const UINT pane = 0;
    status.SetIndicators(&pane, 1);
    status.MoveWindow(0, 150, 400, 22);
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT,
                             WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY));
    const UINT ids[] = {kOpenCommand, 0, kPrintCommand, kBareCommand, kOwnTipCommand};
    ASSERT_TRUE(bar.SetButtons(ids, int(std::size(ids))));
    const CSize row = bar.CalcLayout();
    bar.MoveWindow(0, 0, int(row.cx), int(row.cy));
    frame->ShowWindow(SW_SHOW);
    QWidget* barWidget = bar.GetWidget();
    ASSERT_NE(barWidget, nullptr);

    const struct {
        int index;
        const char *prompt, *tip;
    } cases[] = {
        {0, "Opens a file", "Open"},      {1, "Ready", ""},
        {2, "Prints the page", ""},       {3, "", ""},
        {4, "Its own", "From the frame"}, {0, "Opens a file", "Open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        RECT r{};
        bar.GetItemRect(c.index, &r);
        QTest::mouseMove(barWidget, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        QApplication::processEvents();
        EXPECT_EQ(status.GetPaneText(0), c.prompt);
        EXPECT_EQ(barWidget->toolTip().toStdString(), c.tip);
        if (c.index != 1)
            EXPECT_EQ(bar.GetToolTipText(c.index), c.tip);
    }
    EXPECT_EQ(frame->m_nIDTracking, kOpenCommand);
    // The pointer leaves the bar.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(barWidget, &leave);
    EXPECT_EQ(status.GetPaneText(0), "Ready");
    EXPECT_EQ(bar.GetHotButton(), -1);
    // A prompt given as a text.
    frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Searching..."));
    EXPECT_EQ(status.GetPaneText(0), "Searching...");
    bar.DestroyWindow();
    status.DestroyWindow();
    frame->DestroyWindow();
}
