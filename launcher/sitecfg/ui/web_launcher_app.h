// CWebLauncherApp: sitecfg's application object. It reads sitecfg.ini beside the program,
// answers the one command-line form that opens a device's page without a window, reads the
// search settings and model names, and makes the main window, which starts the first search.
#pragma once

#include "launcher/sitecfg/app_settings.h"

#include "common/ResIni.h"
#include "platform/mfc/app.h"

#include <string>
#include <vector>

namespace orvia::launcher::sitecfg {

class CMainFrame;

class CWebLauncherApp : public CWinApp {
public:
    CWebLauncherApp();
    ~CWebLauncherApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The start with this command line (without the program) from the program folder; false
    // when the program ends without a window.
    bool start(const std::string& commandLine, const std::string& programFolder);
    // 1 for an empty command line; 0 after handling any other.
    int CheckCommandLine(const std::string& commandLine);

    AppSettings& settings() { return m_settings; }
    CResIni& ini() { return m_ini; }
    // A text of the language file, or the program's own.
    std::string text(UINT id);
    CMainFrame* frame() const { return m_frame; }
    // The registry key of the window values.
    std::string settingsKey() const { return m_settings.appKey() + "\\Settings"; }

private:
    void showStartError() const;

    AppSettings m_settings;
    CResIni m_ini;
    bool m_haveLanguage{false};
    CMainFrame* m_frame{};
};

} // namespace orvia::launcher::sitecfg
