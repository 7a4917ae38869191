// CWinApp: the program object. AfxWinMain makes the Qt application, runs InitInstance and,
// if that says so, the message loop; the profile functions read and write the program's INI
// file (m_pszProfileName) or, after SetRegistryKey, its key under HKEY_CURRENT_USER
// (Software\<registry key>\<m_pszProfileName>, the program's name unless it sets another).
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/wnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count) { return FALSE; }
    // Help the class library asks for (CWnd::WinHelp). The layer has no help viewer of its own:
    // a program that has a help file overrides this.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) {}

    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    void SetRegistryKey(LPCSTR key);
    BOOL ParseCommandLineArgs(int argc, char** argv);

    LPCSTR m_pszAppName{};
    LPCSTR m_pszExeName{};
    LPCSTR m_pszProfileName{};
    LPCSTR m_pszRegistryKey{};
    LPSTR m_lpCmdLine{};
    int m_nCmdShow{SW_SHOWNORMAL};
    HINSTANCE m_hInstance{};
    CWnd* m_pMainWnd{};
    int m_exitCode{0};

private:
    CString m_appName, m_exeName, m_profileName, m_registryKey, m_cmdLine;
};

CWinApp* AfxGetApp();
LPCSTR AfxGetAppName();
// The program's entry: call from main().
int AfxWinMain(int argc, char** argv);
