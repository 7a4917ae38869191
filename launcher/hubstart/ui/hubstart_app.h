// CHubstartApp: the launcher's start: one instance per desktop, the language file, the help
// file, the command line and the main frame.
#pragma once

#include "common/HtmlHelpCtrl.h"
#include "launcher/hubstart/ui/launcher_context.h"
#include "platform/mfc/app.h"

#include <string>
#include <vector>

namespace orvia::launcher {

class CMainFrame;

// A second start: the first launcher's frame, found by its window property, is restored from
// the task tray when hidden and brought to the front. True when it was found.
bool BringFirstLauncherToFront();

class CHubstartApp : public CWinApp {
public:
    CHubstartApp();
    ~CHubstartApp() override;
    void SetArguments(int argc, char** argv);
    BOOL InitInstance() override;

    LauncherContext& context() { return m_context; }

private:
    std::vector<std::string> m_args;
    HANDLE m_mutex{};
    CLauncherIni m_texts;
    CHtmlHelpCtrl m_help;
    LauncherContext m_context;
};

} // namespace orvia::launcher
