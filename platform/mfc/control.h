// The Qt side of windows created by the MFC layer: each window of one of our classes has a
// Control that owns its widget, mirrors the window's state into it, answers the class's
// messages (BM_, LB_, LVM_ ...) and turns the user's actions into notifications to the parent.
#pragma once

#include "platform/mfc/control_ids.h"
#include "platform/window/user_input.h"
#include "platform/window/window.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

namespace orvia::mfc {

// Makes sure there is a QApplication and that the window classes are registered.
void ensureMfc();

class Control : public window::WindowPeer, public window::UserInputPeer {
public:
    Control(HWND hwnd, QWidget* widget);
    ~Control() override;

    HWND hwnd() const { return m_hwnd; }
    QWidget* widget() const { return m_widget; }
    // Answers a message of the window's class; `handled` false passes it on to DefWindowProc.
    virtual LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // Mirrors the window's current state into the widget (after creation).
    void syncFromWindow();
    // Mirrors only the window's rectangle.
    void syncRect();

    void textChanged(const std::string& text) override;
    void rectChanged(const RECT& rect) override;
    void visibleChanged(bool visible) override;
    void showStateChanged(bool minimized, bool maximized) override;
    void activated() override;
    void enabledChanged(bool enabled) override;
    void invalidated() override;
    void focused() override;
    void windowDestroyed() override;
    void userClick() override;
    void userCharacter(char16_t c) override;
    // The user moved the keyboard focus into (true) or out of this control.
    virtual void focusChanged(bool in) {}

protected:
    virtual void applyText(const QString& text);
    DWORD style() const;
    int controlId() const;
    // WM_COMMAND to the parent with this control's id and `code`.
    void command(WORD code);
    // WM_NOTIFY to the parent; fills the header.
    LRESULT notify(NMHDR& header, UINT code);
    // A right click or the context-menu key on `area` (the widget or a scroll area of it)
    // becomes WM_CONTEXTMENU to this window at the screen point; a window that offers no menu
    // passes it on to its parent.
    void reportContextMenus(QWidget* area);
    // Receiver of the widget's signals: goes away with the Control.
    QObject* context() { return &m_context; }

    // False until the widget shows the window's first state (no notifications before).
    bool ready() const { return m_ready; }

    // Set while a message changes the widget, so its signals do not report a user action.
    bool m_programmatic{false};
    struct Programmatic {
        explicit Programmatic(Control* c) : control(c), saved(c->m_programmatic) {
            c->m_programmatic = true;
        }
        ~Programmatic() { control->m_programmatic = saved; }
        Control* control;
        bool saved;
    };

private:
    HWND m_hwnd;
    bool m_ready{false};
    QPointer<QWidget> m_widget;
    QObject m_context;
};

QWidget* widgetOf(HWND hwnd);
// The widget of a window of this process, made now for a window of the program's own class
// (a plain widget that mirrors it), so that controls and a menu bar have a widget to live in.
QWidget* hostWidget(HWND hwnd);
// A top-level widget's property: the height of its menu bar, above the client area.
inline constexpr const char* kClientTopProperty = "orviaClientTop";
// Places the window's widget and its children's widgets again (the menu bar came or went).
void relayout(HWND hwnd);
// Shows the window layer's menus with Qt (ensureMfc installs it).
void installMenus();
// The window of a widget or of the nearest parent widget that has one.
HWND hwndOfWidget(QObject* widget);
Control* controlOf(HWND hwnd);
void registerControl(HWND hwnd, Control* control);

// Implemented by CWnd: attaches the CWnd being created on this thread (if any) to `hwnd`.
void attachCreatingWindow(HWND hwnd, WNDPROC classProc);

// Text from and to the window's UTF-8.
inline QString qs(const char* text) {
    return QString::fromUtf8(text ? text : "");
}
inline QString qs(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
// Copies text into a caller's buffer of `size` bytes the Windows way; returns the length.
LRESULT copyOut(const QString& text, char* buffer, std::size_t size);
// A label without the '&' marks of mnemonics ("&&" stays one '&').
QString withoutMnemonics(const QString& text);

// The control of a new window of class T; a class may choose another control by its style.
template <class T> Control* makeControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs) {
    return new T(hwnd, parent, cs);
}

template <class T> LRESULT CALLBACK classProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        QWidget* parent = (cs->style & WS_CHILD) ? hostWidget(cs->hwndParent) : nullptr;
        Control* control = makeControl<T>(hwnd, parent, *cs);
        registerControl(hwnd, control);
        attachCreatingWindow(hwnd, &classProc<T>);
        return TRUE;
    }
    if (Control* c = controlOf(hwnd)) {
        bool handled = false;
        LRESULT r = c->handle(msg, wParam, lParam, handled);
        if (handled) {
            return r;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

template <class T> void registerControlClass(const char* name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = &classProc<T>;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace orvia::mfc
