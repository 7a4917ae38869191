/*
 * Shows the checker's questions and messages as modal dialogs and message boxes, and runs the
 * checker inside a Qt application. AddressCheck is given a WindowsUi and works through the CheckUi
 * interface; a dialog left without OK comes back as false or nullopt. The progress window is the
 * exception: it is modeless and stays open between calls.
 */
#include "setup/addrcheck/ui/check_windows.h"

#include "setup/addrcheck/ui/dialog_templates.h"
#include "setup/addrcheck/ui/dialogs.h"

#include "platform/mfc/msgbox.h"

#include <QApplication>
#include <chrono>
#include <thread>

namespace orvia::setup::addrcheck {

WindowsUi::WindowsUi() {
    // Dialogs are created by template id, so the templates have to be registered before the first
    // one opens.
    registerResources();
}
WindowsUi::~WindowsUi() {
    closeProgress();
}

void WindowsUi::showProgress() {
    // A second call keeps the window already open. If Create fails the object is dropped, so
    // closeProgress has nothing to destroy and a later call tries again.
    if (!m_progress) {
        m_progress = std::make_unique<CProgressDlg>();
        if (!m_progress->Create(IDD_PROGRESS)) {
            m_progress.reset();
        }
    }
}

void WindowsUi::closeProgress() {
    if (m_progress) {
        m_progress->DestroyWindow();
        m_progress.reset();
    }
}

void WindowsUi::message(UINT id) {
    showMessage(id);
}

void WindowsUi::systemBox(const char* text) {
    MessageBox(nullptr, text, "ChangeIP", MB_ICONINFORMATION | MB_SYSTEMMODAL);
}

bool WindowsUi::askChange() {
    CChangeDlg dialog;
    return dialog.DoModal() == IDOK;
}

std::optional<std::size_t> WindowsUi::choosePrinter(const std::vector<std::string>& names) {
    CManualDlg dialog(names);
    // The negative index is caught before the cast, which would turn -1 into the largest size_t.
    if (dialog.DoModal() != IDOK || dialog.selected() < 0) {
        return std::nullopt;
    }
    return std::size_t(dialog.selected());
}

std::optional<AddressChoice> WindowsUi::chooseAddress(const CheckedPrinter& printer,
                                                      const std::string& current) {
    CSearchDlg dialog(printer.name, printer.driver, current);
    if (dialog.DoModal() != IDOK) {
        return std::nullopt;
    }
    return dialog.choice();
}

void RunUiCheck() {
    registerResources();
    {
        CProgressDlg progress;
        if (progress.Create(IDD_PROGRESS)) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end) {
                // A modeless window has no loop of its own, so events are served here to get it
                // painted during the two seconds.
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            progress.DestroyWindow();
        }
    }
    showMessage(IDS_NOCHANGE);
    showMessage(IDS_NODEVICE);
    CChangeDlg().DoModal();
    // With no names there is no row to select, so OK keeps this dialog open and Cancel closes it.
    CManualDlg({}).DoModal();
    CSearchDlg("", "", "").DoModal();
}

int runWithWindows(int argc, char** argv, const Options& options) {
    // The application object must exist before any dialog. The WindowsUi declared after it is
    // destroyed first, while Qt is still there.
    QApplication app(argc, argv);
    if (options.uiCheck) {
        RunUiCheck();
        return 0;
    }
    WindowsUi ui;
    return AddressCheck(options, ui).Run();
}

} // namespace orvia::setup::addrcheck
