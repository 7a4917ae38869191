/*
 * Runs one pick-check-start session in CWatchpickApp::run. Each pass gets a printer from
 * selectOrCheck, asks its device for a model, turns that into arguments and hands them to
 * m_starter. A failure goes to showError, and the loop goes round again when that returns true,
 * which takes the user's choice of another device in CErrorDlg. The dialog and the message boxes
 * take their texts from the app's m_ini, so run sets that up before the loop. The last printer
 * name and error code are kept under a per-user registry key between runs.
 */
#include "monitor/watchpick/watchpick_app.h"

#include "common/DialogTexts.h"
#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/tray.h"
#include "platform/mfc/wait_cursor.h"
#include "platform/window/window.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <strings.h>

namespace orvia::monitor::watchpick {

namespace {

constexpr UINT IDD_ERRORDLG = 129;
constexpr const char* kSettingsKey = "Software\\Arventa\\Orvia\\Watchpick";
constexpr const char* kSection = "IDD_ERRORDLG";

// The order of the items matters: showError takes items[1].text and the caption as fallback texts
// for its plain message box.
const DialogTemplate kErrorDialog{
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    0,
    0,
    250,
    120,
    "Connection Error",
    nullptr,
    0,
    {
        {IDC_ICONINFO, WC_STATIC, "", SS_ICON, 10, 10, 20, 20},
        {IDC_S_ERRMSG, WC_STATIC,
         "The connection with the unit failed. \n\n1. Check the unit is turned ON.\n2. Check the "
         "connection between the unit and PC.",
         SS_LEFT, 40, 10, 200, 80},
        {IDC_B_SELECT, WC_BUTTON, "D&evice Select...", WS_TABSTOP | BS_PUSHBUTTON, 10, 98, 70, 14,
         0, true},
        {IDC_B_IPCHANGE, WC_BUTTON, "&IP Change...", WS_TABSTOP | BS_PUSHBUTTON, 88, 98, 70, 14, 0,
         true},
        {IDC_B_EXIT, WC_BUTTON, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 170, 98, 70, 14},
    }};

const DialogResource kDialogs[] = {{IDD_ERRORDLG, &kErrorDialog}};

const StringResource kStrings[] = {
    {IDS_ERRMSG_DEVICE, "If you wish to change the target device, select 'Device Select'."},
    {IDS_ERRMSG_IP, "IP Address of the unit might be changed.\n    If you wish to search it "
                    "automatically, select 'IP Change' and retry."},
    {IDS_ERRMSG_LOADDLL, "Load DLL Error."},
    {IDS_ERRMSG_UNKNOWN, "Unknown Error."},
    {IDS_ERRMSG_MEMORY, "Memory Error."},
    {IDS_ERRMSG_ERROR, "Error"},
    {IDS_ERRMSG_NUM_THIRD, "\n3. "},
    {IDS_ERRMSG_NUM_FOURTH, "\n4. "},
};

_res_def g_messages[] = {
    {IDS_ERRMSG_DEVICE, "Message", "IDS_ERRMSG_DEVICE"},
    {IDS_ERRMSG_IP, "Message", "IDS_ERRMSG_IP"},
    {IDS_ERRMSG_LOADDLL, "Message", "IDS_ERRMSG_LOADDLL"},
    {IDS_ERRMSG_UNKNOWN, "Message", "IDS_ERRMSG_UNKNOWN"},
    {IDS_ERRMSG_MEMORY, "Message", "IDS_ERRMSG_MEMORY"},
    {IDS_ERRMSG_ERROR, "Message", "IDS_ERRMSG_ERROR"},
    {IDS_ERRMSG_NUM_THIRD, "Message", "IDS_ERRMSG_NUM_THIRD"},
    {IDS_ERRMSG_NUM_FOURTH, "Message", "IDS_ERRMSG_NUM_FOURTH"},
};

const orvia::common::DialogControlKey kErrorKeys[] = {{IDC_B_EXIT, "IDC_B_EXIT"},
                                                      {IDC_ICONINFO, "IDC_ICONINFO"},
                                                      {IDC_B_SELECT, "IDC_B_SELECT"},
                                                      {IDC_B_IPCHANGE, "IDC_B_IPCHANGE"},
                                                      {IDC_S_ERRMSG, "IDC_S_ERRMSG"}};

// Called at the start of each run; the once flag keeps a second run in the same process from
// registering the tables again.
void registerResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterDialogs(kDialogs);
        AfxRegisterStringTable(kStrings);
    });
}

// The default m_starter. It does not wait for the new program, so watchpick can end while that one
// runs on.
void startDetached(const std::string& program, const std::vector<std::string>& args,
                   bool newGroup) {
    // The program comes first because the command line is expected to carry its own name as
    // argument 0.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // CreateProcess takes a writable command line, hence a named string passed through data().
    std::string line = base::joinCommandLine(all);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcess(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                      newGroup ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup,
                      &process)) {
        // Closing these handles does not end the process; it only gives up this side's references.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// The text part of a layout value ("text,x,y,cx,cy"), or the fallback.
std::string layoutText(CResIni& ini, const char* key, const std::string& fallback) {
    const std::string text(LPCSTR(ini.LoadCtrlStringEX(kSection, key)));
    return text.empty() ? fallback : text;
}

} // namespace

