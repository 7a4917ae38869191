// CPropSheetMainSetting: the settings sheet with the General and Scan pages. It carries the
// program's window property (the mark a second start looks for) and takes the second start's
// request.
#pragma once

#include "launcher/prefsapp/setting_request.h"
#include "launcher/prefsapp/ui/launcher_page.h"
#include "launcher/prefsapp/ui/scan_page.h"
#include "platform/mfc/propsheet.h"

namespace orvia::launcher {

class CSettingApp;

// The help context of the sheet's Help button.
inline constexpr DWORD kSheetHelpContext = 10048;

class CPropSheetMainSetting : public CPropertySheet {
public:
    explicit CPropSheetMainSetting(CSettingApp& app);

    BOOL OnInitDialog() override;
    // Opens the help file in the sheet's help context.
    void WinHelp(DWORD_PTR data, UINT command) override;
    // Shows the page (and tab and device) a request asks for.
    void ShowRequest(const SETTINGREQUEST& request);

    CPropPageLauncherSetting m_pageGeneral;
    CPropPageScanPcSetting m_pageScan;

protected:
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    afx_msg void OnHelp();

private:
    CSettingApp& m_app;
    CFont m_font;

    DECLARE_MESSAGE_MAP()
};

} // namespace orvia::launcher
