// The shared dialogs (see shared_dialogs.h); texts and layout from the language INI.
#include "remote/devconsole/ui/shared_dialogs.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/window.h"
#include "remote/devconsole/console_start.h"
#include "remote/devconsole/device_choice.h"
#include "remote/devconsole/ui/console_app.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/ini_layout.h"

using namespace orvia::devconsole;

namespace {

// Equal texts, compared in a time that does not tell where they differ.
bool sameSecret(const std::string& a, const std::string& b) {
    // Unequal lengths count as a difference from the start. The padding with zeros below would
    // otherwise make a text equal to the same text with a zero byte at its end.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // Runs to the end of the longer text, with zeros standing in for the missing bytes of the
    // shorter one.
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differing bits pile up in diff and the loop never leaves early: '1' against '3' adds
        // 0x02, and later equal bytes cannot clear it again.
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

// A text with its first %s replaced: texts from the INI or the registry are never formats.
std::string withArgument(std::string text, const std::string& argument) {
    // Only the first %s is replaced, and a text without one comes back unchanged. The inserted
    // argument is not searched in turn, so percent signs in it stay as they are.
    if (size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

void startProgram(const std::string& program) {
    // The quotes keep a path with spaces together as the program's first argument. CreateProcess
    // may write to the command line, so it gets this string's own buffer and not a constant.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        // Closing the handles does not end the program; it runs on by itself. A failed start is
        // passed over silently.
        CloseHandle(info.hProcess);
        if (info.hThread)
            CloseHandle(info.hThread);
    }
}

// An id the dialog does not have is skipped.
void showItem(CDialog& dialog, int id, bool show) {
    if (CWnd* item = dialog.GetDlgItem(id))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

} // namespace

// ---- progress ----

CProgressDlg::CProgressDlg() : CDialog(res::IDD_PROGRESS) {}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_PROGRESS",
                   {{res::IDC_PROGRESS, "IDC_PROGRESS"}, {res::IDC_MESSAGE, "IDC_MESSAGE"}},
                   m_dlgFont);
    SetForegroundWindow(m_hWnd);
    return TRUE;
}

void CProgressDlg::SetRange(int range) {
    m_nRange = range;
    // The message packs the lower limit into the low word and the upper into the high word, so a
    // range has 16 bits and must not exceed 65535. GetRange() returns the value as it was passed
    // in.
    SendDlgItemMessage(res::IDC_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, WORD(range)));
}

void CProgressDlg::SetStep(int position) {
    m_nPosition = position;
    SendDlgItemMessage(res::IDC_PROGRESS, PBM_SETPOS, WPARAM(position));
}

// ---- password check ----

CCheckPasswordDlg::CCheckPasswordDlg() : CDialog(res::IDD_CHECK_PASSWORD) {}

BOOL CCheckPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_CHECK_PASSWORD",
                   {{res::IDC_EDIT_PASSWORD, "IDC_EDIT_PASSWORD"},
                    {IDOK, "IDOK"},
                    {IDCANCEL, "IDCANCEL"},
                    {res::IDC_S_PASSWORD, "IDC_S_PASSWORD"}},
                   m_dlgFont);
    // The digit filter is set up before the control is subclassed, so it applies from the first
    // key. The limit of four characters is given to the edit control as well.
    m_password.m_nKind = FilterRules::kDigits;
    m_password.m_nMaximum = 4;
    m_password.SubclassDlgItem(res::IDC_EDIT_PASSWORD, this);
    m_password.SetLimitText(4);
    m_password.SetFocus();
    return FALSE; // the focus is set
}

