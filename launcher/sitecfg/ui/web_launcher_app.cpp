/*
 * Takes the program from its command line to a shown main window. InitInstance hands start the
 * arguments and the program's folder; start reads the settings and texts into m_settings and
 * m_ini, lets CheckCommandLine answer requests that need no window, and only then makes the frame.
 * A false from start means that no first search has begun.
 */
#include "launcher/sitecfg/ui/web_launcher_app.h"

#include "launcher/sitecfg/ui/main_frame.h"
#include "launcher/sitecfg/ui/resources.h"

#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"

#include <clocale>
#include <filesystem>

namespace orvia::launcher::sitecfg {

CWebLauncherApp::CWebLauncherApp() : CWinApp("sitecfg") {}

CWebLauncherApp::~CWebLauncherApp() = default;

std::string CWebLauncherApp::text(UINT id) {
    return std::string(LPCSTR(m_ini.LoadStringEX(id, nullptr)));
}

void CWebLauncherApp::showStartError() const {
    CString text, caption;
    text.LoadString(IDS_START_ERROR);
    caption.LoadString(IDS_APP_TITLE);
    ::MessageBox(nullptr, LPCSTR(text), LPCSTR(caption), MB_OK | MB_ICONSTOP);
}

BOOL CWebLauncherApp::InitInstance() {
    const std::vector<std::string> all = orvia::base::splitCommandLine(GetCommandLine());
    // The first element is the program itself; an empty list has none to skip, and begin() + 1
    // would be out of range.
    const std::vector<std::string> args(all.begin() + (all.empty() ? 0 : 1), all.end());
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    return start(orvia::base::joinCommandLine(args),
                 std::filesystem::path(own).parent_path().string());
}

int CWebLauncherApp::CheckCommandLine(const std::string& commandLine) {
    const CommandLineRequest request = ParseCommandLine(commandLine);
    switch (request.kind) {
    case CommandLineRequest::Window:
        return 1;
    case CommandLineRequest::OpenAddress:
        OpenPage(m_settings.folder, DevicePageAddress(request.address));
        return 0;
    case CommandLineRequest::Invalid:
        break;
    }
    // Without a language file the general start error, loaded from the program's resources, takes
    // the place of the invalid-parameter text.
    if (m_haveLanguage) {
        ::MessageBox(nullptr, text(IDS_INVALID_PARAM).c_str(), text(IDS_APP_TITLE).c_str(),
                     MB_OK | MB_ICONSTOP);
    } else {
        showStartError();
    }
    return 0;
}

bool CWebLauncherApp::start(const std::string& commandLine, const std::string& programFolder) {
    std::setlocale(LC_ALL, "");
    registerResources();
    const std::string iniPath = (std::filesystem::path(programFolder) / "sitecfg.ini").string();
    m_settings.folder = programFolder;
    m_settings.company = ReadCompany(iniPath);
    if (m_settings.company.empty()) {
        showStartError();
        return false;
    }
    // The language texts are wanted already by the invalid-parameter message.
    const bool modelsRead = m_settings.ReadModelTable(iniPath);
    auto messages = messageDefinitions();
    auto tips = tooltipDefinitions();
    // The file name is tested first, so InitIniFile runs only when a language file is set.
    m_haveLanguage = m_settings.settings.languageFile[0] != 0 &&
                     m_ini.InitIniFile(m_settings.languagePath().c_str()) == 0;
    if (m_haveLanguage) {
        m_ini.InitStringTable(messages.data(), int(messages.size()), nullptr);
        m_ini.InitToolTipString(tips.data(), int(tips.size()));
    } else {
        m_ini.InitStringTable(messages.data(), int(messages.size()), nullptr);
    }
    // This comes before the test of modelsRead and m_haveLanguage, so an address on the command
    // line is opened even when either of them is false.
    if (CheckCommandLine(commandLine) == 0) {
        return false;
    }
    m_settings.ReadSearchSettings();
    if (!modelsRead || !m_haveLanguage) {
        showStartError();
        return false;
    }
    m_frame = new CMainFrame(*this);
    if (!m_frame->createFrame()) {
        m_frame = nullptr;
        return false;
    }
    m_pMainWnd = m_frame;
    HKEY key{};
    DWORD zoom = 0, size = sizeof zoom, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey().c_str(), 0, KEY_QUERY_VALUE, &key) == 0) {
        RegQueryValueEx(key, "MainZoom", nullptr, &type, reinterpret_cast<BYTE*>(&zoom), &size);
        RegCloseKey(key);
    }
    // type stays 0 when the key or the value is missing, so the window opens at normal size; only
    // a REG_DWORD of 1 maximizes it. A string value "1" does not.
    m_frame->ShowWindow(type == REG_DWORD && zoom == 1 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    m_frame->UpdateWindow();
    m_frame->startFirstSearch();
    return true;
}

int CWebLauncherApp::ExitInstance() {
    // The frame is not deleted here; only the pointer is dropped.
    m_frame = nullptr;
    return CWinApp::ExitInstance();
}

} // namespace orvia::launcher::sitecfg
