/*
 * Runs two modal dialogs, one that takes a name and a path for a new application and one that
 * picks an existing entry to remove. Neither touches the owner's list: the results stay in public
 * members, which the owner reads after DoModal returns IDOK and applies itself.
 */
#include "launcher/prefsapp/ui/app_dialogs.h"

#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/ui/dialog_layout.h"
#include "launcher/prefsapp/ui/setting_app.h"
#include "platform/base/paths.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"

#include <filesystem>

namespace orvia::launcher {

BEGIN_MESSAGE_MAP(CAddAppDlg, CDialog)
ON_EN_CHANGE(res::IDC_EDIT_APPNAME, OnEditChange)
ON_EN_CHANGE(res::IDC_EDIT_APPPATH, OnEditChange)
ON_BN_CLICKED(res::IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CAddAppDlg::CAddAppDlg(CSettingApp& app, CWnd* parent)
    : CDialog(res::IDD_DIALOG_ADDAPP, parent), m_app(app) {
    res::RegisterResources();
}

BOOL CAddAppDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyLayout(m_app.m_resIni, res::AddAppLayout(), m_font, this);
    // The destination dialog reads the current application's name and path into MAX_PATH buffers,
    // so the limit leaves room there for the terminating null.
    SendDlgItemMessage(res::IDC_EDIT_APPNAME, EM_LIMITTEXT, MAX_PATH - 1);
    SendDlgItemMessage(res::IDC_EDIT_APPPATH, EM_LIMITTEXT, MAX_PATH - 1);
    // Run once by hand so that OK starts disabled while the fields are empty.
    OnEditChange();
    return TRUE;
}

void CAddAppDlg::OnEditChange() {
    GetDlgItemText(res::IDC_EDIT_APPNAME, m_name);
    GetDlgItemText(res::IDC_EDIT_APPPATH, m_path);
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(!m_name.IsEmpty() && !m_path.IsEmpty());
    }
}

void CAddAppDlg::OnBrowse() {
    GetDlgItemText(res::IDC_EDIT_APPPATH, m_path);
    CFileDialog dialog(TRUE, "exe", m_path, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       m_app.Text(res::IDS_FILEEXTENSION), this);
    dialog.m_ofn.lpstrTitle = std::string(m_app.Text(res::IDS_TITLE_FILESELECT));
    if (dialog.DoModal() == IDOK && dialog.GetPathName() != m_path) {
        SetDlgItemText(res::IDC_EDIT_APPPATH, dialog.GetPathName());
        OnEditChange();
    }
}

void CAddAppDlg::OnOK() {
    OnEditChange();
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable path also leads to the question. Any answer but Yes returns before CDialog::OnOK,
    // which keeps the dialog open with its text.
    if (!std::filesystem::exists(base::toNativePath(std::string(m_path)), ec)) {
        CString text = m_app.Text(res::IDS_ADDAPPERR);
        CString caption = m_app.Text(res::IDS_CAPTION);
        if (::MessageBox(m_hWnd, text, caption, MB_YESNO) != IDYES) {
            return;
        }
    }
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CDelAppDlg, CDialog)
ON_CBN_SELCHANGE(res::IDC_COMBO_APPLICATION, OnSelChange)
END_MESSAGE_MAP()

CDelAppDlg::CDelAppDlg(CSettingApp& app, CWnd* parent, std::vector<std::string> names,
                       std::vector<std::string> paths)
    : CDialog(res::IDD_DIALOG_DELAPP, parent), m_app(app), m_names(std::move(names)),
      m_paths(std::move(paths)) {
    res::RegisterResources();
}

BOOL CDelAppDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyLayout(m_app.m_resIni, res::DelAppLayout(), m_font, this);
    auto* list = static_cast<CComboBox*>(GetDlgItem(res::IDC_COMBO_APPLICATION));
    // Starting at 1 puts owner entry i in row i - 1, so the other methods add 1 to the row. With
    // three names the rows are 0 and 1, and row 1 means entry 2. This needs the combo box to keep
    // insertion order.
    for (std::size_t i = 1; i < m_names.size(); ++i) {
        list->AddString(m_names[i].c_str());
    }
    list->SetCurSel(0);
    OnSelChange();
    return TRUE;
}

void CDelAppDlg::OnSelChange() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(res::IDC_COMBO_APPLICATION));
    std::size_t entry = std::size_t(list->GetCurSel() + 1);
    m_path = entry < m_paths.size() ? m_paths[entry].c_str() : "";
    SetDlgItemText(res::IDC_EDIT_APPPATH, m_path);
}

void CDelAppDlg::OnOK() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(res::IDC_COMBO_APPLICATION));
    // With no row selected GetCurSel gives -1 and the index becomes 0, which the owner's "m_index
    // > 0" test turns away.
    m_index = list->GetCurSel() + 1;
    CDialog::OnOK();
}

} // namespace orvia::launcher
