// Message boxes on QMessageBox, or answered by the hook.
#include "platform/mfc/msgbox.h"

#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/icons.h"
#include "platform/mfc/resources.h"

#include "platform/mfc/keys.h"
#include "platform/mfc/offscreen.h"
#include "platform/window/application.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace {

orvia::mfc::MessageBoxHook& hook() {
    static auto* h = new orvia::mfc::MessageBoxHook;
    return *h;
}

struct ButtonSpec {
    int id;
    const char* label;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> buttonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, "OK", QMessageBox::AcceptRole},
                {IDCANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort", QMessageBox::RejectRole},
                {IDRETRY, "&Retry", QMessageBox::AcceptRole},
                {IDIGNORE, "&Ignore", QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes", QMessageBox::YesRole},
                {IDNO, "&No", QMessageBox::NoRole},
                {IDCANCEL, "Cancel", QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{IDYES, "&Yes", QMessageBox::YesRole}, {IDNO, "&No", QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry", QMessageBox::AcceptRole},
                {IDCANCEL, "Cancel", QMessageBox::RejectRole}};
    default:
        return {{IDOK, "OK", QMessageBox::AcceptRole}};
    }
}

// Stacks the box above its owner's window and blocks that window only, as a box owned by a
// window does; without an owner window the box blocks the whole program.
void keepAboveOwner(QMessageBox& box, QWidget* owner) {
    QWindow* ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
    if (!ownerWindow) {
        box.setWindowModality(Qt::ApplicationModal);
        return;
    }
    box.setWindowModality(Qt::WindowModal);
    box.winId(); // creates the box's window, which carries the transient parent
    box.windowHandle()->setTransientParent(ownerWindow);
}

} // namespace

namespace orvia::mfc {
void setMessageBoxHook(MessageBoxHook h) {
    hook() = std::move(h);
}
} // namespace orvia::mfc

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string title = caption ? caption : "Error";
    if (hook()) {
        return hook()(orvia::mfc::MessageBoxRequest{owner, text ? text : "", title, type});
    }
    orvia::window::ApplicationKind kind{};
    if (orvia::window::withoutWindows() || orvia::mfc::withoutDisplay() ||
        (orvia::window::applicationKind(kind) && kind != orvia::window::ApplicationKind::Widgets)) {
        // A program that shows no windows (a command-line tool, a driver's host), one that no
        // person sees (a library's caller without a display) and one whose application has no
        // widgets cannot show the box: the message goes to its error stream and the default
        // button answers, as nobody could. No application is made for it.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text ? text : "");
        const auto specs = buttonsFor(type);
        const std::size_t def = (type & MB_DEFMASK) >> 8;
        return specs[def < specs.size() ? def : 0].id;
    }
    orvia::mfc::ensureMfc();
    // The box is a window of its own, never a Qt child of the owner: the owner is disabled
    // while the box runs, and a disabled widget disables its children, the box included.
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) {
        owner = GetParent(owner);
    }
    QMessageBox box;
    keepAboveOwner(box, orvia::mfc::widgetOf(owner));
    // F1 in the box asks its owner for help, as the box has none of its own.
    box.setProperty(orvia::mfc::kHelpOwnerProperty, QVariant::fromValue(quintptr(owner)));
    box.setWindowTitle(orvia::mfc::qs(title));
    box.setText(orvia::mfc::qs(text));
    // The layer's own pictures of the standard icons, the same LoadIcon gives.
    LPCSTR icon = nullptr;
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        icon = IDI_ERROR;
        break;
    case MB_ICONQUESTION:
        icon = IDI_QUESTION;
        break;
    case MB_ICONWARNING:
        icon = IDI_WARNING;
        break;
    case MB_ICONINFORMATION:
        icon = IDI_INFORMATION;
        break;
    }
    if (icon) {
        box.setIconPixmap(QPixmap::fromImage(orvia::mfc::systemIconPicture(icon, 32)));
    }
    auto specs = buttonsFor(type);
    std::vector<QPushButton*> buttons;
    for (const auto& s : specs) {
        buttons.push_back(box.addButton(QString::fromUtf8(s.label), s.role));
    }
    std::size_t def = (type & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0]);
    // Escape gives IDCANCEL when there is a Cancel button, or the only button's id.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].id == IDCANCEL || specs.size() == 1) {
            box.setEscapeButton(buttons[i]);
        }
    }
    HWND disabled = owner && IsWindowEnabled(owner) ? owner : nullptr;
    if (disabled) {
        EnableWindow(disabled, FALSE);
    }
    // The program's log says what it stopped to ask: a program that waits on a box that
    // nobody at its screen notices shows why in its error stream.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text ? text : "");
    std::fflush(stderr);
    box.exec();
    if (disabled) {
        EnableWindow(disabled, TRUE);
    }
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return specs[i].id;
        }
    }
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    CWinApp* app = AfxGetApp();
    CWnd* main = AfxGetMainWnd();
    return MessageBox(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : nullptr, type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId) {
    const char* text = orvia::mfc::findString(promptId);
    return AfxMessageBox(text ? text : "", type, helpId);
}
