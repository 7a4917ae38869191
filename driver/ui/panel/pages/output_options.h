// The Output Options dialog of the Output page: who makes the copies, the printer's status asked
// before printing, blank pages and metafile spooling, on a private copy of the session's devmode
// that replaces the session's only on OK.
#pragma once

#include "driver/ui/panel/pages/page_bases.h"

#include "driver/include/drvdevmode.h"

namespace orvia::panel {

class CAdvancedDlg : public CLocalDlg {
public:
    CAdvancedDlg(UISESSION* session, CWnd* parent);

    const DRVDEVMODEW& Copy() const { return m_copy; }
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    afx_msg void OnCopyControlChange();
    afx_msg void OnBlankPages();
    afx_msg void OnMetafileSpooling();
    afx_msg void OnCheckPrior();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnSettingChange(WPARAM, LPARAM);
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void updateControls();
    bool checked(int id) const;

    UISESSION* m_session;
    bool m_blankShown = false, m_copyControlShown = false;
    DRVDEVMODEW m_copy{};
};

} // namespace orvia::panel
