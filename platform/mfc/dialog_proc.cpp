// CreateDialogParam and DialogBoxParam: a dialog from a module's template whose messages go to
// a dialog procedure first, as SDK programs write them.
#include "platform/mfc/dialog.h"
#include "platform/mfc/resources.h"

namespace {

// Both entry points find the template by its integer id, wrap the caller's procedure in a
// ProcDialog and let CDialog build and run the window. Messages other than WM_INITDIALOG go to the
// procedure first and reach CDialog only when it returns zero. A modeless dialog outlives its
// creating call on the heap, while a modal one lives on the stack of DialogBoxParam.
class ProcDialog : public CDialog {
public:
    ProcDialog(const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM param, bool modeless)
        : CDialog(t, CWnd::FromHandle(parent)), m_proc(proc), m_param(param), m_modeless(modeless) {
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        // The creation parameter replaces the message's own lParam, and CDialog's handling is
        // skipped whatever the procedure returns.
        if (msg == WM_INITDIALOG) {
            return m_proc(m_hWnd, msg, wParam, m_param);
        }
        if (m_proc(m_hWnd, msg, wParam, lParam)) {
            return TRUE;
        }
        return CDialog::WindowProc(msg, wParam, lParam);
    }
    // OK and Cancel end the dialog only when the procedure calls EndDialog.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void PostNcDestroy() override {
        // Deleting the modal object here would destroy it twice, as it is a local of
        // DialogBoxParam.
        if (m_modeless) {
            delete this;
        }
    }

private:
    DLGPROC m_proc;
    LPARAM m_param;
    bool m_modeless;
};

// A string name gives null, so the callers fail with null or -1.
const DialogTemplate* templateOf(HINSTANCE instance, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    return orvia::mfc::findDialog(instance, UINT(reinterpret_cast<std::uintptr_t>(name)));
}

} // namespace

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    const DialogTemplate* t = templateOf(instance, name);
    if (t == nullptr || proc == nullptr) {
        return nullptr;
    }
    auto* dialog = new ProcDialog(t, parent, proc, param, true);
    if (!dialog->CreateIndirect(t, CWnd::FromHandle(parent))) {
        delete dialog;
        return nullptr;
    }
    return dialog->m_hWnd;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    const DialogTemplate* t = templateOf(instance, name);
    if (t == nullptr || proc == nullptr) {
        return -1;
    }
    ProcDialog dialog(t, parent, proc, param, false);
    return dialog.DoModal();
}
