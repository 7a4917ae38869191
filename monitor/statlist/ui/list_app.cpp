/*
 * Starts and ends statlist and holds the state its windows share. InitInstance only gathers the
 * arguments and the program folder; start() does the work in a fixed order, since the setup file
 * names the profile key, the mutex, the language file and the statwatch program that later steps
 * use. Starting monitors for the switch and finding an earlier instance both end the start before
 * a frame exists. Once the frame is up, it and its view reach options, results and texts through
 * this object, and ExitInstance releases what is left.
 */
#include "monitor/statlist/ui/list_app.h"

#include "monitor/statlist/ui/main_frame.h"
#include "monitor/statlist/ui/resources.h"
#include "monitor/statwatch/text_format.h"

#include "status/statapi/statapi.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/window.h"

#include <clocale>
#include <filesystem>

namespace orvia::monitor::statlist {

namespace {

CSetupForDeviceMonitorApp* g_app = nullptr;

} // namespace

// Valid only while an application object exists: the constructor sets the pointer and the
// destructor clears it, with no null check here.
CSetupForDeviceMonitorApp& statlistApp() {
    return *g_app;
}

CSetupForDeviceMonitorApp::CSetupForDeviceMonitorApp()
    : CWinApp("statlist"), m_calls(statapiCalls()), m_starter(startProgram) {
    g_app = this;
}

CSetupForDeviceMonitorApp::~CSetupForDeviceMonitorApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

void CSetupForDeviceMonitorApp::showSetupError() const {
    CString caption;
    caption.LoadString(IDR_MSGBOXTITLE); // the program's own text, never the language file's
    ::MessageBox(nullptr,
                 "Failed to load the setup file.\r\nThe application will now close. Perform "
                 "installation again. ",
                 LPCSTR(caption), MB_OK | MB_ICONSTOP);
}

BOOL CSetupForDeviceMonitorApp::InitInstance() {
    const std::vector<std::string> all = orvia::base::splitCommandLine(GetCommandLine());
    // Drops the program's own name, the first element; an empty command line gives an empty list
    // instead of stepping past the end.
    const std::vector<std::string> args(all.begin() + (all.empty() ? 0 : 1), all.end());
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    return start(args, std::filesystem::path(own).parent_path().string());
}

bool CSetupForDeviceMonitorApp::start(const std::vector<std::string>& args,
                                      const std::string& programFolder) {
    std::setlocale(LC_ALL, "");
    registerResources();
    m_setup = readSetupFile(programFolder);
    if (!m_setup.ok) {
        showSetupError();
        return false;
    }
    m_profile = std::make_unique<StatlistProfile>(m_setup.company);
    // The framework's profile is the same key: the frame keeps its toolbar layout there.
    SetRegistryKey(m_setup.company.c_str());
    // Has to follow SetRegistryKey, because MFC's own version sets the profile name from the
    // application name.
    m_pszProfileName = statwatch::kMonitorProfileName;
    m_options = m_profile->loadSearchOptions(m_setup);
    m_ipList = m_profile->loadIpList();
    m_monitor = m_profile->loadMonitorSetting();
    // Built here and not in the constructor, so that calls put in by setStatusCalls are the ones
    // it receives.
    m_search = std::make_unique<DeviceSearch>(m_calls, m_results);

    // Comes before the mutex check, so an open statlist window does not stop the monitors from
    // starting. When none was started, the program goes on to show its window.
    if (hasRegistSwitch(args) &&
        startWatchedMonitors(m_profile->shared(), m_setup.statwatchProgram(), m_starter) > 0) {
        return false;
    }

    // The mutex is never waited on; that its name exists is the whole signal, so the handle stays
    // open until ExitInstance.
    m_mutex = CreateMutex(nullptr, FALSE, m_setup.mutexName.c_str());
    if (m_mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        // The frame's window class carries the mutex name too, see createFrame. If no such window
        // is found, this start carries on.
        if (HWND first = FindWindow(m_setup.mutexName.c_str(), nullptr)) {
            ::ShowWindow(first, SW_RESTORE);
            SetForegroundWindow(first);
            return false;
        }
    }

    auto messages = messageDefinitions();
    auto tips = tooltipDefinitions();
    if (m_ini.InitIniFile(m_setup.languageIni().c_str()) != 0 ||
        !m_ini.InitStringTable(messages.data(), int(messages.size()), nullptr) ||
        !m_ini.InitToolTipString(tips.data(), int(tips.size()))) {
        showSetupError();
        return false;
    }

    // Not deleted here: an MFC frame deletes itself when its window is destroyed.
    m_frame = new CMainFrame(*this);
    if (!m_frame->createFrame()) {
        m_frame = nullptr;
        return false;
    }
    m_pMainWnd = m_frame;
    m_frame->ShowWindow(SW_SHOWNORMAL);
    m_frame->UpdateWindow();
    m_frame->startFirstSearch();
    return true;
}

int CSetupForDeviceMonitorApp::ExitInstance() {
    m_results.clear();
    m_ipList.clear();
    if (m_mutex) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
    // With other status calls put in, the library was not the one in use and is not freed.
    if (m_search && m_calls.init == statapiCalls().init) {
        STATAPI_Free();
    }
    m_frame = nullptr;
    return CWinApp::ExitInstance();
}

bool CSetupForDeviceMonitorApp::SaveSearchOptions() const {
    return m_profile->saveSearchOptions(m_options, m_ipList);
}

std::string CSetupForDeviceMonitorApp::GetIpEntry(int n) const {
    return n >= 0 && n < int(m_ipList.size()) ? m_ipList[std::size_t(n)] : std::string();
}

MONITOR_SETTING CSetupForDeviceMonitorApp::LoadMonitorSetting() {
    m_monitor = m_profile->loadMonitorSetting();
    return m_monitor;
}

bool CSetupForDeviceMonitorApp::SaveMonitorSetting() const {
    return m_profile->saveMonitorSetting(m_monitor);
}

bool CSetupForDeviceMonitorApp::startMonitor(const STATAPI_DEVICE& device) const {
    const std::vector<std::string> args = monitorArguments(device);
    if (args.empty() || m_setup.statwatchProgram().empty()) {
        return false;
    }
    m_starter(m_setup.statwatchProgram(), args);
    return true;
}

std::string CSetupForDeviceMonitorApp::text(UINT id) {
    return std::string(LPCSTR(m_ini.LoadStringEX(id, nullptr)));
}

std::string CSetupForDeviceMonitorApp::GetVersionText() {
    char version[256] = {};
    m_ini.GetIniString("Main", "Version", "", version, sizeof version);
    const std::string format = text(IDS_STR_VERSIONFORMAT);
    if (format.empty()) {
        return {};
    }
    // Skips one leading quote, so "1.2 becomes 1.2. The local name hides text(), which is why the
    // format is fetched earlier.
    const char* text = version[0] == '"' ? version + 1 : version;
    return programVersionLine(format, text);
}

std::string CSetupForDeviceMonitorApp::helpPath(const char* extension) const {
    return (m_setup.folder / (std::string("Statlist.") + extension)).string();
}

} // namespace orvia::monitor::statlist
