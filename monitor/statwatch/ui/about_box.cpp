/*
 * Fills the about box when it opens: the language file's layout and words go on first, then the
 * program's version line.
 */
#include "monitor/statwatch/ui/about_box.h"

#include "monitor/statwatch/ui/monitor_app.h"
#include "monitor/statwatch/ui/templates.h"

#include "platform/mfc/control_ids.h"

namespace orvia::monitor::statwatch {

CAboutDlg::CAboutDlg(CDeviceMonitorApp& app, CWnd* parent)
    : CDialog(&aboutTemplate(), parent), m_app(app) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_app.texts().applyLayout(*this, "IDD_ABOUT",
                              {{1062, "IDC_LABEL_DLGABOUTICON"},
                               {1061, "IDC_LABEL_APPNAME"},
                               {1063, "IDC_LABEL_VERSION"},
                               {1064, "IDC_LABEL_COMPANY"},
                               {IDOK, "IDOK"}},
                              m_dialogFont, true);
    // Must follow applyLayout, which also handles control 1063; with no version text the label
    // keeps what the layout left there.
    const std::string version = m_app.GetVersionText();
    if (!version.empty()) {
        SetDlgItemText(1063, version.c_str());
    }
    return TRUE;
}

} // namespace orvia::monitor::statwatch
