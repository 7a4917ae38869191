// Windows of the layer's own classes: dialogs and plain windows. A top-level one is a
// Qt window whose close box sends WM_CLOSE; in a dialog, Enter presses the default button and
// Escape means IDCANCEL, as the Windows dialog manager does.
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/mouse.h"
#include "platform/mfc/paint.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <mutex>
#include <set>
#include <string_view>

namespace orvia::mfc {

namespace {

// Gives the layer's own windows a Qt widget and the keyboard and closing behaviour of Windows
// dialogs. User input on a top-level widget is turned into window messages, so the program's
// window procedure decides what happens; WindowControl::handle then supplies the default answers.
// Whether a window counts as a dialog is settled at construction from g_dialogClasses, so a dialog
// class has to be registered before its windows are made. hostWidget() builds the same kind of
// control on demand for a local window that has no widget yet.
class TopLevelWidget : public QWidget {
public:
    explicit TopLevelWidget(HWND hwnd) : QWidget(nullptr, Qt::Window), m_hwnd(hwnd) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore(); // the program decides, through WM_CLOSE
        if (IsWindow(m_hwnd)) {
            PostMessage(m_hwnd, WM_CLOSE, 0, 0);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        auto* c = dynamic_cast<WindowControl*>(controlOf(m_hwnd));
        if (c && c->isDialog() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            c->pressDefaultButton();
        } else if (c && c->isDialog() && e->key() == Qt::Key_Escape) {
            c->pressCancel();
        } else {
            QWidget::keyPressEvent(e);
        }
    }

private:
    HWND m_hwnd;
};

// Guards g_dialogClasses, which registerDialogClass() extends and isDialogClass() reads.
std::mutex g_dialogClassesLock;
// The transparent comparator lets isDialogClass() search with a string_view without building a
// std::string. WC_DIALOG is in from the start because registerStandardClasses() registers its
// control directly.
std::set<std::string, std::less<>> g_dialogClasses{WC_DIALOG};

bool isDialogClass(const CREATESTRUCT& cs) {
    // A class given as an atom is a small integer in a pointer's place, so it must be ruled out
    // before the name is read as text.
    if (!cs.lpszClass || IS_INTRESOURCE(cs.lpszClass)) {
        return false;
    }
    std::lock_guard g(g_dialogClassesLock);
    return g_dialogClasses.count(std::string_view(cs.lpszClass)) != 0;
}

} // namespace

void registerDialogClass(const char* name) {
    {
        std::lock_guard g(g_dialogClassesLock);
        // A name already in the set was registered earlier, so a repeated call ends here. The
        // inner scope releases the lock before registerControlClass() is called.
        if (!g_dialogClasses.emplace(name).second) {
            return;
        }
    }
    registerControlClass<WindowControl>(name);
}

// Only a WS_CHILD window is placed inside the parent widget; without that style parent is ignored
// and the widget becomes a window of its own. The painting and mouse hooks need widget(), so they
// come after the base constructor.
WindowControl::WindowControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, (cs.style & WS_CHILD) ? new QWidget(parent) : new TopLevelWidget(hwnd)),
      m_dialog(isDialogClass(cs)) {
    widget()->setAutoFillBackground(true);
    installPainting(hwnd, widget());
    installMouse(hwnd, widget());
}

// Asks the window itself by DM_GETDEFID, so a program's own answer counts. An answer of
// MAKELONG(7, DC_HASDEFID) gives id 7; one without DC_HASDEFID in the high word gives IDOK. A
// disabled button blocks the command, but if no button has that id the command is still sent, with
// a zero lParam.
void WindowControl::pressDefaultButton() {
    LRESULT def = SendMessage(hwnd(), DM_GETDEFID, 0, 0);
    int id = HIWORD(DWORD_PTR(def)) == DC_HASDEFID ? LOWORD(DWORD_PTR(def)) : IDOK;
    HWND button = GetDlgItem(hwnd(), id);
    if (button && !IsWindowEnabled(button)) {
        return;
    }
    SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
}

