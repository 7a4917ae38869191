/*
 * Starts the monitor for one device and serves it until exit. InitInstance passes the arguments to
 * start, which reads Statwatch.ini, completes the device, loads the texts, initialises STATAPI and
 * looks for a window already open for that device; if there is none, it fetches the first results
 * and creates the frame. The order matters, because later steps use what earlier ones set: the
 * company name opens the profile, and the texts and model flags shape the accelerators.
 * PreTranslateMessage then sees keys and clicks ahead of the windows, and ExitInstance drops the
 * results before it frees STATAPI.
 */
#include "monitor/statwatch/ui/monitor_app.h"

#include "monitor/statwatch/formats.h"
#include "monitor/statwatch/text_format.h"
#include "monitor/statwatch/ui/main_frame.h"

#include "status/statapi/statapi.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/html_help.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvia::monitor::statwatch {

namespace {

// Set by the constructor and cleared by the destructor; theApp may be called only between the two.
CDeviceMonitorApp* g_app = nullptr;

// size is the longest value wanted: with 259 the buffer has 260 bytes, the last for the
// terminator. A missing file or key gives an empty string, and returning through c_str() drops the
// unused zero bytes.
std::string iniValue(const std::string& file, const char* key, DWORD size) {
    std::string buffer(size + 1, '\0');
    GetPrivateProfileString("Main", key, "", buffer.data(), size + 1, file.c_str());
    return buffer.c_str();
}

// start reads through this path and writePurchaseRecord writes through it, so both reach the same
// key for the model.
std::string purchaseKey(const std::string& company, const char* model) {
    return "Software\\" + company + "\\Device Monitor\\PurchaseInformation\\" + model;
}

// Tests by opening the file, so one that exists but may not be read by this user counts as absent.
bool readable(const std::string& path) {
    return std::ifstream(path).good();
}

} // namespace

CDeviceMonitorApp& theApp() {
    return *g_app;
}

CDeviceMonitorApp::CDeviceMonitorApp() : CWinApp("statwatch") {
    g_app = this;
}

CDeviceMonitorApp::~CDeviceMonitorApp() {
    // An older object that is destroyed late must not unregister a newer one.
    if (g_app == this) {
        g_app = nullptr;
    }
}

void CDeviceMonitorApp::showSetupError() const {
    ::MessageBox(nullptr,
                 "Failed to load the setup file.\r\nThe application will now close. Perform "
                 "installation again. ",
                 "Device Monitor", MB_OK | MB_ICONERROR);
}

BOOL CDeviceMonitorApp::InitInstance() {
    std::vector<std::string> args;
    const std::vector<std::string> all = orvia::base::splitCommandLine(GetCommandLine());
    // The first element is the program's own name and is dropped; an empty list adds 0 so that the
    // range stays valid.
    args.assign(all.begin() + (all.empty() ? 0 : 1), all.end());
    return start(args);
}

