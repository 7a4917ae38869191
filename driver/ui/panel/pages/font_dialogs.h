// The Font dialog of the Quality page (how TrueType fonts are downloaded, whether the printer's
// own fonts are used) and its Edit Substitution Table dialog, which keeps the user's choice of
// device font for each installed TrueType font in fontmap.DAT.
#pragma once

#include "driver/ui/panel/core/font_map.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

struct UISESSION;

// Font flags (the devmode's font word): bit 0 outline, bit 1 bitmap download, bit 2 cleared by
// every choice of the dialog, bit 3 no device fonts.
inline constexpr std::uint16_t kFontOutline = 0x1, kFontBitmap = 0x2, kFontChoiceClears = 0x4,
                               kFontNoDeviceFonts = 0x8;

// The font flags after a choice of the dialog: the bitmap (362) or outline (363) button set or
// cleared (each clears bit 2 and the other kind), or Use Device Fonts (364) checked or not.
std::uint16_t ChooseFontFlags(std::uint16_t flags, int control, bool checked);

// The installed TrueType fonts by their full names, sorted ignoring case (one record per font
// and character set; the substitutable flag on ANSI and symbol sets).
FontTable ListInstalledTrueTypeFonts(HDC dc);

class CFontDlg : public CLocalDlg {
public:
    CFontDlg(UISESSION* session, CWnd* parent);

    std::uint16_t m_flags = 0; // set before the run, read after IDOK
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnBitmapFont();
    afx_msg void OnOutlineFont();
    afx_msg void OnUseDeviceFonts();
    afx_msg void OnSubstitutionTable();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void updateControls();

    UISESSION* m_session;
    bool m_bitmapAllowed = true, m_outlineAllowed = true, m_substitutionOffered = false;
};

class CFontSubDlg : public CLocalDlg {
public:
    CFontSubDlg(UISESSION* session, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    const FontTable& Edited() const { return m_edited; }

protected:
    afx_msg void OnRestoreDefault();
    afx_msg void OnListSelChange();
    afx_msg void OnSubstituteChange();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void fillList();
    void syncCombo();
    FONTRECORD* currentRecord();

    UISESSION* m_session;
    int m_selection = 0;
    std::string m_path;
    std::string m_dontSubstitute;
    FontTable m_edited, m_deviceFonts, m_installed, m_fileRecords;
};

} // namespace orvia::panel
