// Mouse events of a window's widget reach its window procedure as the window's mouse messages:
// the right message, key flags and client point (signed, below a menu bar), the context menu
// after a right button release, the wheel in screen coordinates, and the capture's redirection.
#include "mfc_test_support.h"
#include "platform/testing/recording_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using orvia::testing::RecordingWindow;

// Sends synthetic Qt mouse and wheel events to a window's widget and compares the window messages
// that come out with the expected message, key flags and point. sendMouse takes a point in the
// widget's own coordinates and derives the global one from it. sendEvent delivers before it
// returns, so the tests check straight away without pumping. Most checks read a recording window
// that was first limited to the messages of interest, and cleared where leftovers from the setup
// would spoil a count. The last test goes one step further, to the handlers of an MFC message map.
void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::mfc::ensureMfc(); }
};

TEST_F(MouseTest, EventsBecomeMessagesWithFlagsAndClientPoint) {
    struct Case {
        const char* name;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons; // after the event, as Qt reports them
        Qt::KeyboardModifiers mods;
        UINT msg;
        WPARAM flags;
    };
    // On a press the button appears in both fields; on a release Qt has already taken it out of
    // the held buttons, which is why "left up" expects flags of 0. The moves name no button and
    // get their flags from the held ones alone.
    const Case cases[] = {
        {"left down",
         QEvent::MouseButtonPress,
         Qt::LeftButton,
         Qt::LeftButton,
         {},
         WM_LBUTTONDOWN,
         MK_LBUTTON},
        {"left down with shift", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT},
        {"left up", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {}, WM_LBUTTONUP, 0},
        {"left double",
         QEvent::MouseButtonDblClick,
         Qt::LeftButton,
         Qt::LeftButton,
         {},
         WM_LBUTTONDBLCLK,
         MK_LBUTTON},
        {"right down with control", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
         Qt::ControlModifier, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL},
        {"move with both buttons",
         QEvent::MouseMove,
         Qt::NoButton,
         Qt::LeftButton | Qt::RightButton,
         {},
         WM_MOUSEMOVE,
         MK_LBUTTON | MK_RBUTTON},
        {"move without buttons",
         QEvent::MouseMove,
         Qt::NoButton,
         Qt::NoButton,
         {},
         WM_MOUSEMOVE,
         0},
    };
    RecordingWindow window("mouse", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    // WM_RBUTTONUP and WM_CONTEXTMENU are recorded although no case expects them, so the count of
    // one below also catches a stray one.
    window.recordOnly({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                       WM_RBUTTONUP, WM_CONTEXTMENU});
    QWidget* w = orvia::mfc::hostWidget(window);
    ASSERT_TRUE(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.clear();
        sendMouse(w, c.type, QPoint(30, 300), c.button, c.buttons, c.mods);
        ASSERT_EQ(window.messages().size(), 1u);
        const auto& m = window.messages()[0];
        EXPECT_EQ(m.msg, c.msg);
        EXPECT_EQ(m.wParam, c.flags);
        // The point is packed as x in the low word and y in the high word: 300 * 65536 + 30 =
        // 19660830. A y above 255 shows that more than one byte of it survives.
        EXPECT_EQ(m.lParam, MAKELPARAM(30, 300));
    }
}

TEST_F(MouseTest, RightReleaseOffersTheContextMenuAtTheScreenPointUnlessAnswered) {
    RecordingWindow window("context", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    window.recordOnly({WM_RBUTTONUP, WM_CONTEXTMENU});
    QWidget* w = orvia::mfc::hostWidget(window);
    ASSERT_TRUE(w);
    window.clear();
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(7, 9), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(window.messages().size(), 2u);
    EXPECT_EQ(window.messages()[0].msg, WM_RBUTTONUP);
    const auto& menu = window.messages()[1];
    EXPECT_EQ(menu.msg, WM_CONTEXTMENU);
    EXPECT_EQ(menu.wParam, reinterpret_cast<WPARAM>(window.hwnd()));
    // The release carries the client point (7, 9) but WM_CONTEXTMENU carries a screen point, so
    // the expected value is converted first.
    POINT screen{7, 9};
    ClientToScreen(window, &screen);
    EXPECT_EQ(menu.lParam, pointToLParam(screen.x, screen.y));

    // A window that takes the release itself gets no context menu.
    window.clear();
    // Setting handled keeps the release from default handling, the step that turns it into
    // WM_CONTEXTMENU.
    window.answer(WM_RBUTTONUP, [](const auto&, bool& handled) {
        handled = true;
        return LRESULT(0);
    });
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(7, 9), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(window.messages(WM_CONTEXTMENU).empty());
}

TEST_F(MouseTest, ChildPointsAreItsOwnAndItsUnansweredContextMenuGoesToTheParent) {
    RecordingWindow parent("parent", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    RecordingWindow child(
        "child", {.style = WS_CHILD | WS_VISIBLE, .parent = parent, .rect = {50, 60, 150, 160}});
    parent.recordOnly({WM_LBUTTONDOWN, WM_CONTEXTMENU});
    child.recordOnly({WM_LBUTTONDOWN, WM_CONTEXTMENU});
    QWidget* cw = orvia::mfc::hostWidget(child);
    ASSERT_TRUE(cw);
    sendMouse(cw, QEvent::MouseButtonPress, QPoint(5, 6), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(child.messages(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(child.messages(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(5, 6));
    // Only the context menu travels up to the parent; a button press stays with the child.
    EXPECT_TRUE(parent.messages(WM_LBUTTONDOWN).empty());

    sendMouse(cw, QEvent::MouseButtonRelease, QPoint(5, 6), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(parent.messages(WM_CONTEXTMENU).size(), 1u);
    // wParam still names the child, so the parent can tell which window was clicked.
    EXPECT_EQ(parent.messages(WM_CONTEXTMENU)[0].wParam, reinterpret_cast<WPARAM>(child.hwnd()));
}

TEST_F(MouseTest, TheCaptureGetsTheMessagesInItsOwnSignedCoordinates) {
    RecordingWindow parent("parent", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    RecordingWindow child(
        "child", {.style = WS_CHILD | WS_VISIBLE, .parent = parent, .rect = {50, 60, 150, 160}});
    parent.recordOnly({WM_MOUSEMOVE, WM_CAPTURECHANGED});
    child.recordOnly({WM_MOUSEMOVE, WM_CAPTURECHANGED});
    QWidget* pw = orvia::mfc::hostWidget(parent);
    ASSERT_TRUE(pw && orvia::mfc::hostWidget(child));

    // SetCapture returns the previous holder, and null here shows that no earlier capture is left
    // over.
    EXPECT_EQ(SetCapture(child), nullptr);
    EXPECT_EQ(GetCapture(), child.hwnd());
    // The event goes to the parent's widget, yet the child has to receive it. The child starts at
    // (50, 60) in the parent, so (10, 20) becomes (10 - 50, 20 - 60) = (-40, -40).
    sendMouse(pw, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(parent.messages(WM_MOUSEMOVE).empty());
    ASSERT_EQ(child.messages(WM_MOUSEMOVE).size(), 1u);
    LPARAM lp = child.messages(WM_MOUSEMOVE)[0].lParam;
    // GET_X_LPARAM keeps the sign; LOWORD would read the same bits as 65496.
    EXPECT_EQ(GET_X_LPARAM(lp), -40); // left of and above the child
    EXPECT_EQ(GET_Y_LPARAM(lp), -40);

    EXPECT_TRUE(ReleaseCapture());
    // The window that loses the capture is told so by WM_CAPTURECHANGED, even when it gave the
    // capture up by ReleaseCapture.
    EXPECT_EQ(child.messages(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    // The same move as before now reaches the parent, as nothing redirects it any more.
    sendMouse(pw, QEvent::MouseMove, QPoint(10, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(parent.messages(WM_MOUSEMOVE).size(), 1u);
}

TEST_F(MouseTest, WheelTravelsInScreenCoordinatesWithItsDelta) {
    RecordingWindow window("wheel", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    window.recordOnly({WM_MOUSEWHEEL});
    QWidget* w = orvia::mfc::hostWidget(window);
    ASSERT_TRUE(w);
    // The empty QPoint is the pixel delta; the turn is in the angle delta after it. Qt counts 120
    // per notch, the same as WHEEL_DELTA, so one notch towards the user passes through unscaled as
    // -120.
    QWheelEvent e(QPointF(12, 34), QPointF(w->mapToGlobal(QPoint(12, 34))), QPoint(),
                  QPoint(0, -WHEEL_DELTA), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase,
                  false);
    window.clear();
    QCoreApplication::sendEvent(w, &e);
    ASSERT_EQ(window.messages().size(), 1u);
    const auto& m = window.messages()[0];
    // The high word of wParam is the signed delta and the low word holds the key flags.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(m.wParam), MK_SHIFT);
    POINT screen{12, 34};
    ClientToScreen(window, &screen);
    EXPECT_EQ(m.lParam, pointToLParam(screen.x, screen.y));
}

TEST_F(MouseTest, ClientPointsStartBelowTheMenuBar) {
    RecordingWindow window("bar", {.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE});
    window.recordOnly({WM_LBUTTONDOWN});
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 100, "&File");
    ASSERT_TRUE(SetMenu(window, bar));
    QWidget* w = orvia::mfc::widgetOf(window);
    ASSERT_TRUE(w);
    int top = GetSystemMetrics(SM_CYMENU);
    window.clear();
    // The widget's y includes the bar, so top + 40 in the widget has to arrive as 40 in the client
    // area.
    sendMouse(w, QEvent::MouseButtonPress, QPoint(30, top + 40), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.messages()[0].lParam, MAKELPARAM(30, 40));
}

// Handlers of a message map get the cracked arguments.
class CClickWnd : public CFrameWnd {
public:
    UINT flags{};
    // (-1, -1) is a point the test never sends, so a handler that did not run shows up in the
    // comparison.
    CPoint down{-1, -1};
    CWnd* menuWnd{};
    CPoint menuAt{-1, -1};

protected:
    afx_msg void OnLButtonDown(UINT f, CPoint p) {
        flags = f;
        down = p;
    }
    afx_msg void OnContextMenu(CWnd* w, CPoint p) {
        menuWnd = w;
        menuAt = p;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickWnd, CFrameWnd)
ON_WM_LBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

TEST_F(MouseTest, MessageMapHandlersGetFlagsAndPoints) {
    auto* frame = new CClickWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Clicks"));
    frame->MoveWindow(0, 0, 200, 120);
    QWidget* w = frame->GetWidget();
    ASSERT_TRUE(w);
    // The frame's own client offset is read from its widget, so the expected points hold whatever
    // lies above the client area.
    int top = w->property(orvia::mfc::kClientTopProperty).toInt();
    sendMouse(w, QEvent::MouseButtonPress, QPoint(15, top + 25), Qt::LeftButton, Qt::LeftButton,
              Qt::ControlModifier);
    EXPECT_EQ(frame->flags, UINT(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(frame->down, CPoint(15, 25));

    sendMouse(w, QEvent::MouseButtonRelease, QPoint(15, top + 25), Qt::RightButton, Qt::NoButton);
    // The message carries a window handle, and the handler must get the existing CWnd object for
    // it, here the frame itself.
    EXPECT_EQ(frame->menuWnd, frame);
    POINT screen{15, 25};
    ClientToScreen(frame->GetSafeHwnd(), &screen);
    // OnContextMenu receives screen coordinates, while OnLButtonDown above got client ones.
    EXPECT_EQ(frame->menuAt, CPoint(screen));
    // This comes last because the frame deletes itself with its window, and its fields cannot be
    // read afterwards.
    frame->DestroyWindow();
}

} // namespace
