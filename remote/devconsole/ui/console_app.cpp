// The remote control's start, its device-error reports and the state the pages share.
#include "remote/devconsole/ui/console_app.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/language_id.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"
#include "platform/window/window.h"
#include "remote/devconsole/console_start.h"
#include "remote/devconsole/device_choice.h"
#include "remote/devconsole/ui/console_pages.h"
#include "remote/devconsole/ui/console_resources.h"
#include "remote/devconsole/ui/prop_sheet.h"
#include "remote/devconsole/ui/shared_dialogs.h"

#include <clocale>
#include <cstring>
#include <filesystem>

using namespace orvia::devconsole;

// Cleared just before the property sheet runs and read just after it closes; a nonzero value then
// starts the swap program.
int CDevconsoleApp::s_bRestartRequest = 0;

namespace {

// A name counts as usable only if the spooler can open it; the handle serves just for this test
// and is closed at once.
bool canOpenPrinter(const std::string& name) {
    HANDLE printer = nullptr;
    if (name.empty() || !OpenPrinter(name.c_str(), &printer, nullptr))
        return false;
    ClosePrinter(printer);
    return true;
}

// Carries the property name into the window enumeration and the match out of it; found stays null
// if no window has the property.
struct FindMarked {
    std::string property;
    HWND found{};
};

// Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK findMarked(HWND hwnd, LPARAM lParam) {
    auto* find = reinterpret_cast<FindMarked*>(lParam);
    if (GetProp(hwnd, find->property.c_str())) {
        find->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The cast is unchecked, so the program's application object has to be a CDevconsoleApp. Without
// one the result is null, which callers test.
CDevconsoleApp* ConsoleApp() {
    return static_cast<CDevconsoleApp*>(AfxGetApp());
}

// The link is given the addresses of m_host and m_data, and the callbacks capture this, so the
// object must stay in place while the link can call back. Through these callbacks the link reports
// progress, the clock and the password without knowing the user interface.
CDevconsoleApp::CDevconsoleApp(const DevmanApi& devman)
    : m_sleep([](int ms) { Sleep(DWORD(ms)); }), m_link(&m_host, devman, &m_data) {
    m_host.deviceName = [] { return GetDeviceName(); };
    m_host.headerError = [this](const char* text) {
        ::MessageBox(nullptr, text, m_pszAppName ? m_pszAppName : "", MB_OK);
    };
    m_host.progress = [this](int position, int range) { showProgress(position, range); };
    m_host.hasClock = [this] { SetHasClock(); };
    m_host.devicePassword = [this](const std::string& p) { SetDevicePassword(p); };
    res::RegisterConsoleResources();
}

CDevconsoleApp::~CDevconsoleApp() {
    // The device password lives only in memory, and no longer than the program.
    std::fill(m_strPassword.begin(), m_strPassword.end(), '\0');
    if (m_hMutex)
        CloseHandle(m_hMutex);
}

void CDevconsoleApp::SetArguments(int argc, char** argv) {
    m_args.assign(argv, argv + argc);
}

int CDevconsoleApp::ExitInstance() {
    if (m_hMutex) {
        // The handle is set to null after closing, so the destructor does not close it a second
        // time.
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    return CWinApp::ExitInstance();
}

void CDevconsoleApp::SetDevicePassword(const std::string& password) {
    // The old characters are overwritten before the assignment, because a shorter value or a new
    // buffer could leave some of them in memory.
    std::fill(m_strPassword.begin(), m_strPassword.end(), '\0');
    m_strPassword = password;
}

// The result ends with a slash, as in "/opt/console/" for "/opt/console/devconsole", so a file
// name can be appended directly. A path that fills the whole buffer may be cut off and is treated
// as empty; the result is then empty too, and the INI name becomes relative.
std::string CDevconsoleApp::programFolder() const {
    char name[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, name, MAX_PATH);
    std::string path(name, n < MAX_PATH ? n : 0);
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool CDevconsoleApp::activateFirstInstance() {
    // The running instance's sheet carries a property named after the program.
    FindMarked find{m_pszExeName ? m_pszExeName : "devconsole"};
    EnumWindows(findMarked, reinterpret_cast<LPARAM>(&find));
    if (!find.found)
        return false;
    // A minimized window is restored first, since bringing it to the foreground alone would leave
    // it as an icon.
    if (IsIconic(find.found)) {
        ShowWindow(find.found, SW_RESTORE);
    }
    SetForegroundWindow(find.found);
    return true;
}

// Runs the whole session: device choice, reading, and the modal sheet. Every path returns FALSE,
// because by the end the sheet has closed and there is nothing left to run.
BOOL CDevconsoleApp::ConsoleInit() {
    // The last error must be read straight after the call, before another call replaces it. An
    // existing mutex still yields a handle, which is closed later like an own one.
    m_hMutex = CreateMutex(nullptr, TRUE, kInstanceMutex);
    if (!m_hMutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        activateFirstInstance();
        return FALSE;
    }
    CString caption;
    caption.LoadString(res::IDS_CAPTION);

    // The pointers refer to the strings in m_args, which therefore must not change until the
    // options are parsed.
    std::vector<const char*> argv;
    for (const auto& a : m_args)
        argv.push_back(a.c_str());
    ConsoleOptions options = ParseConsoleOptions(int(argv.size()), argv.data());

    m_strIniPath = programFolder() + (m_pszExeName ? m_pszExeName : "devconsole") + ".INI";
    m_resIni.InitIniFile(m_strIniPath.c_str());
    // The string table has to be in place before the device is chosen, as LoadText and with it the
    // messages below depend on it.
    auto defs = res::MessageDefinitions();
    m_resIni.InitStringTable(defs.data(), int(defs.size()), nullptr);
    m_help.SetHelpFile(std::string(m_orvInfo.GetInstPath() + "\\Orvia.chm").c_str());

    if (chooseDevice(options.device) == 1)
        return FALSE;

    // A value here is the error code; an empty result means the device was read.
    if (std::optional<int> failure = ReadDeviceAtStart(m_link, m_data, m_sleep)) {
        ReportDeviceError(*failure);
        return FALSE;
    }
    // A code page that does not match only brings a notice and the start goes on, while a failed
    // read below ends it.
    if (!m_link.CheckCodePage())
        ShowMessage(res::IDS_ERRMSG_CODE, MB_ICONINFORMATION);
    if (!m_link.ReadDeviceData(8)) {
        ReportDeviceError(m_link.GetLastResult());
        return FALSE;
    }
    if (ShowFirstConfirm()) {
        CFirstConfirmationDlg notice;
        notice.DoModal();
    }
    std::setlocale(LC_ALL, "");
    m_nRefreshOneTouch = m_nRefreshDirectory = 0;
    m_bModified = 0;

    // The sheet lives on the stack, so both pointers are reset once DoModal returns; messages
    // shown later would otherwise use a closed window as their owner.
    CRCPropSheet sheet(caption);
    m_pSheet = &sheet;
    m_pMainWnd = &sheet;
    sheet.AddPagesFor(m_data);
    if (CPropertyPage* first = sheet.PageOfOption(options.page))
        sheet.SetActivePage(first);
    s_bRestartRequest = 0;
    sheet.DoModal();
    m_pMainWnd = nullptr;
    m_pSheet = nullptr;
    if (s_bRestartRequest)
        StartConsoleSwap();
    return FALSE;
}

// Returns 1 when the start should end and 0 otherwise. A requested device that can be opened is
// taken without asking: installed then stays 0 and the name is not empty, so the selection is
// skipped.
int CDevconsoleApp::chooseDevice(const std::string& requested) {
    std::string drv = canOpenPrinter(requested) ? requested : std::string();
    int installed = 0;
    std::string name;
    if (drv.empty()) {
        installed = GetInstalledDeviceCount();
        name = GetDeviceName();
    } else {
        name = drv;
        SetDeviceName(drv.c_str());
    }
    if (installed == 1 || name.empty()) {
        std::string chosen;
        int r = SelectDevice(nullptr, chosen, name, [this] {
            ::MessageBox(nullptr, LoadText(orvia::devconsole::res::IDS_PRINTERSELECT_ERR),
                         m_pszAppName ? m_pszAppName : "", MB_ICONINFORMATION);
        });
        // Result 0 stores the chosen name and 1 gives up; with other results the name already set
        // stays in force.
        if (r == 0)
            SetDeviceName(chosen.c_str());
        else if (r == 1)
            return 1;
    }
    return 0;
}

// A range of 0 means the work is over and closes the window. The window is created at the first
// call with another range, so a task that reports nothing shows none.
void CDevconsoleApp::showProgress(int position, int range) {
    if (range == 0) {
        if (m_pProgress && m_pProgress->m_hWnd)
            m_pProgress->DestroyWindow();
        m_pProgress.reset();
        return;
    }
    if (!m_pProgress) {
        m_pProgress = std::make_unique<CProgressDlg>();
        m_pProgress->Create(res::IDD_PROGRESS);
        m_pProgress->ShowWindow(SW_SHOW);
    }
    m_pProgress->SetRange(range);
    m_pProgress->SetStep(position);
}

CString CDevconsoleApp::LoadText(UINT id) {
    return m_resIni.LoadStringEX(id, nullptr);
}

CString CDevconsoleApp::FormatCaption() {
    // The INI's caption is text, never a format: only its first %s takes the title.
    std::string caption = LoadText(res::IDS_CAPTION).GetString();
    // A caption without %s is used as it is. Signs such as % inside the device title are plain
    // text as well, because the title is only inserted.
    if (size_t at = caption.find("%s"); at != std::string::npos)
        caption.replace(at, 2, m_data.GetDeviceTitle());
    return CString(caption.c_str());
}

// An empty text shows no box and returns 1, the value of IDOK, so the caller goes on as if the
// message had been confirmed.
int CDevconsoleApp::ShowMessage(UINT id, UINT type) {
    CString text = LoadText(id);
    if (text.IsEmpty())
        return 1;
    HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    return ::MessageBox(owner, text, FormatCaption(), type);
}

void CDevconsoleApp::ReportDeviceError(int code) {
    CString title = FormatCaption();
    // The flag stays set over later errors until the connection dialog has been shown, which
    // clears it so that the next error is judged afresh.
    if (code == DEVMAN_ERR_NODEVICE && orvia::devconsole::IsNetworkDevice(GetDeviceName()))
        m_bNetworkDevice = 1;
    switch (ChooseErrorReport(code, GetInstalledDeviceCount(), m_bNetworkDevice != 0)) {
    case ErrorReport::BusyMessage:
        ::MessageBox(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, LoadText(res::IDS_ERRMSG_BUSY),
                     title, MB_ICONINFORMATION);
        break;
    case ErrorReport::BusyDialog: {
        CBusyErrDlg busy;
        busy.DoModal();
        break;
    }
    case ErrorReport::ConnectionDialog: {
        CCommErrDlg failure(m_bNetworkDevice != 0);
        failure.DoModal();
        m_bNetworkDevice = 0;
        break;
    }
    case ErrorReport::ConnectionMessage:
        ::MessageBox(nullptr, LoadText(res::IDS_ERRMSG_COMM), LoadText(res::IDS_CAPTION),
                     MB_ICONINFORMATION);
        break;
    }
}

// The number is tried as it is first, then one lower: 502 without an item of its own is reported
// under the label of 501. If neither exists, the message appears without number and label.
void CDevconsoleApp::ReportRefusedItem(UINT itemNumber) {
    // A sub-item's number is its item's plus one.
    const SETUPITEM* item = m_data.FindSetupItem(int(itemNumber));
    if (!item)
        item = m_data.FindSetupItem(int(itemNumber) - 1);
    std::string text = item ? item->numberText + " " + item->label + "\n\n" : std::string();
    text += LoadText(res::IDS_ERRMSG_INPUTNUM).GetString();
    ::MessageBox(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, text.c_str(), FormatCaption(),
                 MB_ICONINFORMATION);
}

void CDevconsoleApp::StartConsoleSwap() {
    // By absolute path only: with no installation folder recorded, the folder of this program,
    // never one relative to the working folder.
    std::string folder = orvia::base::toNativePath(std::string(LPCSTR(m_orvInfo.GetInstPath())));
    // An installation path that is empty or relative after conversion is replaced by the folder of
    // the running program.
    if (folder.empty() || folder[0] != '/') {
        char own[MAX_PATH] = {};
        GetModuleFileName(nullptr, own, sizeof own);
        folder = std::filesystem::path(own).parent_path().string();
    }
    const std::string program =
        orvia::base::findProgram((std::filesystem::path(folder) / "consoleswap.exe").string());
    // The start is given up silently if no program was found or its path is not absolute.
    if (program.empty() || program[0] != '/')
        return;
    // The command line is kept in a string of its own because CreateProcess takes a writable
    // buffer.
    std::string commandLine = orvia::base::joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        // Closing the handles does not end the new process; it runs on independently of this one.
        CloseHandle(info.hProcess);
        if (info.hThread)
            CloseHandle(info.hThread);
    }
}

// Both conditions must hold: application language 0 and the user language 0x1009. With United
// States English, 0x0409, the result is FALSE.
BOOL CDevconsoleApp::UsesCallDisplay() {
    // Canadian English calls the caller-ID list "Call Display".
    return m_orvInfo.GetAppLanguage() == 0 && GetUserDefaultLangID() == 0x1009 ? TRUE : FALSE;
}
