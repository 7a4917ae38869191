// The Viewer's small dialogs: the page scope of an e-mail attachment (218), the existing-file
// question of an export (219), the document note of a page (149), the automatic page turning
// box (133) and the display settings page (160) with its sheet.
#pragma once

#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "platform/mfc/propsheet.h"

#include <string>

// DoModal: 0 the whole entry, 1 the alternative choice (1539), -1 Cancel.
class CMailPageScopeDlg : public CPageScopeDlg {
public:
    explicit CMailPageScopeDlg(CWnd* parent = nullptr) : CPageScopeDlg(parent, 218) {}
};

// DoModal: 0 overwrite this file (Yes), 1 this and every later file (3033), -1 skip it (No),
// -2 end the export (Cancel, Esc, the close box).
class COverwriteDlg : public CDialog {
public:
    explicit COverwriteDlg(CWnd* parent = nullptr) : CDialog(219, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(1); }
    void OnCancel() override { EndDialog(-2); }
    std::string m_strMessage;

protected:
    afx_msg void OnYes() { EndDialog(0); }
    afx_msg void OnAll() { EndDialog(1); }
    afx_msg void OnNo() { EndDialog(-1); }
    DECLARE_MESSAGE_MAP()
};

// The page's document note, at most 512 characters; read-only for an entry the fax program
// handed over for sending.
class CDocNoteDlg : public CDialog {
public:
    static constexpr int kMaxNote = 512;
    explicit CDocNoteDlg(CWnd* parent = nullptr) : CDialog(149, parent) {}
    BOOL OnInitDialog() override;
    CString m_strNote;
    bool m_bReadOnly{false};

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CEdit m_edit;
};

// The modeless box of automatic page turning: its slider sets the period in steps of 300 ms;
// moving it posts 0x1503 and OK posts 0x1502 to the thread, which the turning loop reads.
class CPageTurnDlg : public CDialog {
public:
    static constexpr UINT kMsgTurnEnd = 0x1502;
    static constexpr UINT kMsgTurnPeriod = 0x1503;
    BOOL Create(CWnd* parent) { return CDialog::Create(133, parent); }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { OnOK(); }
    CSliderCtrl m_slider;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnHScroll(UINT code, UINT pos, CWnd* bar);
    DECLARE_MESSAGE_MAP()
};

// The display settings page: zoom step 1..100, page-turn period 0..10 steps, and the fixed
// zoom ratio 2..400 a document starts at when the box is ticked.
class CPropUserEnvDisp : public CPropertyPage {
public:
    CPropUserEnvDisp() : CPropertyPage(160) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

    CSliderCtrl m_slider;
    int m_nMagniDelta{0};
    int m_bInitRatioFlag{0};
    int m_nInitRatio{0};
    CEdit m_editRatio;
    CEdit m_editDelta;
    int m_nSliderMin{0};
    int m_nSliderMax{0};
    int m_nSliderPos{0};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnFixedRatioClicked();
    DECLARE_MESSAGE_MAP()
};

// The settings sheet titled `caption`; with bit 0 of `pages` the display page, filled from the
// profile and written back on OK. The sheet's result.
INT_PTR ShowDisplaySettings(const std::string& caption, int pages, CWnd* parent = nullptr);