// ---- the connection-error dialog ----

BEGIN_MESSAGE_MAP(CErrorDlg, CDialog)
ON_BN_CLICKED(IDC_B_EXIT, OnExit)
ON_BN_CLICKED(IDC_B_SELECT, OnSelect)
ON_BN_CLICKED(IDC_B_IPCHANGE, OnIpChange)
END_MESSAGE_MAP()

CErrorDlg::CErrorDlg(CWatchpickApp& app, int result, int installed)
    : CDialog(IDD_ERRORDLG, nullptr), m_app(app), m_result(result), m_installed(installed) {}

// Builds the message in step with the buttons: each optional hint is appended together with
// showing the button it names. The base class call comes first, since the controls are used right
// after it.
BOOL CErrorDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = m_app.ini();
    orvia::common::ApplyDialogTexts(ini, kSection, kErrorKeys, m_font, this);
    SendDlgItemMessage(IDC_ICONINFO, STM_SETICON,
                       reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_INFORMATION)));
    // Both optional buttons start hidden, so a button without its hint is not offered.
    GetDlgItem(IDC_B_SELECT)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_B_IPCHANGE)->ShowWindow(SW_HIDE);
    // The text now in the control is the fallback when the layout has none for it.
    CString original;
    GetDlgItemText(IDC_S_ERRMSG, original);
    m_message = layoutText(ini, "IDC_S_ERRMSG", std::string(LPCSTR(original)));
    bool selectShown = false;
    if (m_installed > 1) {
        m_message += m_app.text(IDS_ERRMSG_NUM_THIRD) + m_app.text(IDS_ERRMSG_DEVICE);
        GetDlgItem(IDC_B_SELECT)->ShowWindow(SW_SHOW);
        selectShown = true;
    }
    // The number depends on whether the device hint took 3. With two printers and kNoModelNetwork
    // the hints are 3 and 4; with one printer the address hint is 3 and only its button shows.
    if (m_result == kNoModelNetwork) {
        m_message += m_app.text(selectShown ? IDS_ERRMSG_NUM_FOURTH : IDS_ERRMSG_NUM_THIRD) +
                     m_app.text(IDS_ERRMSG_IP);
        GetDlgItem(IDC_B_IPCHANGE)->ShowWindow(SW_SHOW);
    }
    SetDlgItemText(IDC_S_ERRMSG, m_message.c_str());
    return TRUE;
}

void CErrorDlg::OnExit() {
    EndDialog(IDOK);
}

// showError compares DoModal's result with this value, and run then makes another pass.
void CErrorDlg::OnSelect() {
    EndDialog(int(kSelectAgain));
}

// Does not end the dialog, so the user can still pick a device or leave after the checker has
// started.
void CErrorDlg::OnIpChange() {
    m_app.startAddressChecker();
}

// ---- the program ----

CWatchpickApp::CWatchpickApp() : CWinApp("watchpick"), m_starter(startDetached) {}

