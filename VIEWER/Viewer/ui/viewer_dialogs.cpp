// The Viewer's small dialogs and the display settings page.
#include "VIEWER/Viewer/ui/viewer_dialogs.h"

#include "platform/mfc/app.h"
#include "platform/mfc/ddx.h"

namespace {
// Connects the controls of the small dialogs with their members and keeps the values in range. The
// note and settings pages work through data exchange, while the page-turn box only posts thread
// messages. ShowDisplaySettings wraps the settings page: it fills the members from the profile,
// runs the sheet and stores them on OK.
constexpr int kIdOverwriteText = 3034, kIdOverwriteAll = 3033;
constexpr int kIdNote = 1022;
constexpr int kIdSlider = 1001;
constexpr int kIdTurnSlider = 1107, kIdDelta = 1105, kIdDeltaSpin = 1106, kIdFixed = 1114,
              kIdRatio = 1116, kIdRatioSpin = 1117;
constexpr int kRatioLabels[] = {1119, 1118, 1115, kIdRatio};
} // namespace

BEGIN_MESSAGE_MAP(COverwriteDlg, CDialog)
ON_BN_CLICKED(IDYES, OnYes)
ON_BN_CLICKED(kIdOverwriteAll, OnAll)
ON_BN_CLICKED(IDNO, OnNo)
END_MESSAGE_MAP()

BOOL COverwriteDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The caller sets m_strMessage before DoModal; a later change does not reach the control.
    SetDlgItemText(kIdOverwriteText, m_strMessage.c_str());
    return TRUE;
}

void CDocNoteDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kIdNote, m_edit);
    DDX_Text(dx, kIdNote, m_strNote);
    // LimitText holds back typing only, so the length is checked again when the text is read.
    DDV_MaxChars(dx, m_strNote, kMaxNote);
}

BOOL CDocNoteDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // m_edit is attached by the data exchange inside the base OnInitDialog, so these calls must
    // follow it.
    m_edit.LimitText(kMaxNote);
    m_edit.SetFocus();
    m_edit.SetReadOnly(m_bReadOnly);
    return FALSE; // the focus is set
}

BEGIN_MESSAGE_MAP(CPageTurnDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CPageTurnDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kIdSlider, m_slider);
}

BOOL CPageTurnDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_slider.SetRange(0, 10, FALSE);
    return TRUE;
}

void CPageTurnDlg::OnHScroll(UINT code, UINT pos, CWnd* bar) {
    // The message carries no position; whoever receives it has to read the slider.
    PostThreadMessage(GetCurrentThreadId(), kMsgTurnPeriod, 0, 0);
    CDialog::OnHScroll(code, pos, bar);
}

void CPageTurnDlg::OnOK() {
    // The base class is not called, because EndDialog does not destroy a modeless box. Cancel
    // takes this path too.
    PostThreadMessage(GetCurrentThreadId(), kMsgTurnEnd, 0, 0);
}

BEGIN_MESSAGE_MAP(CPropUserEnvDisp, CPropertyPage)
ON_BN_CLICKED(kIdFixed, OnFixedRatioClicked)
END_MESSAGE_MAP()

void CPropUserEnvDisp::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kIdTurnSlider, m_slider);
    DDX_Text(dx, kIdRatio, m_nInitRatio);
    DDX_Text(dx, kIdDelta, m_nMagniDelta);
    DDV_MinMaxInt(dx, m_nMagniDelta, 1, 100);
    DDX_Check(dx, kIdFixed, m_bInitRatioFlag);
    // Checked even when the box is not ticked: a ratio of 1 keeps the sheet open in either case.
    DDV_MinMaxInt(dx, m_nInitRatio, 2, 400);
    DDX_Control(dx, kIdRatio, m_editRatio);
    DDX_Control(dx, kIdDelta, m_editDelta);
}

BOOL CPropUserEnvDisp::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kIdDeltaSpin)))
        spin->SetRange32(1, 100);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kIdRatioSpin)))
        spin->SetRange32(2, 400);
    CheckDlgButton(kIdFixed, m_bInitRatioFlag ? BST_CHECKED : BST_UNCHECKED);
    // CheckDlgButton sends no click, so the handler is called by hand to bring the ratio controls
    // into line with the tick.
    OnFixedRatioClicked();
    // The range comes first, since the slider fits its position to the range in force.
    m_slider.SetRange(m_nSliderMin, m_nSliderMax, FALSE);
    m_slider.SetPos(m_nSliderPos);
    m_editRatio.LimitText(3);
    m_editDelta.LimitText(3);
    return TRUE;
}

void CPropUserEnvDisp::OnFixedRatioClicked() {
    m_bInitRatioFlag = IsDlgButtonChecked(kIdFixed) == BST_CHECKED ? 1 : 0;
    for (int id : kRatioLabels)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(m_bInitRatioFlag);
    Invalidate(FALSE);
}

void CPropUserEnvDisp::OnOK() {
    // Data exchange attaches the slider but does not carry its position, so it is fetched here
    // while the control exists.
    m_nSliderPos = m_slider.GetPos();
    CPropertyPage::OnOK();
}

INT_PTR ShowDisplaySettings(const std::string& caption, int pages, CWnd* parent) {
    CPropertySheet sheet(caption.c_str(), parent);
    CPropUserEnvDisp page;
    // A value of 1 or 3 shows the page, 2 does not; without it the profile is neither read nor
    // written.
    const bool display = (pages & 1) != 0;
    if (display) {
        page.m_nMagniDelta = GetDispMagniDelta();
        page.m_nSliderMin = 0;
        page.m_nSliderMax = 10;
        page.m_nSliderPos = GetDispTurnInt();
        page.m_bInitRatioFlag = GetInitDispRatioFlag();
        page.m_nInitRatio = GetInitDispRatio();
        // The sheet keeps a pointer to the page, which must therefore live until DoModal returns.
        sheet.AddPage(&page);
    }
    const INT_PTR result = sheet.DoModal();
    if (result == IDOK && display) {
        SetDispMagniDelta(page.m_nMagniDelta);
        SetDispTurnInt(page.m_nSliderPos);
        SetInitDispRatioFlag(page.m_bInitRatioFlag);
        SetInitDispRatio(page.m_nInitRatio);
    }
    return result;
}
