// The bases of every dialog and page of the driver's sheets: CLocalDlg takes its template from
// the localisation layer; CPropPage is a page of the common property sheet on the UI session
// (change reporting, OK copying the session's devmode back, read-only mode, help, the port);
// CProfilePropPage adds the preview panel (140) and the Printer Status button (141).
#pragma once

#include "driver/ui/panel/pages/localize.h"
#include "driver/ui/panel/pages/preview_panel.h"
#include "platform/driverhelpers/urlhop64/url_jump_request.h"
#include "platform/mfc/common_sheet.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/tooltip.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvia::panel {

struct UISESSION;

// The page buttons that stay enabled in read-only mode (their dialogs show the settings).
inline constexpr int kReadOnlyButtons[] = {123, 130, 176, 215, 221, 964, 968};

// Whether the sheet may not change the settings: a document sheet with 0x20, a device sheet
// with 0x1 in the spooler's mode flags.
bool IsReadOnlySession(const UISESSION& session);

// The pages' colour answer for an edit that is visible and read-only or disabled: the 3-D face
// colour behind its text and the 3-D face brush; none (the dialog's default) for anything else.
// The window layer asks for such an edit as for a static, so any kind of question counts.
HBRUSH ReadOnlyEditColour(CDC* dc, CWnd* control);

class CLocalDlg : public CDialog {
public:
    CLocalDlg(UINT templateId, CWnd* parent, HINSTANCE resources);
    ~CLocalDlg() override;

protected:
    std::unique_ptr<CLocalize> m_localize;
};

class CPropPage : public CPropertyPage {
public:
    CPropPage(UINT templateId, UISESSION* session);
    ~CPropPage() override;

    // The description handed to the sheet (CreatePropertySheetPageW).
    PROPSHEETPAGEW m_page{};
    // The sheet's handle of the added page, used to report the result.
    HPROPSHEETPAGE m_pageHandle = nullptr;

    UISESSION* Session() const { return m_session; }
    UINT TemplateId() const { return m_templateId; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void OnReset() override;
    BOOL OnQueryCancel() override { return TRUE; }
    void OnOK() override;
    void OnCancel() override {}

    void SetModified(BOOL changed, BOOL clearProfile);
    void ApplyReadOnly();
    void RefreshPortInfo();
    // The page's topic (the sheet's Help).
    void ShowPageHelp();
    // The support-contacts dialog of the outside module urlhop64 with `mode`; its result, 0 when
    // the module or its entry is missing (the missing module is reported).
    int CallUrlJump(std::uint32_t mode);

protected:
    // The sheet's notifications to the page: PSN_HELP shows the page's topic. A child control's
    // notification goes on to the page's message map.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg LRESULT OnWinIniChange(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    UISESSION* m_session;
    std::unique_ptr<CLocalize> m_localize;
    CToolTipCtrl m_toolTip;
    bool m_firstActivation = true;
    bool m_refreshing = false;
    bool m_contextHelp = false;
};

class CProfilePropPage : public CPropPage {
public:
    CProfilePropPage(UINT templateId, UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override = 0;
    void SetChanged(BOOL changed);
    BOOL UpdateStatusButton();

    CLeftBase& Preview() { return m_preview; }

protected:
    afx_msg void OnPrinterStatus();
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

    CLeftBase m_preview;
    CButton m_status;
};

// The sheet's page callback: PSPCB_RELEASE deletes the page object.
UINT PropPageCallback(HWND window, UINT message, PROPSHEETPAGEW* page);

} // namespace orvia::panel
