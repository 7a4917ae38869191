/*
 * Builds the sheet from its two pages, opens it on the requested page and serves requests that
 * arrive later from a second start. Such a request comes in through OnCopyData, which checks it
 * and passes it to ShowRequest.
 */
#include "launcher/prefsapp/ui/main_sheet.h"

#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/ui/dialog_layout.h"
#include "launcher/prefsapp/ui/setting_app.h"

namespace orvia::launcher {
namespace {
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr int kPageScan = 2;
} // namespace

BEGIN_MESSAGE_MAP(CPropSheetMainSetting, CPropertySheet)
ON_WM_COPYDATA()
ON_COMMAND(IDHELP, OnHelp)
END_MESSAGE_MAP()

CPropSheetMainSetting::CPropSheetMainSetting(CSettingApp& app)
    : CPropertySheet(app.Text(res::IDS_CAPTION)), m_pageGeneral(app), m_pageScan(app), m_app(app) {
    m_psh.dwFlags |= PSH_HASHELP;
    AddPage(&m_pageGeneral);
    AddPage(&m_pageScan);
    // Page 1, the push-scan page, is not in this sheet: the sheet opens on its first page.
    if (app.m_request.page == kPageScan) {
        // Chosen before DoModal, this becomes the page the sheet opens on.
        SetActivePage(&m_pageScan);
    }
}

BOOL CPropSheetMainSetting::OnInitDialog() {
    CPropertySheet::OnInitDialog();
    res::DialogLayout layout = res::SheetLayout();
    CResIni& ini = m_app.m_resIni;
    ApplyLayout(ini, layout, m_font, this);
    // findMarked in setting_app.cpp looks for this property by the program name. The value is just
    // a mark, but it must not be null, since null is how a missing property reads.
    SetProp(m_hWnd, m_app.ProgramName().c_str(), reinterpret_cast<HANDLE>(1));
    CenterWindow();
    ini.SetPropPageSize({res::ID_TABCTRL, layout.section, "ID_TABCTRL"}, GetTabControl(), this);
    return TRUE;
}

void CPropSheetMainSetting::WinHelp(DWORD_PTR data, UINT command) {
    m_app.m_help.ShowHelpFile(m_hWnd, command, data, nullptr);
}

void CPropSheetMainSetting::OnHelp() {
    WinHelp(kSheetHelpContext, HH_HELP_CONTEXT);
}

// The page is activated first because a property page's window is created on first activation:
// SelectTab needs its controls, and Device() is filled by its OnInitDialog. Other page numbers
// change nothing.
void CPropSheetMainSetting::ShowRequest(const SETTINGREQUEST& request) {
    if (request.page == 0) {
        SetActivePage(&m_pageGeneral);
    } else if (request.page == kPageScan) {
        SetActivePage(&m_pageScan);
        m_pageScan.SelectTab(request.tab);
        m_pageScan.ChangeDevice(m_pageScan.Device(), request.device);
    }
}

BOOL CPropSheetMainSetting::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
    SETTINGREQUEST request{};
    // dwData must be 0, the value HandOverToRunningInstance sends.
    if (data == nullptr || data->dwData != 0 ||
        !ReadSettingRequest(data->lpData, data->cbData, &request)) {
        return FALSE;
    }
    ShowRequest(request);
    return TRUE;
}

} // namespace orvia::launcher