bool CDeviceMonitorApp::start(const std::vector<std::string>& args) {
    std::setlocale(LC_ALL, "");
    // One start sequence at a time across the user's monitors.
    for (;;) {
        // The existence of the name is the lock; nobody waits on the mutex or owns it. A handle to
        // an already existing mutex is closed at once, because holding it would keep the name
        // alive, and the loop tries again a second later.
        m_startMutex = CreateMutex(nullptr, FALSE, "Device Monitor Speed Wakeup Mutex");
        if (m_startMutex && GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
        if (m_startMutex) {
            CloseHandle(m_startMutex);
        }
        m_startMutex = nullptr;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Frees the name on each way out of start, early returns included. On the full path that is
    // after the frame window has been created, so a second start for the same device finds it with
    // FindWindow instead of opening another.
    struct ReleaseStart {
        HANDLE& h;
        ~ReleaseStart() {
            if (h) {
                CloseHandle(h);
                h = nullptr;
            }
        }
    } releaseStart{m_startMutex};

    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    m_folder = std::filesystem::path(own).parent_path().string();
    const std::string settings = m_folder + "/Statwatch.ini";
    const std::string language = iniValue(settings, "Language", 259);
    m_company = iniValue(settings, "Company", 255);
    m_iniTrapViewerKey = iniValue(settings, "RegKeyQTU", 255);
    if (language.empty()) {
        showSetupError();
        return false;
    }
    m_languageFile = m_folder + "/" + language;
    m_helpFile = m_folder + "/Statwatch.hlp";
    m_htmlHelpFile = m_folder + "/Statwatch.chm";
    // The profile is chosen by the company name, so the ini file has to be read first.
    m_profile = std::make_unique<MonitorProfile>(m_company);

    CommandLine line = parseCommandLine(args);
    // An empty command line opens the device list program instead, and the false return ends this
    // process.
    if (line.empty) {
        startDeviceList({"-REGIST"});
        return false;
    }
    SnmpDefaults defaults;
    defaults.community = m_profile->readString("SearchOption", "ComName", defaults.community);
    defaults.timeoutSeconds = m_profile->readInt("SearchOption", "TimeOutCDM", 3);
    if (!completeDevice(line, defaults)) {
        return false;
    }
    m_device = line.device;
    if (!m_texts.load(m_languageFile)) {
        showSetupError();
        return false;
    }
    // Comes before the STATAPI_Statwatch queries below. Since start can return before this point,
    // the flag tells ExitInstance whether STATAPI_Free is due.
    STATAPI_Init(&m_device);
    m_statapiLoaded = true;
    m_trapViewerAllowed = STATAPI_Statwatch_QTU(&m_device) != 0;

    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, purchaseKey(m_company, m_device.model).c_str(), 0,
                     KEY_READ, &key) == ERROR_SUCCESS) {
        // The key's existence alone sets present; a value missing below it leaves its field as it
        // was.
        m_purchase.present = 1;
        DWORD size = sizeof m_purchase.enabled, type = 0;
        RegQueryValueEx(key, "PurchaseURLLINK", nullptr, &type,
                        reinterpret_cast<BYTE*>(&m_purchase.enabled), &size);
        // One byte is held back and zeroed afterwards, because a registry string may be stored
        // without its terminator.
        size = sizeof m_purchase.url - 1;
        RegQueryValueEx(key, "Purchase", nullptr, &type, reinterpret_cast<BYTE*>(m_purchase.url),
                        &size);
        m_purchase.url[sizeof m_purchase.url - 1] = '\0';
        RegCloseKey(key);
    }

    // The class name is made from the company and the device, so the search finds a monitor of
    // this very device, and monitors of other devices can run beside it.
    const std::string windowClass = deviceKey(m_company, m_device);
    if (HWND other = FindWindow(windowClass.c_str(), nullptr)) {
        // A wake-up start posts a message in the WM_APP range (0x8000 + 0x65) and leaves the
        // reaction to the running window. An ordinary start brings that window forward itself,
        // showing it first if it is hidden. Either way this process then ends.
        if (line.wakeup) {
            PostMessage(other, 0x8065, 0, 0);
        } else {
            if (!IsWindowVisible(other)) {
                ::ShowWindow(other, SW_SHOW);
            }
            ::ShowWindow(other, SW_RESTORE);
            SetForegroundWindow(other);
        }
        return false;
    }
    m_watched = isWatched(*m_profile, m_device);
    m_simpleView = m_profile->readInt("Setting", "SimpleView", 1) == 1;
    m_hideSearch = STATAPI_Statwatch_HideSearch(&m_device) == 1;
    m_hideNextTime = STATAPI_Statwatch_HideNextTime(&m_device) == 1;
    // Needs the loaded texts, m_hideNextTime and the trap viewer settings, so it can't move above
    // them.
    buildViewAccelerators();
    // Both members get the same path, so helpFile then returns the model's file or nothing and
    // does not fall back to Statwatch.chm.
    if (const char* help = STATAPI_Statwatch_Help(&m_device); help && *help) {
        m_helpFile = m_htmlHelpFile = help; // the model's own help
    }
    m_results = std::make_unique<StatusResults>(statapiCalls(), m_device, *m_profile);
    m_results->wakeup = line.wakeup;

    firstContact();

    m_frame = new CMainFrame(*this);
    if (!m_frame->createFrame(windowClass)) {
        return false;
    }
    m_pMainWnd = m_frame;
    // The results get their window only once it exists; the fetches in firstContact ran with none
    // set.
    m_results->setWindow(m_frame);
    m_frame->ShowWindow(SW_SHOW);
    m_frame->UpdateWindow();
    return true;
}

