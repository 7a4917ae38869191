/*
 * Starts the settings program and keeps it to one instance per program name. SetArguments has to
 * run first, since it sets the name used for the mutex, the window property and the INI file, and
 * parses the request. InitInstance then either hands that request to the running instance and
 * ends, or stores the requested device, loads the texts and shows the modal sheet.
 */
#include "launcher/prefsapp/ui/setting_app.h"

#include "launcher/prefsapp/device_choice.h"
#include "launcher/prefsapp/setting_resources.h"
#include "launcher/prefsapp/setting_services.h"
#include "launcher/prefsapp/ui/main_sheet.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

// A second start waits no longer than this for the first to take its request (the first may
// have to build its Scan page for it).
constexpr UINT kHandOverTimeoutMs = 30000;

// Carries the property name into findMarked and the window found back out, through the LPARAM of
// EnumWindows.
struct Search {
    const char* name;
    HWND found;
};

BOOL CALLBACK findMarked(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (GetProp(hwnd, search->name) == nullptr) {
        return TRUE;
    }
    search->found = hwnd;
    // FALSE ends the enumeration, so the first marked window is the one used.
    return FALSE;
}

std::string ownFolder() {
    char own[MAX_PATH] = {};
    DWORD n = GetModuleFileName(nullptr, own, sizeof own);
    // A return value equal to the buffer size means the path was cut off; the folder is then empty
    // rather than wrong.
    return fs::path(std::string(own, n < sizeof own ? n : 0)).parent_path().string();
}

} // namespace

CSettingApp::CSettingApp() : CWinApp("prefsapp"), m_reg(HKEY_CURRENT_USER) {}

CSettingApp::~CSettingApp() {
    if (m_instanceMutex) {
        // The handle stays open for the life of the program object, so the mutex exists as long as
        // the sheet can be shown.
        CloseHandle(m_instanceMutex);
    }
}

CSettingApp* SettingApp() {
    return dynamic_cast<CSettingApp*>(AfxGetApp());
}

void CSettingApp::SetArguments(int argc, char** argv) {
    m_arguments.assign(argv, argv + argc);
    if (!m_arguments.empty()) {
        // A path ending in "prefsapp.exe" gives "prefsapp". A copy under another file name
        // therefore counts as a different program with its own instance and its own INI.
        std::string name = fs::path(m_arguments[0]).stem().string();
        if (!name.empty()) {
            m_programName = name;
        }
    }
    m_commandLineGiven = ParseCommandLine(m_arguments, &m_request);
}

bool CSettingApp::HandOverToRunningInstance() {
    // The mutex is never owned; its mere existence is the sign. CreateMutex also succeeds when it
    // exists already, so GetLastError must be read straight after it.
    m_instanceMutex = CreateMutex(nullptr, FALSE, m_programName.c_str());
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    Search search{m_programName.c_str(), nullptr};
    EnumWindows(findMarked, reinterpret_cast<LPARAM>(&search));
    HWND first = search.found;
    if (first == nullptr) {
        return true; // still starting: nothing to hand over to
    }
    if (IsIconic(first)) {
        ShowWindow(first, SW_RESTORE);
    }
    SetForegroundWindow(first);
    // An open message box or dialog of the first instance takes the input, so it goes in front of
    // the sheet.
    if (HWND popup = GetLastActivePopup(first); popup && popup != first) {
        SetForegroundWindow(popup);
    }
    if (m_commandLineGiven) {
        COPYDATASTRUCT data{0, sizeof m_request, &m_request};
        DWORD_PTR result = 0;
        // The call waits for the receiver, so m_request stays valid while it is read. The outcome
        // is not checked: this instance ends either way.
        SendMessageTimeout(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                           kHandOverTimeoutMs, &result);
    }
    return true;
}

void CSettingApp::StoreRequestedDevice() {
    std::string device = m_request.device;
    // A printer that cannot be opened leaves both stored choices as they were.
    if (CanOpenPrinter(device)) {
        StoreDevice(device, 1);
        StoreDevice(device, 2);
    }
}

void CSettingApp::LoadTexts(const std::string& programFolder) {
    res::RegisterResources();
    m_iniPath = (fs::path(programFolder) / (m_programName + ".INI")).string();
    m_resIni.InitIniFile(m_iniPath.c_str());
    auto table = res::MessageTable();
    std::vector<_res_def> defs(table.begin(), table.end());
    m_resIni.InitStringTable(defs.data(), int(defs.size()), nullptr);
    std::string install = base::toNativePath(std::string(m_info.GetInstPath()));
    m_help.SetHelpFile((fs::path(install) / "Orvia.chm").string().c_str());
}

CString CSettingApp::Text(UINT id) {
    return m_resIni.LoadStringEX(id, nullptr);
}

INT_PTR CSettingApp::RunSheet() {
    CPropSheetMainSetting sheet(*this);
    m_pMainWnd = &sheet;
    INT_PTR result = sheet.DoModal();
    // The sheet is a local object, so the pointer must not outlive this call.
    m_pMainWnd = nullptr;
    return result;
}

BOOL CSettingApp::InitInstance() {
    if (HandOverToRunningInstance()) {
        return FALSE;
    }
    StoreRequestedDevice();
    LoadTexts(ownFolder());
    StartLpdManager();
    RunSheet();
    // FALSE in both cases: DoModal has already run its own message loop, and MFC must not start
    // another.
    return FALSE;
}

int CSettingApp::ExitInstance() {
    DeleteLegacyScanKeys();
    return CWinApp::ExitInstance();
}

} // namespace orvia::launcher
