/*
 * Builds a wait note whose font, title and text are read from the INI file named in the
 * constructor.
 */
#include "scan/modepick/install_wait_dlg.h"

#include "scan/modepick/modepick_resources.h"

namespace orvia::modepick {

CInstallWaitDlg::CInstallWaitDlg(const std::string& textPath) : CDialog(IDD_PROGRESS) {
    m_resIni.InitIniFile(textPath.c_str());
}

BOOL CInstallWaitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The font comes first because the next two calls apply it; it is a member so that it lasts
    // while the window uses it.
    m_resIni.GetDlgFont({0, "IDD_PROGRESS", "ID_FONT"}, &m_font);
    m_resIni.SetDlgMain({0, "IDD_PROGRESS", "ID_TITLE"}, &m_font, 1, this);
    m_resIni.SetDlgCtrl({IDC_STATIC_WAIT, "IDD_PROGRESS", "IDC_STATIC_WAIT"}, &m_font, 1, this);
    return TRUE;
}

} // namespace orvia::modepick
