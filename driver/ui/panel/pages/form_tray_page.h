// The Form / Tray page of the device sheet: which paper and which media type the user loaded in
// each installed tray ("FormTrayEx" of the printer data), and the metric-country flag kept in
// step with the system's country.
#pragma once

#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

// The trays the page lists: the paper sources of the constraint list in order, without the
// automatic selection (7) and the trays the installed options leave out.
std::vector<std::uint16_t> FormTrayTrays(const UISESSION& session);
// The papers a tray may hold (the paper sources' rules under each paper, within the printable
// limits), and the media types it and the paper may take; 0 (unspecified) leads both.
std::vector<int> FormTrayPapers(const UISESSION& session, std::uint16_t tray);
std::vector<int> FormTrayMedia(const UISESSION& session, std::uint16_t tray, int paper);
// Stores the system's metric-country flag as "MetricCountry" when it differs; true when it did.
bool UpdateMetricCountry(UISESSION& session);

class CFormTray : public CPropPage {
public:
    explicit CFormTray(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;

    std::uint16_t CurrentTray() const { return m_tray; }

protected:
    afx_msg void OnTraySelected();
    afx_msg void OnPaperSelected();
    afx_msg void OnMediaSelected();
    DECLARE_MESSAGE_MAP()

private:
    void refresh();
    std::string mediaName(int media) const;

    CListBox m_trays;
    CComboBox m_paper, m_media;
    std::uint16_t m_tray = 0;
    bool m_mediaShown = true;
};

} // namespace orvia::panel
