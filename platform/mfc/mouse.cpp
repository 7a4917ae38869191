// The mouse filter of a plain window's widget. Messages are sent, not posted, so that a click's
// effects (a selection, a context menu) are done when the event returns, as tests and nested
// loops expect.
#include "platform/mfc/mouse.h"

#include "platform/mfc/control.h"
#include "platform/mfc/cursor.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace orvia::mfc {

namespace {

// The button bits come from the buttons held once the event has happened, so a left press carries
// MK_LBUTTON while the matching release no longer does. A left drag with Shift held gives
// MK_LBUTTON | MK_SHIFT.
WORD keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WORD k = 0;
    k |= (buttons & Qt::LeftButton) ? MK_LBUTTON : 0;
    k |= (buttons & Qt::RightButton) ? MK_RBUTTON : 0;
    k |= (buttons & Qt::MiddleButton) ? MK_MBUTTON : 0;
    k |= (mods & Qt::ShiftModifier) ? MK_SHIFT : 0;
    k |= (mods & Qt::ControlModifier) ? MK_CONTROL : 0;
    return k;
}

// Returns 0 for what has no message here, such as the middle button, and the caller then leaves
// the event to the widget. A right double-click counts as a second WM_RBUTTONDOWN. Moves ignore
// the button, as Qt reports none for them.
UINT messageOf(QEvent::Type type, Qt::MouseButton button) {
    bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    switch (type) {
    case QEvent::MouseButtonPress:
        return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
    case QEvent::MouseButtonDblClick:
        return left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDOWN : 0;
    case QEvent::MouseButtonRelease:
        return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
    case QEvent::MouseMove:
        return WM_MOUSEMOVE;
    default:
        return 0;
    }
}

// Takes the mouse events away from the widget and sends them as messages. Its parent is the widget
// it watches, so it dies with it.
class MouseFilter : public QObject {
public:
    MouseFilter(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return button(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(e));
        case QEvent::Wheel:
            return wheel(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(e));
        default:
            return false;
        }
    }

private:
    // The point in the window's client area: the widget's top-level holds a menu bar above it.
    POINT clientPoint(QWidget* w, QPointF pos) const {
        // A widget without the property gives 0, so the point stays as it is. With a top of 20, y
        // 50 becomes 30, and y 12 above the client area becomes -8.
        int top = w->property(kClientTopProperty).toInt();
        return POINT{int(pos.x()), int(pos.y()) - top};
    }

    // The receiver (the capture's holder, if any) and the point in its client coordinates.
    HWND target(POINT& pt) const {
        // The point changes only when another window holds the capture. It then goes through
        // screen coordinates, the one system both windows share.
        HWND capture = GetCapture();
        if (!capture || capture == m_hwnd) {
            return m_hwnd;
        }
        ClientToScreen(m_hwnd, &pt);
        ScreenToClient(capture, &pt);
        return capture;
    }

    bool button(QWidget* w, QMouseEvent* e) {
        UINT msg = messageOf(e->type(), e->button());
        // The widget can still deliver events after its window handle is gone, so the handle is
        // checked on each event.
        if (!msg || !IsWindow(m_hwnd)) {
            return false;
        }
        // The cursor is settled before the window sees the move, and for moves only.
        if (msg == WM_MOUSEMOVE) {
            askCursor(m_hwnd, w, msg);
        }
        POINT pt = clientPoint(w, e->position());
        HWND to = target(pt);
        // The handler may destroy the window, so nothing after this call uses the handle or the
        // widget.
        SendMessage(to, msg, keyFlags(e->buttons(), e->modifiers()), pointToLParam(pt.x, pt.y));
        e->accept();
        return true;
    }

    bool wheel(QWidget* w, QWheelEvent* e) {
        if (!IsWindow(m_hwnd)) {
            return false;
        }
        POINT pt = clientPoint(w, e->position());
        // The point stays in screen coordinates whoever receives it, so the capture's holder needs
        // no second conversion as in target().
        ClientToScreen(m_hwnd, &pt);
        HWND to = GetCapture() ? GetCapture() : m_hwnd;
        int delta = e->angleDelta().y(); // Qt counts eighths of a degree: a notch is 120 as here
        // The delta goes through short to keep its sign in the high word: one notch back, -120, is
        // stored as 0xFF88.
        WPARAM wp = MAKEWPARAM(keyFlags(e->buttons(), e->modifiers()), WORD(short(delta)));
        SendMessage(to, WM_MOUSEWHEEL, wp, pointToLParam(pt.x, pt.y));
        e->accept();
        return true;
    }

    HWND m_hwnd;
};

// Sends moves as messages but always lets the event go on, so the widget's own hover and press
// handling still works. Positions are used as the widget gives them, without the client top that
// MouseFilter subtracts.
class MoveFilter : public QObject {
public:
    MoveFilter(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseMove && IsWindow(m_hwnd)) {
            askCursor(m_hwnd, static_cast<QWidget*>(watched), WM_MOUSEMOVE);
            auto* m = static_cast<QMouseEvent*>(e);
            POINT pt{int(m->position().x()), int(m->position().y())};
            HWND to = GetCapture() ? GetCapture() : m_hwnd;
            if (to != m_hwnd) {
                ClientToScreen(m_hwnd, &pt);
                ScreenToClient(to, &pt);
            }
            SendMessage(to, WM_MOUSEMOVE, keyFlags(m->buttons(), m->modifiers()),
                        pointToLParam(pt.x, pt.y));
        }
        return false;
    }

private:
    HWND m_hwnd;
};

} // namespace

void installMouseMoves(HWND hwnd, QWidget* widget) {
    widget->setMouseTracking(true);
    // The widget owns the filter. A second call on the same widget would send each move twice,
    // since neither filter stops the event.
    widget->installEventFilter(new MoveFilter(hwnd, widget));
}

void installMouse(HWND hwnd, QWidget* widget) {
    widget->setMouseTracking(true); // moves without a button down reach the window too
    widget->installEventFilter(new MouseFilter(hwnd, widget));
}

} // namespace orvia::mfc

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    const QPoint at = QCursor::pos();
    point->x = at.x();
    point->y = at.y();
    return TRUE;
}
