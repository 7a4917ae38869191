// CViewerApp: the Viewer's program object. Everything before the first window and after the
// last: the work folder, the language module, the scan start's single-instance rule, the fax
// program's hand-over, the command line, the main frame and its placement.
#pragma once

#include "VIEWER/Viewer/command_line.h"
#include "common/HtmlHelpCtrl.h"
#include "platform/mfc/app.h"

#include <string>
#include <vector>

class CMainFrame;

class CViewerApp : public CWinApp {
public:
    CViewerApp();
    ~CViewerApp() override;

    // The program's arguments (main hands them over before AfxWinMain).
    void SetArguments(int argc, char** argv);
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Help the frame and the class library ask for: 0x20064 (the About box) shows the help
    // file's contents, 0x200D2 (the main window) nothing, any other datum that topic.
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;
    // The help file's contents (Help > Contents, F1 in the main window).
    void ShowHelpContents();

    // The language module beside the program; FALSE when there is none.
    BOOL LoadLanguageResource(const std::string& programFolder);
    std::string GetProgramFolder() const;

    int m_bScanAtStart{0};
    std::string m_szWorkFolder;
    int m_nHandOverCommand{0};
    int m_nStartMode{orvia::viewer::START_NONE};
    CViewerCommandLineInfo m_cmdInfo;
    int m_bWindowMarked{0};
    HANDLE m_hInstanceMutex{};
    HMODULE m_hLanguage{};
    CHtmlHelpCtrl m_help;

private:
    std::vector<std::string> m_arguments;
};
