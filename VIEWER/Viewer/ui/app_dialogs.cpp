// The About box, the page-scope dialog and the display settings' accessors.
#include "VIEWER/Viewer/ui/app_dialogs.h"

#include "VIEWER/Viewer/messages.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "common/OrvInfo.h"
#include "platform/mfc/app.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/resources.h"

namespace {

// An id without a string gives an empty text, so callers can join the result or take its c_str()
// without a null check.
std::string text(UINT id) {
    const char* t = orvia::mfc::findString(id);
    return t ? t : "";
}

// Without an application object the fallback is returned, so the settings can be read before or
// without a running app.
int readSetting(const char* name, int fallback) {
    CWinApp* app = AfxGetApp();
    return app ? int(app->GetProfileInt("UserEnv", name, fallback)) : fallback;
}

void writeSetting(const char* name, int value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("UserEnv", name, value);
}

} // namespace

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvInfo info;
    SetDlgItemText(1047, text(3000).c_str());
    SetDlgItemText(1048, (text(3035) + std::string(info.GetAppVersionStr())).c_str());
    // The notice text comes from the registry: its placeholder is filled as plain text.
    SetDlgItemText(1049,
                   orvia::viewer::FillText(std::string(info.GetCopyright()), {text(3030)}).c_str());
    return TRUE;
}

BEGIN_MESSAGE_MAP(CPageScopeDlg, CDialog)
ON_BN_CLICKED(1539, OnAlternative)
END_MESSAGE_MAP()

void CPageScopeDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1539, m_btnAlt);
}

BOOL CPageScopeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The base call above has to come first: its data exchange attaches m_btnAlt to control 1539,
    // and until then the button has no window to set.
    m_btnAlt.SetWindowText(m_strAltCaption.c_str());
    m_btnAlt.EnableWindow(m_bAltEnabled);
    SetDlgItemText(1540, m_strQuestion.c_str());
    return TRUE;
}

int GetDispMagniDelta() {
    return readSetting("DispMagniDelta", 10);
}
void SetDispMagniDelta(int value) {
    writeSetting("DispMagniDelta", value);
}
int GetDispTurnInt() {
    return readSetting("DispTurnInt", 10);
}
void SetDispTurnInt(int value) {
    writeSetting("DispTurnInt", value);
}
int GetScanDisp() {
    // Any stored value but 1 reads as 0, so a stored 2 gives 0. The setter stores every nonzero
    // value as 1, so setting 5 reads back as 1.
    return readSetting("ScanDisp", 1) == 1 ? 1 : 0;
}
void SetScanDisp(int value) {
    writeSetting("ScanDisp", value ? 1 : 0);
}
int GetInitDispRatioFlag() {
    return readSetting("InitDispRatioFlag", 0);
}
void SetInitDispRatioFlag(int value) {
    writeSetting("InitDispRatioFlag", value);
}
int GetInitDispRatio() {
    return readSetting("InitDispRatio", 100);
}
void SetInitDispRatio(int value) {
    writeSetting("InitDispRatio", value);
}

void CGotoPageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1021, m_spin);
    DDX_Text(dx, 1019, m_nPage);
    // A DDV check applies to the control exchanged just before it, so this must directly follow
    // the DDX_Text for 1019. The limit of 999 is the largest number the three-character box can
    // hold; the entry's own page count limits the spin button and the typed digits.
    DDV_MinMaxInt(dx, int(m_nPage), 1, 999);
    DDX_Control(dx, 1019, m_edit);
}

BOOL CGotoPageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A page count of zero or less means no known limit, and 999 is used instead.
    m_spin.SetRange32(1, m_nPageCount > 0 ? m_nPageCount : 999);
    m_edit.LimitText(3);
    return TRUE;
}

// Sees a key before the edit box does, so returning TRUE drops it. Keys other than digits, such as
// Backspace, go on to the base class.
BOOL CGotoPageDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_edit.m_hWnd) {
        WPARAM key = msg->wParam;
        constexpr WPARAM kNumpad0 = 0x60, kNumpad9 = 0x69;
        // Number pad digits have their own key codes, while the top row's codes equal the
        // characters. Pad 7 is 0x67, so it becomes '0' + 7, the character '7', and both kinds pass
        // the same check.
        if (key >= kNumpad0 && key <= kNumpad9)
            key = '0' + (key - kNumpad0);
        if (key >= '0' && key <= '9') {
            CString text;
            m_edit.GetWindowText(text);
            // Uses the same fallback as the spin range, so typing and spinning share one upper
            // limit.
            const int pages = m_nPageCount > 0 ? m_nPageCount : 999;
            // A digit that would make a page beyond the entry is swallowed.
            if (!orvia::viewer::GotoPageKeyAccepted(std::string(text), char(key), pages))
                return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