// The dialog closes with IDOK only when the entry equals the device password. A wrong one brings a
// message, empties the field and leaves the dialog open for another try. Without the application
// object there is nothing to compare with, and the entry counts as wrong.
void CCheckPasswordDlg::OnOK() {
    CDevconsoleApp* app = ConsoleApp();
    CString text;
    GetDlgItemText(res::IDC_EDIT_PASSWORD, text);
    std::string entry = text.GetString();
    bool right = app && sameSecret(entry, app->GetDevicePassword());
    std::fill(entry.begin(), entry.end(), '\0');
    if (right) {
        EndDialog(IDOK);
        return;
    }
    // The message belongs to the main window if there is one, otherwise to this dialog.
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : m_hWnd;
    ::MessageBox(owner, app ? app->LoadText(res::IDS_ERRMSG_INPUTPASSWORD) : "",
                 app ? app->LoadText(res::IDS_CAPTION) : "", MB_ICONINFORMATION);
    SetDlgItemText(res::IDC_EDIT_PASSWORD, "");
    if (CWnd* edit = GetDlgItem(res::IDC_EDIT_PASSWORD))
        edit->SetFocus();
}

// ---- the notices ----

int CDeviceNoticeDlg::installedDevices() {
    int n = GetInstalledDeviceCount();
    return n < 0 ? 0 : n;
}

// Handles the device change for both notices. Only a result of 0 from SelectDevice() is acted on;
// with any other the notice stays open and the device name is left alone.
BOOL CDeviceNoticeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == res::IDC_B_CHANGE && HIWORD(wParam) == BN_CLICKED) {
        std::string chosen;
        CDevconsoleApp* app = ConsoleApp();
        int r = SelectDevice(m_hWnd, chosen, GetDeviceName(), [&] {
            ::MessageBox(m_hWnd, app ? app->LoadText(res::IDS_PRINTERSELECT_ERR) : "",
                         AfxGetAppName(), MB_ICONINFORMATION);
        });
        if (r == 0) {
            // The name is stored before the swap is started, so that the new choice is already in
            // place by then.
            SetDeviceName(chosen.c_str());
            if (app)
                app->StartConsoleSwap();
            EndDialog(IDOK);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CCommErrDlg::CCommErrDlg(bool networkDevice)
    : CDeviceNoticeDlg(res::IDD_COMMERR), m_bNetworkDevice(networkDevice) {}

// Builds the message from numbered hints, and each hint appears together with its button. The
// number texts are handed out as hints are added, so there is no gap: with several devices the
// device hint takes the third number and the address hint the fourth; with a single network device
// the address hint takes the third.
BOOL CCommErrDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_COMMERR",
                   {{res::IDC_B_EXIT, "IDC_B_EXIT"},
                    {res::IDC_B_CHANGE, "IDC_B_CHANGE"},
                    {res::IDC_S_COMMERR, "IDC_S_COMMERR"},
                    {res::IDC_INFOICON, "IDC_INFOICON"},
                    {res::IDC_B_IPCHANGE, "IDC_B_IPCHANGE"}},
                   m_dlgFont);
    CDevconsoleApp* app = ConsoleApp();
    // Gives an empty text when there is no application object, so the message can be put together
    // without further checks.
    auto text = [&](UINT id) { return std::string(app ? app->LoadText(id).GetString() : ""); };
    std::string message = text(res::IDS_ERRMSG_COMM);
    std::string number = text(res::IDS_ERRMSG_NUM_THIRD);
    // Changing the device makes sense only with a second one to change to.
    bool several = installedDevices() >= 2;
    if (several) {
        message += number + text(res::IDS_ERRMSG_DEVICE);
        number = text(res::IDS_ERRMSG_NUM_FOURTH);
    }
    showItem(*this, res::IDC_B_CHANGE, several);
    if (m_bNetworkDevice)
        message += number + text(res::IDS_ERRMSG_IP);
    showItem(*this, res::IDC_B_IPCHANGE, m_bNetworkDevice);
    // Set after the INI layout, so that the composed message is the one that stays in the control.
    SetDlgItemText(res::IDC_S_COMMERR, message.c_str());
    return TRUE;
}

