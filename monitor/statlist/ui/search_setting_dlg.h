// CSearchSettingDlg: the search options (maker filter, the address list and whether it is
// searched, the answer time-out). OK replaces them in memory and in the profile; Cancel keeps
// everything as it was.
#pragma once

#include "monitor/statlist/address_list.h"
#include "monitor/statlist/search_options.h"
#include "monitor/statlist/ui/ip_address_edit.h"

#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <vector>

namespace orvia::monitor::statlist {

class CSetupForDeviceMonitorApp;

class CSearchSettingDlg : public CDialog {
public:
    CSearchSettingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent);

    CIpAddressEdit m_rangeStart, m_rangeEnd, m_direct;
    CDigitEdit m_timeOut;
    const std::vector<IpRow>& rows() const { return m_rows; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnEnableStates();
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnTimeOutChange();
    DECLARE_MESSAGE_MAP()

private:
    void addRow(const IpRow& row);
    void error(UINT text);

    CSetupForDeviceMonitorApp& m_app;
    SEARCH_OPTIONS m_options;
    std::vector<IpRow> m_rows;
    CFont m_font;
    bool m_clamping{false};
};

} // namespace orvia::monitor::statlist
