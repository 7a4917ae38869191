// statwatch's about box: the program's name, version and company line, laid out and worded by
// the language file's IDD_ABOUT section.
#pragma once

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

namespace orvia::monitor::statwatch {

class CDeviceMonitorApp;

class CAboutDlg : public CDialog {
public:
    CAboutDlg(CDeviceMonitorApp& app, CWnd* parent);
    BOOL OnInitDialog() override;

private:
    CDeviceMonitorApp& m_app;
    CFont m_dialogFont;
};

} // namespace orvia::monitor::statwatch