// Asks for the status with waitSeconds at 1, so that a silent device does not hold up the window
// for its full wait, and then puts the old value back. Without an answer the other kinds are
// skipped, as each could cost another wait.
void CDeviceMonitorApp::firstContact() {
    const DWORD wait = m_device.waitSeconds;
    m_device.waitSeconds = 1;
    m_results->fetchStatus();
    m_device.waitSeconds = wait;
    if (!m_results->answering()) {
        return;
    }
    for (Kind k :
         {Kind::Options,  Kind::Status,   Kind::TonerTray,     Kind::DeviceInfo, Kind::Interpreters,
          Kind::Counters, Kind::Supplies, Kind::PrintSettings, Kind::ColorCalib, Kind::ImageArea,
          Kind::Finisher, Kind::Scanner,  Kind::Fax,           Kind::NetInfo,    Kind::Tcp,
          Kind::NetWare,  Kind::Smb,      Kind::AppleTalk,     Kind::Rendezvous, Kind::ServerInfo,
          Kind::TonerCap, Kind::IPv6}) {
        m_results->fetch(k);
    }
}

int CDeviceMonitorApp::ExitInstance() {
    for (HACCEL* table : {&m_smallAccelerators, &m_fullAccelerators}) {
        // start may have returned before the tables were built, so a null handle is normal here.
        if (*table) {
            DestroyAcceleratorTable(*table);
            *table = nullptr;
        }
    }
    m_smallEntries.reset();
    m_fullEntries.reset();
    if (m_results) {
        // Detached before the results are destroyed, so that they no longer hold a pointer to the
        // frame while they go.
        m_results->setWindow(nullptr);
    }
    // The results were built with the STATAPI calls and must be gone before STATAPI_Free.
    m_results.reset();
    if (m_statapiLoaded) {
        STATAPI_Free();
        m_statapiLoaded = false;
    }
    return CWinApp::ExitInstance();
}

BOOL CDeviceMonitorApp::PreTranslateMessage(MSG* msg) {
    if (m_results && (msg->message == WM_KEYDOWN || msg->message == WM_LBUTTONDOWN ||
                      msg->message == WM_RBUTTONDOWN)) {
        // The user touched the window: it no longer closes or hides by itself.
        m_results->wakeup = false;
        m_results->shownByError = false;
    }
    // Tested after the two flags are cleared: a key or click in a modal dialog still counts as the
    // user's touch, but F1, F5 and the view accelerators are off while it runs.
    if (m_modal) {
        return CWinApp::PreTranslateMessage(msg);
    }
    if (msg->message == WM_KEYDOWN && m_frame && m_frame->m_hWnd) {
        // VK_F1 is 0x70, so this is 0x74, VK_F5. It posts 32773, the command that
        // ACCEL_IDC_BUTTN_REFRESH also carries.
        if (msg->wParam == VK_F1 + 4) {
            m_frame->PostMessage(WM_COMMAND, 32773, 0);
            return TRUE;
        }
        if (msg->wParam == VK_F1) {
            m_frame->PostMessage(WM_COMMAND, 32772, 0);
            return TRUE;
        }
    }
    // Each view has its own table, since its section of the language file may assign other keys.
    // TRUE keeps a translated message from being dispatched a second time.
    if (m_frame && m_frame->m_hWnd && m_frame->shownView()) {
        HACCEL view = m_frame->shownView()->full() ? m_fullAccelerators : m_smallAccelerators;
        if (view && TranslateAccelerator(m_frame->m_hWnd, view, msg)) {
            return TRUE;
        }
    }
    return CWinApp::PreTranslateMessage(msg);
}

