// The Cover Page dialog of the Basic page: front and back covers (blank or printed, with their
// source and media) and the other pages' source and media, on a private copy of the session's
// devmode that the page takes back on OK.
#pragma once

#include "driver/ui/panel/core/track_dm.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <memory>

namespace orvia::panel {

class CCoverPageDlg : public CLocalDlg {
public:
    CCoverPageDlg(UISESSION* session, CWnd* parent);

    const DRVDEVMODEW& Copy() const { return m_copy; }
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnFrontCover();
    afx_msg void OnBackCover();
    afx_msg void OnCombo(UINT id);
    afx_msg void OnHelpButton();
    DECLARE_MESSAGE_MAP()

private:
    void updateControls();
    void fillFeature(int combo, std::uint16_t feature, long selected);

    UISESSION* m_session;
    DRVDEVMODEW m_copy{};
    std::unique_ptr<CTrackDM> m_tracker;
    bool m_frontOffered = false, m_backOffered = false;
    bool m_frontMedia = false, m_backMedia = false, m_otherMedia = true;
};

} // namespace orvia::panel
