#include "monitor/statwatch/ui/about_box.h"

#include "monitor/statwatch/ui/monitor_app.h"
#include "monitor/statwatch/ui/templates.h"

#include "platform/mfc/control_ids.h"

namespace orvia::monitor::statwatch {

CAboutDlg::CAboutDlg(CDeviceMonitorApp& app, CWnd* parent)
    : CDialog(&aboutTemplate(), parent), m_app(app) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = m_app.texts().ini();
    const int made = ini.GetDlgFont({0, "IDD_ABOUT", "ID_FONT"}, &m_dialogFont);
    CFont* font = made ? &m_dialogFont : nullptr;
    ini.SetDlgMain({0, "IDD_ABOUT", "ID_TITLE"}, font, made, this);
    const _res_def controls[] = {{1062, "IDD_ABOUT", "IDC_LABEL_DLGABOUTICON"},
                                 {1061, "IDD_ABOUT", "IDC_LABEL_APPNAME"},
                                 {1063, "IDD_ABOUT", "IDC_LABEL_VERSION"},
                                 {1064, "IDD_ABOUT", "IDC_LABEL_COMPANY"},
                                 {IDOK, "IDD_ABOUT", "IDOK"}};
    for (const _res_def& c : controls) {
        ini.SetDlgCtrl(c, font, made, this);
    }
    const std::string version = m_app.GetVersionText();
    if (!version.empty()) {
        SetDlgItemText(1063, version.c_str());
    }
    return TRUE;
}

} // namespace orvia::monitor::statwatch
