// CStatwatchSettingDlg: the settings the monitors share (error pop-up and beep, small view,
// print-end notice, refresh interval), and the products the installed status service supports.
#pragma once

#include "monitor/statlist/ui/ip_address_edit.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

namespace orvia::monitor::statlist {

class CSetupForDeviceMonitorApp;

class CStatwatchSettingDlg : public CDialog {
public:
    CStatwatchSettingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent);

    CDigitEdit m_interval;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnIntervalChange();
    DECLARE_MESSAGE_MAP()

private:
    void fillProducts();

    CSetupForDeviceMonitorApp& m_app;
    CFont m_font;
    bool m_clamping{false};
};

} // namespace orvia::monitor::statlist
