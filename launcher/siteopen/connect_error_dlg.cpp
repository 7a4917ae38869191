/*
 * Shows the connection error and, on request, runs the address checker as a separate process. The
 * window is built from a template in this code, which the constructor registers and OnInitDialog
 * gives its texts from siteopen.INI. OnIpChange hides the window, and StartAddressChecker then
 * holds its caller in a loop that alternates short waits on the process with message handling. The
 * window closes after that, whatever the outcome.
 */
#include "launcher/siteopen/connect_error_dlg.h"

#include "common/DialogTexts.h"
#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/mfc/msgmap.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <QApplication>
#include <QCursor>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace orvia::launcher::siteopen {

namespace {

constexpr DWORD kTab = WS_TABSTOP;
// The address checker may run its passes and its windows for a long time; the wait for it
// still ends.
constexpr auto kCheckerWait = std::chrono::minutes(30);

// These English texts stay in place when siteopen.INI cannot be opened.
const DialogTemplate kTemplate{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    WS_EX_APPWINDOW,
    0,
    0,
    251,
    82,
    "siteopen - Connection Error",
    "Arial",
    10,
    {{IDC_CONECTERR, WC_STATIC,
      "The connection with the unit failed. \n\n1. Check the unit is turned ON.\n2. Check the "
      "connection between the unit and PC.\n3. IP Address of the unit might be changed.\n    If "
      "you wish to search it automatically, select 'IP Change' and retry.",
      0, 7, 7, 237, 50},
     {IDOK, WC_BUTTON, "OK", BS_DEFPUSHBUTTON | kTab, 128, 61, 55, 14},
     {IDC_BUTTON_IPCHANGE, WC_BUTTON, "IP Change", kTab, 189, 61, 55, 14}}};
const DialogResource kDialogs[] = {{IDD_SITEOPEN_DIALOG, &kTemplate}};

// Carries the process id into findWindowOf and the window back out, through the one LPARAM that
// EnumWindows passes on.
struct WindowOf {
    DWORD pid;
    HWND found;
};

// FALSE ends the enumeration at the first window of the process; TRUE goes on to the next.
BOOL CALLBACK findWindowOf(HWND hwnd, LPARAM lParam) {
    auto* w = reinterpret_cast<WindowOf*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == w->pid) {
        w->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Empties the thread's message queue without waiting, then lets Qt handle its own events.
void serveMessages() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    QApplication::processEvents();
}

} // namespace

BEGIN_MESSAGE_MAP(CConnectErrorDlg, CDialog)
ON_BN_CLICKED(IDC_BUTTON_IPCHANGE, OnIpChange)
END_MESSAGE_MAP()

CConnectErrorDlg::CConnectErrorDlg() : CDialog(IDD_SITEOPEN_DIALOG) {
    // A static initializer runs once per process, so later dialogs do not register the template
    // again.
    static const bool registered = [] {
        AfxRegisterDialogs(kDialogs);
        return true;
    }();
    (void)registered;
}

BOOL CConnectErrorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    const std::string path = (std::filesystem::path(own).parent_path() / "siteopen.INI").string();
    CResIni ini;
    if (ini.InitIniFile(path.c_str()) == 0) {
        const orvia::common::DialogControlKey controls[] = {
            {IDC_CONECTERR, "IDC_CONECTERR"},
            {IDOK, "IDOK"},
            {IDC_BUTTON_IPCHANGE, "IDC_BUTTON_IPCHANGE"}};
        orvia::common::ApplyDialogTexts(ini, "IDD_SITEOPEN_DIALOG", controls, m_layoutFont, this);
    }
    return TRUE;
}

void CConnectErrorDlg::OnIpChange() {
    ShowWindow(SW_HIDE);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StartAddressChecker();
    QApplication::restoreOverrideCursor();
    EndDialog(IDC_BUTTON_IPCHANGE);
}

bool StartAddressChecker() {
    const std::string program = std::string(COrvInfo().GetInstPath()) + "/addrcheck";
    if (access(program.c_str(), X_OK) != 0) {
        return false;
    }
    std::string commandLine = base::joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    const auto end = std::chrono::steady_clock::now() + kCheckerWait;
    bool raised = false;
    while (WaitForSingleObject(info.hProcess, 50) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < end) {
        // The checker's window may appear only some rounds after the start, so it is looked for
        // about every 50 ms until found. It is raised once, so the user can switch away
        // afterwards.
        if (!raised) {
            WindowOf w{info.dwProcessId, nullptr};
            EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&w));
            if (w.found) {
                SetForegroundWindow(w.found);
                raised = true;
            }
        }
        serveMessages();
    }
    // Closing the handle does not end the process: at the time limit the checker runs on, and the
    // result is still true.
    CloseHandle(info.hProcess);
    return true;
}

} // namespace orvia::launcher::siteopen