// The views' six accelerators, from the language file's view sections; the trap viewer's
// when there is no viewer, and the next-time box's when the model hides it, are left out.
void CDeviceMonitorApp::buildViewAccelerators() {
    // Asked once and used for both tables, because each call goes to the registry and the disk.
    const bool viewer = trapViewerAvailable();
    auto build = [&](const char* section, std::unique_ptr<ACCEL[]>& entries) -> HACCEL {
        _res_def defs[6] = {{32779, section, "ACCEL_IDC_BUTTN_QTU"},
                            {32774, section, "ACCEL_IDC_BUTTN_SEARCH"},
                            {32775, section, "ACCEL_IDC_BUTTN_SWITCHVIEW"},
                            {32773, section, "ACCEL_IDC_BUTTN_REFRESH"},
                            {32777, section, "ACCEL_IDC_CHBOX_NEXTTIME"},
                            {32778, section, "ACCEL_IDC_BUTTN_URL"}};
        // The names are blanked rather than removed, so the array keeps its six places. Index 0 is
        // the trap viewer and index 4 the next-time box; reordering defs means changing these
        // indexes too.
        if (!viewer) {
            defs[0].section = defs[0].key = "";
        }
        if (m_hideNextTime) {
            defs[4].section = defs[4].key = "";
        }
        entries.reset(m_texts.ini().InitAcceleratorTable(defs, 6));
        if (!entries) {
            return nullptr;
        }
        // Entries with cmd 0 are left out, so the table is packed: if two of the six are 0, it
        // gets four. With none left the result is null, which PreTranslateMessage and ExitInstance
        // both accept.
        std::vector<ACCEL> used;
        for (int i = 0; i < 6; ++i) {
            if (entries[std::size_t(i)].cmd != 0) {
                used.push_back(entries[std::size_t(i)]);
            }
        }
        return used.empty() ? nullptr : CreateAcceleratorTable(used.data(), int(used.size()));
    };
    m_smallAccelerators = build("IDD_DEVICEMONITOR_FORM_SMALL", m_smallEntries);
    m_fullAccelerators = build("IDD_DEVICEMONITOR_FORM", m_fullEntries);
}

bool CDeviceMonitorApp::readLayoutSize(const char* section, const char* key, RECT* size) const {
    long cx = 0, cy = 0;
    // On failure *size keeps what the caller put there.
    if (!layoutSize(m_texts.value(section, key), &cx, &cy)) {
        return false;
    }
    *size = RECT{0, 0, LONG(cx), LONG(cy)};
    return true;
}

std::string CDeviceMonitorApp::GetVersionText() {
    char version[256] = {};
    m_texts.ini().GetIniString("Main", "Version", "", version, sizeof version);
    return monitor::programVersionLine(text(998), version);
}

std::string CDeviceMonitorApp::helpFile() const {
    for (const std::string& file : {m_htmlHelpFile, m_helpFile}) {
        if (!file.empty() && readable(file)) {
            return file;
        }
    }
    return {};
}