BOOL CCommErrDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_EXIT) {
        // Ends with the same IDOK as a new device choice in the base class, so the result of
        // DoModal() does not tell the two apart.
        EndDialog(IDOK);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == res::IDC_B_IPCHANGE) {
        // The address checker looks for the device at its new address; the dialog stays.
        if (CDevconsoleApp* app = ConsoleApp())
            startProgram(std::string(app->GetOrvInfo().GetInstPath()) + "\\addrcheck.exe");
        return TRUE;
    }
    // The Change button is not handled above and gets its action from CDeviceNoticeDlg.
    return CDeviceNoticeDlg::OnCommand(wParam, lParam);
}

CBusyErrDlg::CBusyErrDlg() : CDeviceNoticeDlg(res::IDD_BUSYERR) {}

// Unlike the connection notice, this one has no numbered hints: the device hint follows the busy
// text after a blank line, and only if at least two devices are installed.
BOOL CBusyErrDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_BUSYERR",
                   {{IDOK, "IDOK"},
                    {res::IDC_B_CHANGE, "IDC_B_CHANGE"},
                    {res::IDC_S_BUSYERR, "IDC_S_BUSYERR"},
                    {res::IDC_INFOICON, "IDC_INFOICON"}},
                   m_dlgFont);
    CDevconsoleApp* app = ConsoleApp();
    std::string message = app ? app->LoadText(res::IDS_ERRMSG_BUSY).GetString() : "";
    bool several = installedDevices() >= 2;
    if (several && app)
        message += std::string("\n\n") + app->LoadText(res::IDS_ERRMSG_DEVICE).GetString();
    showItem(*this, res::IDC_B_CHANGE, several);
    SetDlgItemText(res::IDC_S_BUSYERR, message.c_str());
    return TRUE;
}

// ---- first use ----

CFirstConfirmationDlg::CFirstConfirmationDlg() : CDialog(res::IDD_FIRST_CONFIRMATION) {}

BOOL CFirstConfirmationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(*this, "IDD_FIRST_CONFIRMATION",
                   {{IDOK, "IDOK"},
                    {res::IDC_CHECK_SHOWAGAIN, "IDC_CHECK_SHOWAGAIN"},
                    {res::IDC_STATIC_CONFIRMATION, "IDC_STATIC_CONFIRMATION"},
                    {res::IDC_INFOICON, "IDC_INFOICON"}},
                   m_dlgFont);
    return TRUE;
}

// Despite the name of the check box, a tick means the notice is not to be shown again. The choice
// is stored only on OK; closing the dialog by Cancel does not pass through here.
void CFirstConfirmationDlg::OnOK() {
    if (IsDlgButtonChecked(res::IDC_CHECK_SHOWAGAIN) == BST_CHECKED)
        HideFirstConfirm();
    EndDialog(IDOK);
}

// ---- About ----

CAboutDlg::CAboutDlg() : CDialog(res::IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ApplyIniLayout(
        *this, "IDD_ABOUTBOX",
        {{res::IDC_S_VER, "IDC_S_VER"}, {res::IDC_S_COPYRIGHT, "IDC_S_COPYRIGHT"}, {IDOK, "IDOK"}},
        m_dlgFont);
    CDevconsoleApp* app = ConsoleApp();
    // Without the application object the box still opens, with the texts the INI layout gave it.
    if (!app)
        return TRUE;
    CString version;
    // The version is added to the text already in the control, so this has to follow the INI
    // layout and must run only once per dialog.
    GetDlgItemText(res::IDC_S_VER, version);
    version += app->GetOrvInfo().GetAppVersionStr();
    SetDlgItemText(res::IDC_S_VER, version);
    CString year;
    year.LoadString(res::IDS_COPYRIGHT_YEAR);
    SetDlgItemText(
        res::IDC_S_COPYRIGHT,
        withArgument(app->GetOrvInfo().GetCopyright().GetString(), year.GetString()).c_str());
    return TRUE;
}
