// The Overlay dialog of the Effects page: make an overlay file from the next job, or print
// with one of the user's overlay files (on which pages, behind or in front), with a preview of
// the chosen file; deletes overlay files. It edits copies of the settings' overlay fields that
// the page takes back on OK; the player writes and prints the files.
#pragma once

#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::panel {

struct UISESSION;
class COverlay;

// The names (without ".POL") of the overlay files in a folder that a preview can read: a
// version-2 header and a name shorter than 64 characters.
std::vector<std::string> ListOverlayFiles(const std::string& folder);

// The preview static: paints the dialog's chosen overlay itself.
class COverlayPreview : public CStatic {
public:
    void Attach(COverlay* dialog);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    COverlay* m_dialog = nullptr;
};

class COverlay : public CLocalDlg {
public:
    COverlay(UINT templateId, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Draws the preview of the file to print with into `dc` over `item`; false when the file
    // could not be read or played (the placeholder is drawn instead).
    bool DrawPreview(HDC dc, const RECT& item);
    // The page rectangle of an overlay's page in a square item (0.1 mm sizes).
    static RECT PreviewPageRect(const RECT& item, int maxWidth, int maxLength, int width,
                                int length, bool portrait);

    // The edited values, set by the page before the run and read back after OK.
    UISESSION* m_session = nullptr;
    std::uint32_t m_flags = 0; // bit 0 make, bit 1 print
    std::uint16_t m_pages = 0, m_layer = 0;
    char m_makeName[64] = {};
    char m_printName[64] = {};
    std::uint32_t m_reportBroken = 0;

protected:
    afx_msg void OnDelete();
    afx_msg void OnMakeMode();
    afx_msg void OnPrintMode();
    afx_msg void OnFileSelChange();
    afx_msg void OnNameChange();
    afx_msg void OnNameKillFocus();
    afx_msg void OnPagesChange();
    afx_msg void OnLayerChange();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnReportBroken(WPARAM, LPARAM);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void fillOverlayList();
    void updateControls();
    void syncSelection();
    void repaintPreview();
    std::string folder() const;
    std::string text(UINT id) const;

    CListBox m_list;
    CMultiByteLimitEdit m_name;
    CComboBox m_pageCombo, m_layerCombo;
    COverlayPreview m_preview;
};

} // namespace orvia::panel
