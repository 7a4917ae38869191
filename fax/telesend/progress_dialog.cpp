/*
 * Drives a modeless progress window from reports of position and range. The first report with a
 * positive range creates the window, later ones move the bar, and a range of zero or less destroys
 * it and resets the count.
 */
#include "fax/telesend/progress_dialog.h"

#include "fax/telesend/telesend_app.h"

namespace {
constexpr UINT kProgressCaption = 16010, kProgressText = 16000;
} // namespace

BOOL CFaxProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(CTelesendApp::LoadText(kProgressCaption).c_str());
    SetDlgItemText(kText, CTelesendApp::LoadText(kProgressText).c_str());
    if (!m_bar.m_hWnd)
        m_bar.SubclassWindow(::GetDlgItem(m_hWnd, kBar));
    return TRUE;
}

void CFaxProgressDlg::SetRange(int n) {
    m_bar.SetRange32(0, n);
}

void CFaxProgressDlg::StepIt() {
    ++m_step;
    m_bar.SetPos(m_step);
}

void CFaxProgressDlg::Reset() {
    m_step = 0;
    m_bar.SetPos(0);
}

void CFaxProgressDlg::ShowProgress(CWnd* owner, int position, int range) {
    if (range <= 0) {
        if (m_hWnd)
            DestroyWindow();
        m_step = 0;
        return;
    }
    if (!m_hWnd) {
        if (!Create(IDD, owner))
            return;
        ShowWindow(SW_SHOW);
        SetRange(range);
        Reset();
    }
    // Steps are only added: from step 2, position 5 steps three times, and a lower position
    // changes nothing.
    while (m_step < position)
        StepIt();
    UpdateWindow();
}
