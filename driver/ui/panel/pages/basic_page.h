// The Basic page: paper size, orientation, output paper, media type, paper source, duplex with
// its margin and options, and the page layout, each written into the session's devmode as the
// user chooses it, the constraints run over it and every control refreshed from it.
#pragma once

#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/length_field.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <string>

namespace orvia::panel {

// The orientation rows: the text's string id and the data (orientation << 16 | 180-degree turn).
struct ORIENTATIONROW {
    UINT textId;
    std::uint32_t data;
};
inline constexpr ORIENTATIONROW kOrientationRows[4] = {
    {4050, 0x10000}, {4051, 0x20000}, {4052, 0x10001}, {4053, 0x20001}};

// The layout buttons with their layout value.
inline constexpr int kLayoutButtons[6][2] = {{133, 0}, {134, 1},  {135, 2},
                                             {136, 8}, {137, 16}, {138, 4}};

class CPaperSet : public CProfilePropPage {
public:
    explicit CPaperSet(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    // Refreshes every control from the devmode; `changed` is the Duplex or Orientation combo
    // when its own change caused the refresh.
    void UpdateControls(int changed, bool forceMarginText);
    void FillPaperSizeList();
    // The layout chosen with a click (a dialog) or with the arrow keys (directly).
    void ChooseLayout(int button, bool arrowKeys);

protected:
    afx_msg void OnSourceChange();
    afx_msg void OnMediaChange();
    afx_msg void OnPaperSizeChange();
    afx_msg void OnOutputPaperChange();
    afx_msg void OnOrientationChange();
    afx_msg void OnDuplexChange();
    afx_msg void OnMarginChange();
    afx_msg void OnMarginKillFocus();
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* bar);
    afx_msg void OnLayoutNone();
    afx_msg void OnLayoutButton(UINT id);
    afx_msg void OnDuplexOptions();
    afx_msg void OnRestoreDefaults();
    afx_msg void OnCustomPaper();
    afx_msg void OnCoverPage();
    DECLARE_MESSAGE_MAP()

private:
    // The first activation makes the page (and the sheet) tall enough for the preview and
    // Restore All Defaults below it; later ones give it that height again.
    void FitPageHeight();
    void commonTail(int changed = 0, bool force = false);
    void clampZoom();
    void focusLayoutButton();
    bool prohibited(std::uint16_t feature, std::uint32_t value) const;
    std::uint16_t duplexWord(int subItem, int info) const;
    static std::uint32_t duplexIcon(long value, void* context);

    CComboBox m_paper, m_orientation, m_output, m_media, m_source;
    CButton m_customPaper, m_cover, m_duplexOptions, m_restore;
    CStatic m_duplexLabel, m_layoutName;
    CPMIconCombo m_duplex;
    LengthField m_margin;
    CButton m_layout[6];
    CPaperArraw m_arrow;

    bool m_reverseOffered = false, m_zoomOffered = false, m_fitOffered = false;
    bool m_bookletOffered = false, m_nupOffered = false, m_posterOffered = false;
    bool m_coverSupported = false, m_customSupported = false, m_mediaShown = true;
    bool m_duplexAvailable = false, m_marginByEntries = false;
    bool m_noticeOffered = false, m_typeOffered = false;
    std::uint16_t m_defaultMargin = 0;
    bool m_sized = false; // FitPageHeight ran once
    int m_pageHeight = 0; // the height it gave the page
    bool m_millimetres = false;
};

} // namespace orvia::panel
