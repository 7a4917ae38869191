// CSettingApp: the settings program's start. One instance per session: a second start finds
// the first by its window property, brings it to the front and hands it its request; the first
// shows the sheet until OK or Cancel.
#pragma once

#include "common/HtmlHelpCtrl.h"
#include "common/OrvInfo.h"
#include "common/RegOpe.h"
#include "common/ResIni.h"
#include "launcher/prefsapp/setting_request.h"
#include "platform/mfc/app.h"

#include <string>
#include <vector>

namespace orvia::launcher {

class CSettingApp : public CWinApp {
public:
    CSettingApp();
    ~CSettingApp() override;

    // The program's arguments, the program first (its name names the mutex and the property).
    void SetArguments(int argc, char** argv);
    BOOL InitInstance() override;
    // Deletes the scan keys of the older layout.
    int ExitInstance() override;

    // The start's steps, in order.
    // True when an instance was running already: it was brought to the front and, with a
    // command line, given the request. This instance then ends.
    bool HandOverToRunningInstance();
    // A "-drv" printer the spooler can open becomes the target device of both kinds.
    void StoreRequestedDevice();
    // The language INI beside the program and the help file of the installation.
    void LoadTexts(const std::string& programFolder);
    // The sheet on the request's page, modal; what DoModal returned.
    INT_PTR RunSheet();

    // The program's name: the mutex's and the window property's.
    const std::string& ProgramName() const { return m_programName; }
    // A text of the message table, from the INI or built in.
    CString Text(UINT id);

    SETTINGREQUEST m_request{};
    bool m_commandLineGiven{false};
    CResIni m_resIni;
    CHtmlHelpCtrl m_help;
    CRegOpe m_reg;
    COrvInfo m_info;
    std::string m_iniPath;

private:
    std::vector<std::string> m_arguments;
    std::string m_programName{"prefsapp"};
    HANDLE m_instanceMutex{};
};

// The program object while it exists.
CSettingApp* SettingApp();

} // namespace orvia::launcher
