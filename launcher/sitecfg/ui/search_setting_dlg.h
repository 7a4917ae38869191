// CSearchSettingDlg: "Search settings". Edits the time-out and the list of address ranges and
// single addresses on a copy; OK hands the new list to the caller's settings.
#pragma once

#include "launcher/sitecfg/setting_rules.h"
#include "monitor/statlist/ui/ip_address_edit.h"

#include "common/ResIni.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/font.h"

#include <optional>

namespace orvia::launcher::sitecfg {

class CSearchSettingDlg : public CDialog {
public:
    CSearchSettingDlg(SEARCH_SETTINGS* settings, CResIni& ini, CWnd* parent);

    // The address control of IDC_IPADDRESS_START, _END or _DIRECT.
    orvia::monitor::statlist::CIpAddressEdit& AddressField(int id) {
        return id == 1023 ? m_start : id == 1024 ? m_end : m_direct;
    }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void applyEnableRules();
    void onAdd();
    void onDelete();
    void onTimeOutChange();
    void refusal(UINT text);
    void addLine(const ADDRESS_ENTRY& entry);

    SEARCH_SETTINGS* m_settings;
    CResIni& m_ini;
    CFont m_font;
    std::optional<AddressEntries> m_entries;
    orvia::monitor::statlist::CIpAddressEdit m_start, m_end, m_direct;
    orvia::monitor::statlist::CDigitEdit m_timeOut;
    bool m_clamping{false};
};

} // namespace orvia::launcher::sitecfg