void CDeviceMonitorApp::openHelp() const {
    const std::string file = helpFile();
    // An empty name, meaning no help file, ends here. The test also guards the index below: size()
    // is unsigned, so subtracting 3 from a shorter length would wrap round. In "Statwatch.chm" the
    // character tested is the "c", in "Statwatch.hlp" the "h".
    if (file.size() < 3) {
        return;
    }
    // An HTML help file (its third-last character a "c") opens at its contents in HTML Help,
    // any other with WinHelp.
    if (std::tolower(static_cast<unsigned char>(file[file.size() - 3])) == 'c') {
        HtmlHelpA(nullptr, file.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
    } else {
        ::WinHelp(m_frame ? m_frame->m_hWnd : nullptr, file.c_str(), HELP_CONTENTS, 0);
    }
}

// m_watched changes only when the device was added. A full list is reported to the user, provided
// the frame exists; other failures are left to the caller through the false return.
bool CDeviceMonitorApp::addToWatchList() {
    switch (statwatch::addToWatchList(*m_profile, m_device)) {
    case WatchAdd::Added:
        m_watched = true;
        return true;
    case WatchAdd::Full:
        if (m_frame) {
            m_frame->MessageBox(text(900).c_str(), text(129).c_str(), MB_OK | MB_ICONERROR);
        }
        return false;
    case WatchAdd::Failed:
        return false;
    }
    return false;
}

void CDeviceMonitorApp::removeFromWatchList() {
    statwatch::removeFromWatchList(*m_profile, m_device);
    m_watched = false;
}

// Looks in the registry and on the disk at each call and, as a side effect, sets
// m_trapViewerFolder, from which startTrapViewer builds its path.
bool CDeviceMonitorApp::trapViewerAvailable() {
    if (!m_trapViewerAllowed) {
        return false;
    }
    // A std::string can't be built from a null pointer; a null key becomes an empty name, which
    // the loop skips.
    const std::string modelKey =
        STATAPI_Statwatch_RegKeyQTU(&m_device) ? STATAPI_Statwatch_RegKeyQTU(&m_device) : "";
    // The model's key is tried before the ini file's RegKeyQTU. The first one that opens decides
    // the answer, even if its folder holds no viewer.
    for (const std::string& name : {modelKey, m_iniTrapViewerKey}) {
        HKEY key = nullptr;
        if (name.empty() ||
            RegOpenKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            continue;
        }
        char folder[256] = {};
        DWORD size = sizeof folder - 1, type = 0;
        RegQueryValueEx(key, "Directory Path", nullptr, &type, reinterpret_cast<BYTE*>(folder),
                        &size);
        RegCloseKey(key);
        m_trapViewerFolder = folder;
        return readable(m_trapViewerFolder + "/trapglance.exe") ||
               readable(m_trapViewerFolder + "/trapglance");
    }
    return false;
}

// Opens an existing key and does not create one, so a model without a purchase key gives false.
// m_purchase is replaced only after both values are written, so the cached record does not run
// ahead of the registry.
bool CDeviceMonitorApp::writePurchaseRecord(const PurchaseRecord& record) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, purchaseKey(m_company, m_device.model).c_str(), 0,
                     KEY_WRITE, &key) != ERROR_SUCCESS) {
        return false;
    }
    // The length given for the address includes its terminator: ten characters are written as 11
    // bytes.
    const bool ok =
        RegSetValueEx(key, "PurchaseURLLINK", 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&record.enabled),
                      sizeof record.enabled) == ERROR_SUCCESS &&
        RegSetValueEx(key, "Purchase", 0, REG_SZ, reinterpret_cast<const BYTE*>(record.url),
                      DWORD(strnlen(record.url, sizeof record.url - 1) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (ok) {
        m_purchase = record;
    }
    return ok;
}

bool CDeviceMonitorApp::showDevicePage() {
    return STATAPI_Statwatch_IsShowDevicePage(&m_device) != 0;
}
bool CDeviceMonitorApp::showNetworkPage() {
    return STATAPI_Statwatch_IsShowNetworkPage(&m_device) != 0;
}
bool CDeviceMonitorApp::showLinksPage() {
    return STATAPI_Statwatch_IsShowLinksPage(&m_device) != 0;
}

void CDeviceMonitorApp::startDeviceList(const std::vector<std::string>& args) const {
    // Uses m_folder, so start calls this only after it has worked out its own folder.
    const std::string program = m_folder + "/statlist";
    const std::string parameters = orvia::base::joinCommandLine(args);
    ShellExecute(nullptr, nullptr, program.c_str(),
                 parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void CDeviceMonitorApp::startTrapViewer() {
    if (!trapViewerAvailable()) {
        return;
    }
    const std::string program = m_trapViewerFolder + "/trapglance";
    const std::string parameters = orvia::base::joinCommandLine(trapViewerArguments(m_device));
    ShellExecute(nullptr, nullptr, program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

bool CDeviceMonitorApp::openWebAddress(const std::string& url) {
    // Comes first because the "open" verb would start a program or a document just as readily.
    if (!isWebAddress(url.c_str())) {
        return false;
    }
    // ShellExecute's handle is really a number: above 32 means success, 32 and below are error
    // codes.
    return reinterpret_cast<std::intptr_t>(
               ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace orvia::monitor::statwatch
