// The Control base: state mirroring and notifications, and the map from windows to controls.
#include "platform/mfc/control.h"
#include "platform/mfc/paint.h"

#include "platform/base/text.h"
#include "platform/mfc/font.h"
#include "platform/mfc/keys.h"
#include "platform/window/application.h"
#include "platform/window/message.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstring>
#include <map>
#include <mutex>

namespace orvia::mfc {

namespace {
std::mutex g_lock;
std::map<HWND, Control*>& controls() {
    static auto* m = new std::map<HWND, Control*>;
    return *m;
}
} // namespace

void registerStandardClasses(); // window_control.cpp

HWND hwndOfWidget(QObject* object) {
    for (QObject* o = object; o; o = o->parent()) {
        QVariant v = o->property("orviaHwnd");
        if (v.isValid()) {
            return reinterpret_cast<HWND>(v.toULongLong());
        }
    }
    return nullptr;
}

namespace {
// Focus moves the user makes become WM_SETFOCUS / WM_KILLFOCUS and the controls' notices.
void trackFocus() {
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        HWND from = hwndOfWidget(old), to = hwndOfWidget(now);
        if (from == to) {
            return;
        }
        if (Control* c = from ? controlOf(from) : nullptr) {
            c->focusChanged(false);
        }
        if (to) {
            window::notePeerFocus(to);
            if (Control* c = controlOf(to)) {
                c->focusChanged(true);
            }
        }
    });
}

// A minimise, maximise or restore the window manager made (the user's title-bar buttons)
// becomes the window's state; the ones ShowWindow asked for already are.
class WindowStateWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::WindowStateChange || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        const QVariant v = widget->property("orviaHwnd");
        if (!widget->isWindow() || !v.isValid()) {
            return false;
        }
        HWND hwnd = reinterpret_cast<HWND>(v.toULongLong());
        const Qt::WindowStates state = widget->windowState();
        window::notePeerShowState(hwnd, (state & Qt::WindowMinimized) != 0,
                                  (state & Qt::WindowMaximized) != 0);
        return false;
    }
};
} // namespace

namespace {
// Loaded with this layer, widgets become a kind the process can make.
QCoreApplication* makeWidgetsApplication(int& argc, char** argv) {
    return new QApplication(argc, argv); // lives for the whole process
}
const bool kWidgetsOffered = (window::offerWidgetsApplication(&makeWidgetsApplication), true);
} // namespace

void ensureMfc() {
    (void)kWidgetsOffered;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!window::needApplication(window::ApplicationKind::Widgets)) {
            qFatal("The MFC layer needs a QApplication; this program made a lesser application.");
        }
        registerStandardClasses();
        installKeyFilter();
        trackFocus();
        qApp->installEventFilter(new WindowStateWatch(qApp));
        installMenus();
    });
}

Control::Control(HWND hwnd, QWidget* widget) : m_hwnd(hwnd), m_widget(widget) {
    // Lets key presses find their window (keys.cpp).
    widget->setProperty("orviaHwnd", qulonglong(reinterpret_cast<std::uintptr_t>(hwnd)));
}

Control::~Control() {
    if (m_widget) {
        m_widget->hide();
        m_widget->deleteLater();
    }
}

void registerControl(HWND hwnd, Control* control) {
    {
        std::lock_guard g(g_lock);
        controls()[hwnd] = control;
    }
    control->syncFromWindow(); // before it is the peer, so the text read is the window's own
    window::setWindowPeer(hwnd, control);
}

Control* controlOf(HWND hwnd) {
    std::lock_guard g(g_lock);
    auto it = controls().find(hwnd);
    return it == controls().end() ? nullptr : it->second;
}

QWidget* widgetOf(HWND hwnd) {
    Control* c = controlOf(hwnd);
    return c ? c->widget() : nullptr;
}

DWORD Control::style() const {
    return static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_STYLE));
}
int Control::controlId() const {
    return GetDlgCtrlID(m_hwnd);
}

void Control::syncRect() {
    if (!m_widget) {
        return;
    }
    RECT r{};
    GetWindowRect(m_hwnd, &r);
    if (style() & WS_CHILD) {
        POINT origin{r.left, r.top};
        ScreenToClient(GetParent(m_hwnd), &origin);
        r = RECT{origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)};
    }
    rectChanged(r);
}

void relayout(HWND hwnd) {
    if (Control* c = controlOf(hwnd)) {
        c->syncRect();
    }
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (Control* c = controlOf(child)) {
            c->syncRect();
        }
    }
}

