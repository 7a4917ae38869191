// The program object, its message loop and its profile.
#include "platform/mfc/app.h"

#include "platform/base/errors.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"
#include "platform/mfc/control.h"
#include "platform/mfc/keys.h"
#include "platform/window/application.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {
// Set by the CWinApp constructor and cleared by its destructor, so the Afx accessors and
// CWnd::WinHelp find null when no program object exists.
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() {
    return g_app;
}
LPCSTR AfxGetAppName() {
    return g_app ? g_app->m_pszAppName : "";
}
CWnd* AfxGetMainWnd() {
    return g_app ? g_app->m_pMainWnd : nullptr;
}

CWinApp::CWinApp(LPCSTR appName) {
    g_app = this;
    if (appName) {
        // The public pointer refers to the text held by m_appName, so the member is assigned
        // first. Without a name the pointer stays null until ParseCommandLineArgs falls back on
        // the executable's name.
        m_appName = appName;
        m_pszAppName = m_appName;
    }
}

CWinApp::~CWinApp() {
    // If another program object was built later, it has taken the pointer over, and destroying
    // this one must leave it alone.
    if (g_app == this) {
        g_app = nullptr;
    }
}

int CWinApp::ExitInstance() {
    return m_exitCode;
}

void CWnd::WinHelp(DWORD_PTR data, UINT command) {
    if (CWinApp* app = AfxGetApp()) {
        app->WinHelp(data, command);
    }
}

// TRUE tells Run that the message is used up, so it is neither translated nor dispatched.
BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    // The window the message is for, or one of its parents, may translate it (accelerators,
    // dialog keys), then the main window, unless the message belongs to a dialog.
    bool inDialog = false;
    if (orvia::mfc::walkPreTranslateTree(*msg, &inDialog)) {
        return TRUE;
    }
    // The handle test keeps the main window from being asked a second time about a message
    // addressed to itself, which the walk has already offered it.
    if (!inDialog && m_pMainWnd && m_pMainWnd->m_hWnd != msg->hwnd &&
        m_pMainWnd->PreTranslateMessage(msg)) {
        return TRUE;
    }
    return FALSE;
}

int CWinApp::Run() {
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        if (!PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // GetMessage returns 0 for WM_QUIT, whose wParam carries the exit code. It is stored before
    // ExitInstance runs because the base version returns m_exitCode.
    m_exitCode = static_cast<int>(msg.wParam);
    return ExitInstance();
}

BOOL CWinApp::ParseCommandLineArgs(int argc, char** argv) {
    // The directory and the last extension are dropped: "/opt/tool.bin" gives "tool".
    std::string exe = argc > 0 ? std::filesystem::path(argv[0]).stem().string() : "program";
    m_exeName = exe.c_str();
    m_pszExeName = m_exeName;
    if (!m_pszAppName) {
        m_appName = m_exeName;
        m_pszAppName = m_appName;
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!line.empty()) {
            line += ' ';
        }
        // Arguments with a space get their quotes back, so the two arguments a b and c become "a
        // b" c in m_lpCmdLine.
        line += a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
    }
    m_cmdLine = line.c_str();
    m_lpCmdLine = m_cmdLine.GetBuffer();
    return TRUE;
}

// Needs the program's name to be set already. AfxWinMain parses the command line before
// InitInstance, so a call from there finds it.
void CWinApp::SetRegistryKey(LPCSTR key) {
    m_registryKey = key ? key : "";
    m_pszRegistryKey = m_registryKey;
    // The profile is then the key named for the program, which a program may rename.
    m_pszProfileName = m_pszAppName;
}