// run's Release closes the handle and clears m_mutex through its reference, so after a run this
// finds null and does not close it twice.
CWatchpickApp::~CWatchpickApp() {
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

BOOL CWatchpickApp::InitInstance() {
    const std::vector<std::string> all = base::splitCommandLine(GetCommandLine());
    // Drops the program name; the empty test keeps the iterator from stepping past the end.
    const std::vector<std::string> args(all.begin() + (all.empty() ? 0 : 1), all.end());
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    run(args, std::filesystem::path(own).parent_path().string());
    return FALSE; // the program always ends here
}

std::string CWatchpickApp::text(UINT id) {
    return std::string(LPCSTR(m_ini.LoadStringEX(id, nullptr)));
}

void CWatchpickApp::writeSetting(const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The size counts the terminating NUL, as REG_SZ data should: "abc" is stored as 4 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(key);
}

std::string CWatchpickApp::readSetting(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    // The buffer is zeroed and its last byte held back from the query, so a value stored without a
    // NUL still ends. type starts at 0, which is not REG_SZ, so a query that leaves it untouched
    // gives an empty string.
    char value[256] = {};
    DWORD size = sizeof value - 1, type = 0;
    RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return type == REG_SZ ? std::string(value) : std::string();
}

void CWatchpickApp::message(const std::string& text, const std::string& caption) {
    ::MessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CWatchpickApp::startAddressChecker() {
    COrvInfo info;
    const std::string folder(LPCSTR(info.GetInstPath()));
    m_starter((std::filesystem::path(folder) / "addrcheck").string(), {}, true);
}

// Fills p from the printer named on the command line in the first pass, otherwise from the picker.
// After the user asks for another device, first is false, so the given name is not tried again.
int CWatchpickApp::selectOrCheck(const std::string& given, bool first, SELECTED_PRINTER& p) {
    int failure = 0;
    int result = kWatchable;
    if (!given.empty() && first) {
        result = checkGivenPrinter(given, p, &failure);
        if (failure != 0) {
            writeSetting("LastError", std::to_string(failure));
        }
        // The name is stored even when its check failed, and a later picker call receives it
        // through readSetting.
        if (result != kPickerMissing) {
            writeSetting("PrinterName", given);
        }
        return result;
    }
    Picker picker;
    if (!picker.has("SelectPrnDevice")) {
        return kPickerMissing;
    }
    const int code = picker.select(p, readSetting("PrinterName"));
    // Forces an end to the name before it is read as a C string below.
    p.printerName[sizeof p.printerName - 1] = 0;
    // 0 leaves kWatchable and 1 means cancelled. Another code, say 5, is stored as "5" in
    // LastError and becomes kNotFound.
    if (code == 1) {
        result = kCancelled;
    } else if (code != 0) {
        writeSetting("LastError", std::to_string(code));
        result = kNotFound;
    }
    if (p.printerName[0] != '\0') {
        writeSetting("PrinterName", p.printerName);
    }
    return result;
}

bool CWatchpickApp::showError(int result) {
    switch (result) {
    case kNotFound:
    case kNoModelLocal:
    case kNoModelNetwork: {
        int installed = Picker().installedPrinters();
        // The dialog is used when at least one of its optional buttons would show. With one
        // printer and kNoModelLocal neither would, so a message box is enough.
        if (installed > 1 || result == kNoModelNetwork) {
            CErrorDlg dialog(*this, result, installed);
            return dialog.DoModal() == kSelectAgain;
        }
        message(layoutText(m_ini, "IDC_S_ERRMSG", kErrorDialog.items[1].text),
                layoutText(m_ini, "ID_TITLE", kErrorDialog.caption));
        return false;
    }
    case kNoMemory:
        message(text(IDS_ERRMSG_MEMORY), text(IDS_ERRMSG_ERROR));
        return false;
    case kPickerMissing:
        ::MessageBox(nullptr, (text(IDS_ERRMSG_LOADDLL) + " - DEVPICKER.DLL").c_str(),
                     text(IDS_ERRMSG_ERROR).c_str(), MB_OK);
        return false;
    default:
        ::MessageBox(nullptr, text(IDS_ERRMSG_UNKNOWN).c_str(), text(IDS_ERRMSG_ERROR).c_str(),
                     MB_OK);
        return false;
    }
}

int CWatchpickApp::run(const std::vector<std::string>& args, const std::string& programFolder) {
    registerResources();
    m_mutex = CreateMutex(nullptr, TRUE, "watchpick");
    // Declared before the check below so that the early return also closes the handle.
    struct Release {
        HANDLE& h;
        ~Release() {
            if (h) {
                CloseHandle(h);
                h = nullptr;
            }
        }
    } release{m_mutex};
    // CreateMutex gives a valid handle even when the name exists, so the last error tells the two
    // cases apart and must be read before another call can change it.
    if (!m_mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Nothing marks a first instance's window, so there is none to bring forward.
        return kCancelled;
    }
    std::string given;
    // The bound leaves room for a value, so a trailing "-drv" is ignored. Case does not matter and
    // the last one wins: "-drv A -DRV B" gives B.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (strcasecmp(args[i].c_str(), "-drv") == 0) {
            given = args[i + 1];
        }
    }
    m_ini.InitIniFile((std::filesystem::path(programFolder) / "watchpick.INI").c_str());
    m_ini.InitStringTable(g_messages, int(std::size(g_messages)), nullptr);

    for (bool first = true;; first = false) {
        // Zeroed in each pass, so nothing of a rejected printer carries over.
        SELECTED_PRINTER printer{};
        int result = selectOrCheck(given, first, printer);
        std::vector<std::string> arguments;
        if (result == kWatchable) {
            bool lanlinkMissing = false;
            std::optional<std::string> model;
            {
                // Asking the device takes a while.
                CWaitCursor wait;
                model = deviceModel(printer, &lanlinkMissing);
                if (model) {
                    arguments = statwatchArguments(printer, *model);
                }
            }
            if (lanlinkMissing) {
                ::MessageBox(nullptr, (text(IDS_ERRMSG_LOADDLL) + " - LANLINK.DLL").c_str(),
                             text(IDS_ERRMSG_ERROR).c_str(), MB_OK);
            }
            // Covers both no model and a model that yields no arguments. The port kind decides
            // whether showError offers the address checker.
            if (arguments.empty()) {
                result = printer.kind == kPortNetwork ? kNoModelNetwork : kNoModelLocal;
            }
        }
        if (result == kWatchable) {
            COrvInfo info;
            m_starter(std::string(LPCSTR(info.GetStatwatchPath())), arguments, false);
            return result;
        }
        // A cancelled selection ends without a message.
        if (result == kCancelled || !showError(result)) {
            return result;
        }
    }
}

} // namespace orvia::monitor::watchpick