void Control::syncFromWindow() {
    if (!m_widget) {
        return;
    }
    syncRect();
    char text[4096];
    ::DefWindowProc(m_hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    textChanged(text);
    m_widget->setEnabled(!(style() & WS_DISABLED));
    m_widget->setFont(qfontOf(nullptr));
    if (style() & (WS_MINIMIZE | WS_MAXIMIZE)) {
        showStateChanged((style() & WS_MINIMIZE) != 0, (style() & WS_MAXIMIZE) != 0);
    }
    if (style() & WS_VISIBLE) {
        m_widget->show();
    } else {
        m_widget->hide();
    }
    m_ready = true;
}

LRESULT Control::handle(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (msg == WM_SETFONT && m_widget) {
        m_widget->setFont(qfontOf(reinterpret_cast<HFONT>(wParam)));
    }
    return 0;
}

void Control::applyText(const QString& text) {
    if (m_widget) {
        m_widget->setWindowTitle(text);
    }
}

void Control::textChanged(const std::string& text) {
    Programmatic guard(this);
    applyText(qs(text));
}

void Control::rectChanged(const RECT& r) {
    if (!m_widget) {
        return;
    }
    if (style() & WS_CHILD) {
        // Below the parent's menu bar, if it has one.
        QWidget* parent = m_widget->parentWidget();
        int top = parent ? parent->property(kClientTopProperty).toInt() : 0;
        m_widget->setGeometry(r.left, r.top + top, r.right - r.left, r.bottom - r.top);
        return;
    }
    // A top-level widget is the client area; the frame around it is the desktop's.
    POINT origin{0, 0};
    ClientToScreen(m_hwnd, &origin);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // A menu bar sits above the client area, inside the widget.
    int bar = m_widget->property(kClientTopProperty).toInt();
    m_widget->setGeometry(origin.x, origin.y - bar, client.right, client.bottom + bar);
    if (auto* menuBar = m_widget->findChild<QWidget*>("orviaMenuBar", Qt::FindDirectChildrenOnly)) {
        menuBar->setGeometry(0, 0, client.right, bar);
    }
}

void Control::visibleChanged(bool visible) {
    if (m_widget) {
        m_widget->setVisible(visible);
    }
}

void Control::showStateChanged(bool minimized, bool maximized) {
    if (m_widget && m_widget->isWindow()) {
        Qt::WindowStates state =
            m_widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (minimized) {
            state |= Qt::WindowMinimized;
        } else if (maximized) {
            state |= Qt::WindowMaximized;
        }
        m_widget->setWindowState(state);
    }
}

void Control::activated() {
    if (m_widget && m_widget->isWindow()) {
        m_widget->raise();
        m_widget->activateWindow();
    }
}

void Control::enabledChanged(bool enabled) {
    if (m_widget) {
        m_widget->setEnabled(enabled);
    }
}

void Control::invalidated() {
    if (m_widget) {
        m_widget->update();
    }
}

void Control::focused() {
    if (m_widget) {
        m_widget->setFocus(Qt::OtherFocusReason);
    }
}

// As the mouse gives it: the press and the release go to the innermost widget at the centre,
// and the application gives the focus and runs its filters; nothing for a control the user
// could not click.
void Control::userClick() {
    QWidget* w = m_widget;
    if (!w || !w->isVisible() || !w->isEnabled()) {
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && modal != w->window() && !modal->isAncestorOf(w)) {
        return;
    }
    const QPoint centre = w->rect().center();
    QWidget* target = w->childAt(centre);
    if (!target) {
        target = w;
    }
    const QPointF at = target->mapFrom(w, centre), global = w->mapToGlobal(centre);
    // The press activates the window and gives the focus to the first widget from the one
    // under the mouse outwards that takes it on a click, as the window system's press does.
    w->window()->activateWindow();
    for (QWidget* f = target; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) {
            f->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (f->isWindow()) {
            break;
        }
    }
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// As the keyboard gives it, to the widget of this window that has the focus.
void Control::userCharacter(char16_t c) {
    // Without a window system the program's windows need not be active: the focus of its window.
    QWidget* target = QApplication::focusWidget();
    if (!target && m_widget) {
        target = m_widget->window()->focusWidget();
    }
    if (!m_widget || !target || (target != m_widget && !m_widget->isAncestorOf(target))) {
        return;
    }
    int key = Qt::Key_unknown;
    const QString text{QChar(c)};
    if (c == u'\b') {
        key = Qt::Key_Backspace;
    } else if (c == u'\r') {
        key = Qt::Key_Return;
    } else if (c == u'\t') {
        key = Qt::Key_Tab;
    } else if (c >= u'a' && c <= u'z') {
        key = Qt::Key_A + (c - u'a');
    } else if (c >= 0x20 && c < 0x7F) {
        key = c; // the toolkit's codes of the other printable ASCII keys are the characters
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Control::windowDestroyed() {
    {
        std::lock_guard g(g_lock);
        controls().erase(m_hwnd);
    }
    delete this;
}

void Control::command(WORD code) {
    HWND parent = GetParent(m_hwnd);
    if (parent) {
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(controlId()), code),
                    reinterpret_cast<LPARAM>(m_hwnd));
    }
}

void Control::reportContextMenus(QWidget* area) {
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(area, &QWidget::customContextMenuRequested, context(),
                     [this, area](const QPoint& at) {
                         // A scroll area reports the point in its viewport.
                         auto* scrolled = qobject_cast<QAbstractScrollArea*>(area);
                         QWidget* from = scrolled ? scrolled->viewport() : area;
                         const QPoint inWidget = from->mapTo(m_widget.data(), at);
                         POINT pt{inWidget.x(), inWidget.y()};
                         ClientToScreen(m_hwnd, &pt);
                         SendMessage(m_hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd),
                                     MAKELPARAM(WORD(short(pt.x)), WORD(short(pt.y))));
                     });
}

LRESULT Control::notify(NMHDR& header, UINT code) {
    header.hwndFrom = m_hwnd;
    header.idFrom = static_cast<UINT_PTR>(controlId());
    header.code = code;
    HWND parent = GetParent(m_hwnd);
    return parent ? SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header))
                  : 0;
}

LRESULT copyOut(const QString& text, char* buffer, std::size_t size) {
    QByteArray utf8 = text.toUtf8();
    if (!buffer || size == 0) {
        return utf8.size();
    }
    return static_cast<LRESULT>(orvia::base::copyTruncatedUtf8(
        buffer, size, std::string_view(utf8.constData(), std::size_t(utf8.size()))));
}

QString withoutMnemonics(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace orvia::mfc
