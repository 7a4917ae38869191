// The application's two small dialogs: the About box (resource 100) and the page-scope choice
// (resource 217) that asks which pages an operation covers.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

#include <string>

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}
    BOOL OnInitDialog() override;
};

// DoModal: 0 for OK (all pages), 1 for the alternative button 1539, -1 for Cancel.
class CPageScopeDlg : public CDialog {
public:
    explicit CPageScopeDlg(CWnd* parent = nullptr, UINT templateId = 217)
        : CDialog(templateId, parent) {}
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(0); }
    void OnCancel() override { EndDialog(-1); }

    int m_bAltEnabled{0};
    std::string m_strAltCaption;
    CButton m_btnAlt;
    std::string m_strQuestion;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnAlternative() { EndDialog(1); }
    DECLARE_MESSAGE_MAP()
};

// Go to page (resource 139): the page number 1..999, typed digits kept within the entry's page
// count. IDOK or IDCANCEL.
class CGotoPageDlg : public CDialog {
public:
    explicit CGotoPageDlg(CWnd* parent = nullptr) : CDialog(139, parent) {}
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    int m_nPageCount{0}; // 0: no document, any page up to 999
    UINT m_nPage{0};

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    CSpinButtonCtrl m_spin;
    CEdit m_edit;
};

// The display settings kept under "UserEnv" in the application's profile.
int GetDispMagniDelta();
void SetDispMagniDelta(int value);
int GetDispTurnInt();
void SetDispTurnInt(int value);
int GetScanDisp();
void SetScanDisp(int value);
int GetInitDispRatioFlag();
void SetInitDispRatioFlag(int value);
int GetInitDispRatio();
void SetInitDispRatio(int value);
