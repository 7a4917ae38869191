// CFaxProgressDlg: the modeless window (template 146) that shows how far the reading of the
// device's dial lists has come.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"

class CFaxProgressDlg : public CDialog {
public:
    static constexpr UINT IDD = 146;
    static constexpr int kText = 2009, kBar = 2007;

    BOOL OnInitDialog() override;
    void SetRange(int n);
    void StepIt();
    void Reset();
    int Position() const { return m_step; }
    // What the device object reports while it reads (range 0: the read ended): the window
    // comes, follows the position and goes.
    void ShowProgress(CWnd* owner, int position, int range);

private:
    CProgressCtrl m_bar;
    int m_step{0};
};
