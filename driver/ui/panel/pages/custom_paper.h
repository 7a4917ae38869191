// The Custom Paper list of the Basic page (the user's own paper sizes, each change saved to
// UDPAPER.DAT at once) and its editor (a name and a size in inches or millimetres, both units
// kept in step and held inside the model's limits, the long-paper range where the model has
// one).
#pragma once

#include "driver/ui/panel/pages/custom_paper_rules.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

struct UISESSION;

class CCustomPaperEdit : public CLocalDlg {
public:
    CCustomPaperEdit(UISESSION* session, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Filled by the opener, read back after IDOK.
    std::string m_name;
    int m_unit = 0; // 0 inches, 1 millimetres
    CMMInch m_width, m_length;
    const CUserPaper* m_users = nullptr;
    CUSTOMPAPERLIMITS m_normal{}, m_long{};
    bool m_hasLong = false;

protected:
    afx_msg void OnLongPaper();
    afx_msg void OnInches();
    afx_msg void OnMillimeters();
    afx_msg void OnWidthChange();
    afx_msg void OnLengthChange();
    afx_msg void OnWidthKillFocus();
    afx_msg void OnLengthKillFocus();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void applyLimitSet();
    void clampWidth();
    void clampLength();
    void refresh(bool takeOver);
    void updateLongCaption();
    void typed(bool width);
    void setValues(double width, double length);
    bool refuse(UINT text, int focus, const std::string& argument = {});
    double shown(int id) const;

    UISESSION* m_session;
    bool m_new = false, m_longChecked = false;
    CUSTOMPAPERLIMITS m_current{};
    double m_shownWidth = 0, m_shownLength = 0;
    bool m_writing = false, m_widthChanged = false, m_lengthChanged = false;
    std::u16string m_separator;
    CMultiByteLimitEdit m_nameEdit;
    CDoubleEdit m_widthEdit, m_lengthEdit;
};

class CCustomPaperlist : public CLocalDlg {
public:
    CCustomPaperlist(UISESSION* session, CWnd* parent, std::uint16_t paperId);

    BOOL OnInitDialog() override;

    std::uint16_t m_selectedId = 0; // the Basic page's paper in, the chosen user paper out
    bool m_listChanged = false;

protected:
    afx_msg void OnNew();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnSelChange();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void fillList();
    void selectByName(const std::string& name);
    void newOrEdit(bool isNew);
    void enableNew();
    void focusOkWhenDisabled(int id);
    std::string lineText(int line) const;

    UISESSION* m_session;
    std::u16string m_separator;
    std::size_t m_maximum = 10;
};

} // namespace orvia::panel