namespace {

std::string profileFile(const CWinApp& app) {
    if (app.m_pszProfileName) {
        return app.m_pszProfileName;
    }
    return std::string(app.m_pszExeName ? app.m_pszExeName : "program") + ".ini";
}

// HKEY_CURRENT_USER\Software\<key>\<profile>\<section>, made on writing.
HKEY sectionKey(const CWinApp& app, LPCSTR section, bool create) {
    std::string path = std::string("Software\\") + app.m_pszRegistryKey + "\\" +
                       (app.m_pszProfileName ? app.m_pszProfileName : "") + "\\" + section;
    HKEY key = nullptr;
    // Reading only opens the key, so asking for a missing section creates nothing and the getters
    // return their default. The caller closes a key that is not null.
    LONG rc = create ? RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key)
                     : RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

bool useRegistry(const CWinApp& app) {
    // A null or empty registry key name means the INI file is used.
    return app.m_pszRegistryKey && *app.m_pszRegistryKey;
}

} // namespace

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
    if (useRegistry(*this)) {
        HKEY key = sectionKey(*this, section, false);
        CString out = defaultValue ? defaultValue : "";
        if (key) {
            DWORD type = 0, size = 0;
            if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
                type == REG_SZ) {
                // The extra zero byte ends the string even if the stored value has no terminator.
                std::string buf(size + 1, '\0');
                if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                                    &size) == ERROR_SUCCESS) {
                    out = buf.c_str();
                }
            }
            RegCloseKey(key);
        }
        return out;
    }
    std::string file = profileFile(*this);
    std::string buf(4096, '\0');
    for (;;) {
        DWORD n = ::GetPrivateProfileString(section, entry, defaultValue ? defaultValue : "",
                                            buf.data(), DWORD(buf.size()), file.c_str());
        // A result of size - 1 means the text may have been cut: 4095 characters in 4096 bytes
        // lead to a retry with 16384. Growth ends at 4194304 bytes, the first size above 1 << 20,
        // and whatever fitted is returned.
        if (n + 1 < buf.size() || buf.size() > (1u << 20)) {
            return CString(buf.c_str());
        }
        buf.resize(buf.size() * 4);
    }
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
    if (useRegistry(*this)) {
        HKEY key = sectionKey(*this, section, false);
        UINT out = UINT(defaultValue);
        if (key) {
            DWORD type = 0, value = 0, size = sizeof value;
            // A value that is missing, longer than four bytes or not a REG_DWORD leaves the
            // default in place.
            if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                &size) == ERROR_SUCCESS &&
                type == REG_DWORD) {
                out = value;
            }
            RegCloseKey(key);
        }
        return out;
    }
    return ::GetPrivateProfileInt(section, entry, defaultValue, profileFile(*this).c_str());
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
    if (useRegistry(*this)) {
        HKEY key = sectionKey(*this, section, true);
        if (!key) {
            return FALSE;
        }
        // A null value deletes the entry. Otherwise the length includes the terminator, as REG_SZ
        // data should.
        LONG rc = value ? RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                        DWORD(std::strlen(value) + 1))
                        : RegDeleteValue(key, entry);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    return ::WritePrivateProfileString(section, entry, value, profileFile(*this).c_str());
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
    if (useRegistry(*this)) {
        HKEY key = sectionKey(*this, section, true);
        if (!key) {
            return FALSE;
        }
        // Negative numbers keep their bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns
        // that UINT, which converts back to -1.
        DWORD v = DWORD(value);
        LONG rc =
            RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    return WriteProfileString(section, entry, std::to_string(value).c_str());
}

int AfxWinMain(int argc, char** argv) {
    static int qtArgc;
    // Qt's application object keeps a reference to argc, so the count lives in a static rather
    // than in this function's parameter.
    qtArgc = argc;
    orvia::window::needApplication(orvia::window::ApplicationKind::Widgets, qtArgc, argv);
    orvia::mfc::ensureMfc();
    CWinApp* app = AfxGetApp();
    // The program must have constructed its CWinApp before this call, usually as a global object.
    if (!app) {
        return 1;
    }
    app->ParseCommandLineArgs(argc, argv);
    // InitInstance is skipped when InitApplication fails. Either failure ends the program without
    // a message loop, with the code from ExitInstance.
    if (!app->InitApplication() || !app->InitInstance()) {
        return app->ExitInstance();
    }
    return app->Run();
}
