// The Output page of the document sheet: copies and collation, sort method, output tray, staple,
// punch, mirror image and reverse order, each written into the session's devmode at once, the
// constraints run over it and the controls refreshed from it. Its button opens the Output
// Options dialog.
#pragma once

#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

// The icons of the sort, staple and punch entries (0 or 2320: no special icon).
std::uint32_t GetSortIcon(long value, void* devmode);
std::uint32_t GetStapleIcon(long value, void* devmode);
std::uint32_t GetPunchIcon(long value, void* session);
// The sort entries of a value list: allowed values folded to none (0), shift (2) and rotate (4),
// each once, in the list's order.
std::vector<ICONCOMBOITEM> BuildSortList(const KINSOKUVALUE* list);

class COutput : public CProfilePropPage {
public:
    explicit COutput(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void UpdateControls();

protected:
    afx_msg void OnOutputOptions();
    afx_msg void OnCollate();
    afx_msg void OnCopiesChange();
    afx_msg void OnCopiesKillFocus();
    afx_msg void OnSortChange();
    afx_msg void OnOutputTrayChange();
    afx_msg void OnStapleChange();
    afx_msg void OnPunchChange();
    afx_msg void OnReverse();
    afx_msg void OnMirror();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    bool prohibited(std::uint16_t feature, std::uint32_t value) const;
    bool checked(const CButton& box) const;
    void changed(bool constraints);
    void fillOutputTrays();

    CIntEdit m_copies;
    CSpinButtonCtrl m_spin;
    CButton m_collate;
    CPMIconCombo m_sort, m_tray, m_staple, m_punch;
    CButton m_reverse, m_mirror, m_options;
    bool m_sortShown = false, m_trayShown = false, m_stapleShown = false, m_punchShown = false;
    bool m_collateSupported = false, m_mirrorShown = false, m_reverseShown = false;
};

} // namespace orvia::panel
