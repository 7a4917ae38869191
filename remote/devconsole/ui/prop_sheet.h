// CRCPropSheet: the remote control's only window. It holds the pages, names the target device
// on a line of its own with a Select button to choose another, asks for the device password
// before changes are applied and whether to save changes on leaving.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "platform/mfc/propsheet.h"
#include "remote/devconsole/ui/console_pages.h"

#include <string>

class CDeviceData;

class CRCPropSheet : public CPropertySheet {
public:
    explicit CRCPropSheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // Adds the pages the device has data for, in the sheet's order.
    void AddPagesFor(CDeviceData& data);
    // The page a "-tp" value names (0 OneTouch ... 4 Caller ID) when it is in the sheet.
    CPropertyPage* PageOfOption(int option);

    // 1 when the changes were applied (or there were none), 0 when the sheet stays.
    int DoApply();
    // 1 when the sheet may be left, 0 when it stays.
    int DoLeave();
    void DoSelectDevice();
    const std::string& GetDeviceName() const { return m_strDeviceName; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CJournalPage m_journalPage;
    CBasicPage m_setupPage;
    CJogDialPage m_directoryPage;
    COneTouchPage m_oneTouchPage;
    CCallerIdPage m_callerIdPage;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void placeDeviceLine();
    std::string propertyName() const;

    CButton m_selectButton;
    CStatic m_deviceLabel;
    CStatic m_deviceNameLabel;
    std::string m_strDeviceName;
    CFont m_dlgFont;
    int m_bSelecting{0};
    int m_nLastAnswer{2};
    char m_pageTitles[5][518]{};
};
