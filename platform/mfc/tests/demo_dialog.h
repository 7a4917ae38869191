// The demo dialog: one control of each kind the layer offers, with handlers that show what
// the user did in a status line.
#pragma once

#include "platform/mfc/mfc.h"

namespace demo {

enum : int {
    IDD_DEMO = 100,
    IDC_NAME = 1001,
    IDC_NOTES,
    IDC_ENABLE,
    IDC_RADIO_A,
    IDC_RADIO_B,
    IDC_GROUP,
    IDC_COLOR,
    IDC_LIST,
    IDC_ITEMS,
    IDC_TREE,
    IDC_PROGRESS,
    IDC_SLIDER,
    IDC_COUNT,
    IDC_SPIN,
    IDC_TABS,
    IDC_STATUS,
    IDC_APPLY,
};

extern const DialogTemplate kDemoTemplate;

class CDemoDialog : public CDialog {
public:
    explicit CDemoDialog(CWnd* parent = nullptr) : CDialog(&kDemoTemplate, parent) {}
    BOOL OnInitDialog() override;

    CString m_name{"Scanner 1"};
    int m_enable{1};
    int m_clicks{0};
    CString m_lastEvent;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnApply();
    afx_msg void OnEnable();
    afx_msg void OnListChange();
    afx_msg void OnColorChange();
    afx_msg void OnItemChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    void report(const char* what);

    CListCtrl m_items;
    CTreeCtrl m_tree;
    CProgressCtrl m_progress;
    CSliderCtrl m_slider;
    CSpinButtonCtrl m_spin;
    CTabCtrl m_tabs;

    DECLARE_MESSAGE_MAP()
};

} // namespace demo
