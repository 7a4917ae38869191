// The key filter: keeps the modifier state for GetKeyState and lets PreTranslateMessage
// (TranslateAccelerator) take a key before the widget does.
#include "platform/mfc/keys.h"

#include "platform/mfc/accel.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/mouse.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace orvia::mfc {

namespace {

class KeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers mods = key->modifiers();
        setKeyState(VK_SHIFT, mods & Qt::ShiftModifier);
        setKeyState(VK_CONTROL, mods & Qt::ControlModifier);
        setKeyState(VK_MENU, mods & Qt::AltModifier);
        // The same event travels up through the parents; offer it once. Its release ends it, so
        // a press of the same key that happens to reuse the event's address is offered again.
        if (event->type() == QEvent::KeyRelease) {
            m_last = nullptr;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            (event == m_last && key->timestamp() == m_lastTime && key->key() == m_lastKey)) {
            return false;
        }
        m_last = event;
        m_lastTime = key->timestamp();
        m_lastKey = key->key();
        WORD vk = virtualKeyOf(key->key());
        HWND hwnd = hwndOfWidget(watched);
        if (vk == VK_F1 && !hwnd) {
            return helpOfOwner(static_cast<QWidget*>(watched), mods);
        }
        if (!vk || !hwnd) {
            return false;
        }
        // Bit 30 of the key data: the key was already down (the key repeats).
        const LPARAM data = 1 | (key->isAutoRepeat() ? LPARAM(1) << 30 : 0);
        MSG msg{hwnd, (mods & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data, 0, {}};
        if (preTranslate(msg)) {
            return true;
        }
        // F1 asks for help on the control with the focus; a control without help of its own
        // passes the request to its parents.
        if (vk == VK_F1 && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            sendHelpRequest(hwnd);
            return true;
        }
        return false;
    }

private:
    // F1 in a window of the toolkit's own that names the window it belongs to.
    static bool helpOfOwner(QWidget* widget, Qt::KeyboardModifiers mods) {
        const QVariant owner = widget->window()->property(kHelpOwnerProperty);
        HWND hwnd = reinterpret_cast<HWND>(owner.value<quintptr>());
        if (!owner.isValid() || !hwnd || !IsWindow(hwnd) || mods != Qt::NoModifier) {
            return false;
        }
        sendHelpRequest(hwnd);
        return true;
    }
    QEvent* m_last{};
    quint64 m_lastTime{0};
    int m_lastKey{0};
};

} // namespace

void sendHelpRequest(HWND focus) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(focus);
    info.hItemHandle = focus;
    GetCursorPos(&info.MousePos);
    SendMessage(focus, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

WORD virtualKeyOf(int k) {
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) {
        return WORD(k); // Qt's codes of letters and digits are their upper-case ASCII, as VKs
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
        return WORD(VK_F1 + (k - Qt::Key_F1));
    }
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return 0;
    }
}

bool preTranslate(MSG& msg) {
    if (CWinApp* app = AfxGetApp()) {
        return app->PreTranslateMessage(&msg);
    }
    return walkPreTranslateTree(msg);
}

bool walkPreTranslateTree(MSG& msg, bool* inDialog) {
    if (inDialog) {
        *inDialog = false;
    }
    for (HWND h = msg.hwnd; h; h = GetParent(h)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(&msg)) {
            return true;
        }
        if (dynamic_cast<CDialog*>(w) && !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) {
            if (inDialog) {
                *inDialog = true;
            }
            return false;
        }
    }
    return false;
}

void installKeyFilter() {
    static KeyFilter* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new KeyFilter;
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

} // namespace orvia::mfc
