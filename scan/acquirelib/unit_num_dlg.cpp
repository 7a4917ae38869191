/*
 * Asks for a number in a small dialog and remembers it as the next default. The constructor loads
 * the stored number, DoDataExchange moves it between m_nValue and the edit field, and OnOK stores
 * it once the field has passed the check. m_nScanKind has to be set before the dialog opens,
 * because OnInitDialog picks the wording by it.
 */
#include "scan/acquirelib/unit_num_dlg.h"

#include "platform/mfc/ddx.h"
#include "scan/acquirelib/scan_reg_key.h"

#include <algorithm>

namespace {

constexpr const char* kUnitSubkey = "Scan\\Default";
constexpr const char* kUnitValue = "UnitNum";
constexpr UINT kMinUnit = 1, kMaxUnit = 99;

} // namespace

const DialogTemplate& UnitNumDialogTemplate() {
    // Static, because the constructor hands its address to CDialog.
    static const DialogTemplate t{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
        0,
        0,
        0,
        181,
        65,
        "",
        "ＭＳ Ｐゴシック",
        9,
        {
            {IDC_UNITNUM_EDIT, WC_EDIT, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 80, 18, 25, 14},
            {IDC_UNITNUM_SCROLL, WC_SCROLLBAR, "", SBS_VERT, 105, 18, 10, 14},
            {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 124, 7, 50, 14},
            {IDCANCEL, WC_BUTTON, "ｷｬﾝｾﾙ", WS_TABSTOP, 124, 24, 50, 14},
            {IDC_UNITNUM_HELP, WC_BUTTON, "ﾍﾙﾌﾟ", WS_TABSTOP | WS_DISABLED, 124, 44, 50, 14},
            {IDC_UNITNUM_LABEL, WC_STATIC, "", SS_RIGHT, 7, 22, 70, 8},
        }};
    return t;
}

BEGIN_MESSAGE_MAP(CUnitNumDlg, CDialog)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CUnitNumDlg::CUnitNumDlg(CWnd* parent) : CDialog(&UnitNumDialogTemplate(), parent) {
    int value = 1;
    CScanRegKey key;
    key.ReadDword(kUnitSubkey, kUnitValue, &value, 1);
    // A stored value from elsewhere outside the range is shown as the nearest allowed one.
    m_nValue = UINT(std::clamp(value, int(kMinUnit), int(kMaxUnit)));
}

void CUnitNumDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UNITNUM_SCROLL, m_scroll);
    DDX_Text(dx, IDC_UNITNUM_EDIT, m_nValue);
    // The value is capped at 100 before the cast, as a huge unsigned number could turn negative:
    // 3000000000 becomes 100 and is refused as too large. A field that could not be read skips the
    // check.
    if (!dx->failed())
        DDV_MinMaxInt(dx, int(std::min(m_nValue, kMaxUnit + 1)), int(kMinUnit), int(kMaxUnit));
}

BOOL CUnitNumDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_nScanKind == SCANKIND_TWAIN) {
        SetWindowText("定ﾍﾟｰｼﾞ入力");
        SetDlgItemText(IDC_UNITNUM_LABEL, "1文書あたりのﾍﾟｰｼﾞ数");
    } else {
        SetWindowText("定枚数入力");
        SetDlgItemText(IDC_UNITNUM_LABEL, "1文書あたりの枚数");
    }
    return TRUE;
}

void CUnitNumDlg::OnVScroll(UINT code, UINT, CWnd*) {
    // At 99 the up arrow and at 1 the down arrow fall through to the return, like all other scroll
    // codes, and the field is not rewritten.
    if (code == SB_LINEUP && m_nValue < kMaxUnit)
        ++m_nValue;
    else if (code == SB_LINEDOWN && m_nValue > kMinUnit)
        --m_nValue;
    else
        return;
    SetDlgItemInt(IDC_UNITNUM_EDIT, m_nValue, FALSE);
}

void CUnitNumDlg::OnOK() {
    // A refused entry leaves the dialog open and the stored number unchanged.
    if (!UpdateData(TRUE))
        return;
    const int value = int(m_nValue);
    CScanRegKey key;
    key.WriteDword(kUnitSubkey, kUnitValue, &value);
    EndDialog(IDOK);
}