// Works without a Cancel button too: the command then carries a zero lParam. A disabled one blocks
// Escape and, through WM_CLOSE, the close box.
void WindowControl::pressCancel() {
    HWND button = GetDlgItem(hwnd(), IDCANCEL);
    if (button && !IsWindowEnabled(button)) {
        return;
    }
    SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
}

LRESULT WindowControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = false;
    if (msg == WM_SETICON || msg == WM_GETICON) {
        // One icon per size; the title bar and the task bar show the large one, or the small.
        handled = true;
        // ICON_BIG uses slot 1 and every other wParam slot 0. Both messages return the handle held
        // before the call, which for WM_GETICON is the current one.
        HICON& slot = m_icons[wParam == ICON_BIG ? 1 : 0];
        HICON before = slot;
        if (msg == WM_SETICON) {
            slot = reinterpret_cast<HICON>(lParam);
            QImage picture = iconImage(m_icons[1] ? m_icons[1] : m_icons[0]);
            widget()->setWindowIcon(picture.isNull() ? QIcon()
                                                     : QIcon(QPixmap::fromImage(picture)));
        }
        return reinterpret_cast<LRESULT>(before);
    }
    if (!m_dialog) {
        return Control::handle(msg, wParam, lParam, handled);
    }
    handled = true;
    switch (msg) {
    // By default closing a dialog does not destroy it; it becomes an IDCANCEL command that the
    // program answers.
    case WM_CLOSE:
        pressCancel();
        return 0;
    case DM_GETDEFID:
        return MAKELONG(WORD(m_defId), DC_HASDEFID);
    case DM_SETDEFID:
        m_defId = int(wParam);
        return TRUE;
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

QWidget* hostWidget(HWND hwnd) {
    if (QWidget* w = widgetOf(hwnd)) {
        return w;
    }
    if (!hwnd || !window::isLocalWindow(hwnd)) {
        return nullptr;
    }
    ensureMfc();
    auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    // Ancestors are built first: the recursion climbs through WS_CHILD windows until one has a
    // widget or is not a child. If the parent yields no widget, the child gets none either.
    QWidget* parent = (style & WS_CHILD) ? hostWidget(GetParent(hwnd)) : nullptr;
    if ((style & WS_CHILD) && !parent) {
        return nullptr;
    }
    char className[256] = "";
    GetClassName(hwnd, className, sizeof className);
    CREATESTRUCT cs{};
    cs.style = LONG(style);
    cs.lpszClass = className;
    cs.hwndParent = GetParent(hwnd);
    auto* control = new WindowControl(hwnd, parent, cs);
    registerControl(hwnd, control);
    return control->widget();
}

// Ties each window class name to the control that implements it. The last three names share
// WindowControl, but of these only WC_DIALOG is in g_dialogClasses, so the "Afx" classes get no
// dialog keys or default button.
void registerStandardClasses() {
    registerControlClass<ButtonControl>(WC_BUTTON);
    registerControlClass<StaticControl>(WC_STATIC);
    registerControlClass<EditControl>(WC_EDIT);
    registerControlClass<ListBoxControl>(WC_LISTBOX);
    registerControlClass<ComboBoxControl>(WC_COMBOBOX);
    registerControlClass<ListViewControl>(WC_LISTVIEW);
    registerControlClass<TreeViewControl>(WC_TREEVIEW);
    registerControlClass<ProgressControl>(PROGRESS_CLASS);
    registerControlClass<SliderControl>(TRACKBAR_CLASS);
    registerControlClass<ToolTipControl>(TOOLTIPS_CLASS);
    registerControlClass<SpinControl>(UPDOWN_CLASS);
    registerControlClass<DateTimePickControl>(DATETIMEPICK_CLASS);
    registerControlClass<IpAddressControl>(WC_IPADDRESS);
    registerControlClass<TabControl>(WC_TABCONTROL);
    registerControlClass<ScrollBarControl>(WC_SCROLLBAR);
    registerControlClass<WindowControl>(WC_DIALOG);
    registerControlClass<WindowControl>("AfxWnd");
    registerControlClass<WindowControl>("AfxFrameOrView");
}

} // namespace orvia::mfc
