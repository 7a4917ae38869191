// The toolbar: a click on an enabled button sends its command to the parent frame, a disabled
// button or a separator sends nothing, the buttons lie in a row or a column, and a child
// control's notification reaches the frame through the bar.
#include "mfc_test_support.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/toolbar.h"

#include <QApplication>
#include <QComboBox>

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
