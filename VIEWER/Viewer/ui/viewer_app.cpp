// The Viewer's start and end.
#include "VIEWER/Viewer/ui/viewer_app.h"

#include "VIEWER/Viewer/hand_over.h"
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/scan_library.h"
#include "VIEWER/Viewer/work_folder.h"
#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/mfc/resources.h"

using namespace orvia::viewer;

namespace {
// Carries the program from its work folder to the removal of that folder. The constructor creates
// the folder; InitInstance loads the language module, settles a scan start, gathers the hand-over
// and the command line, and opens the frame where it last stood. ExitInstance takes the mark off
// the window, and the destructor clears the folder and frees the module. SetArguments has to come
// before InitInstance, which reads the arguments.
constexpr const char* kInstanceName = "WktViewer";
}

CViewerApp::CViewerApp() : CWinApp("Viewer") {
    m_szWorkFolder = CreateWorkFolder();
}

CViewerApp::~CViewerApp() {
    RemoveWorkFolder(m_szWorkFolder);
    SweepStaleWorkFolders(m_szWorkFolder, FileTimeNow());
    if (m_hLanguage)
        FreeLibrary(m_hLanguage);
}

void CViewerApp::SetArguments(int argc, char** argv) {
    m_arguments.assign(argv, argv + argc);
}

std::string CViewerApp::GetProgramFolder() const {
    char name[MAX_PATH];
    DWORD n = GetModuleFileName(nullptr, name, MAX_PATH);
    // A result of MAX_PATH means the name was cut off, so it counts as no path, just like a
    // failure.
    std::string path(name, n < MAX_PATH ? n : 0);
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

BOOL CViewerApp::LoadLanguageResource(const std::string& folder) {
    auto available = AvailableLanguageModules(folder);
    int index = ChooseLanguageModule(available, GetUserDefaultLangID());
    if (index < 0)
        return FALSE;
    // Only a module of the program's own folder, by its full path.
    m_hLanguage = LoadLibrary((folder + "/" + GetResourceDllName(index)).c_str());
    // If the module does not load, the resource handle stays as it was and the result is still
    // TRUE; FALSE means no module was chosen.
    if (m_hLanguage)
        AfxSetResourceHandle(m_hLanguage);
    return TRUE;
}

BOOL CViewerApp::InitInstance() {
    if (m_szWorkFolder.empty())
        return FALSE;
    if (!LoadLanguageResource(GetProgramFolder()))
        return FALSE;
    m_hInstanceMutex = CreateMutex(nullptr, TRUE, kInstanceName);
    // Read at once, before another call can change the last error. The handle stays open so that
    // later starts find the name.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    // Holds only when "-b" is the sole argument, as the first entry is the program itself. Without
    // it a second Viewer starts normally.
    if (m_arguments.size() == 2 && m_arguments[1] == "-b") {
        if (existed) {
            // The running Viewer scans; window properties do not cross processes here, so it is
            // found by its window class.
            if (HWND running = FindWindow(kFrameClass, nullptr)) {
                SetForegroundWindow(running);
                SendMessage(running, WM_COMMAND, kCmdScan, 0);
            }
            return FALSE;
        }
        m_bScanAtStart = 1;
    }
    SetRegistryKey("Arventa\\Orvia");
    m_help.SetHelpFile((std::string(COrvInfo().GetInstPath()) + "\\Viewer.chm").c_str());
    m_nHandOverCommand = TakeHandOver(m_cmdInfo);
    std::vector<char*> argv;
    // These pointers lead into m_arguments, which must not change while the command line is
    // parsed.
    for (auto& a : m_arguments)
        argv.push_back(a.data());
    m_cmdInfo.ParseCommandLine(int(argv.size()), argv.data());
    m_nStartMode = m_cmdInfo.m_nStartMode;

    auto* frame = new CMainFrame(FrameStart{m_szWorkFolder, m_nStartMode, m_nHandOverCommand,
                                            &m_cmdInfo, orvia::viewer::MakeScanLibraryControl});
    if (!frame->CreateFrame()) {
        frame->DestroyWindow();
        return FALSE;
    }
    m_pMainWnd = frame;
    int x = int(GetProfileInt("UserDefault", "MainWndX", 1));
    int y = int(GetProfileInt("UserDefault", "MainWndY", 1));
    // Despite their names, the CX and CY values are the right and bottom edges. The defaults 1, 1,
    // 640, 480 give a window of 639 by 479; edges too close or reversed give 100.
    int right = int(GetProfileInt("UserDefault", "MainWndCX", 640));
    int bottom = int(GetProfileInt("UserDefault", "MainWndCY", 480));
    int show = int(GetProfileInt("UserDefault", "showCmd", 1));
    if (show == 2 || show == 6)
        show = 9; // a Viewer never opens minimised
    frame->MoveWindow(x, y, std::max(right - x, 100), std::max(bottom - y, 100));
    frame->ShowWindow(show);
    frame->OpenPendingFiles();
    if (m_bScanAtStart)
        frame->PostMessage(WM_COMMAND, kCmdScan);
    SetProp(frame->m_hWnd, kInstanceName, reinterpret_cast<HANDLE>(1));
    m_bWindowMarked = 1;
    return TRUE;
}

void CViewerApp::WinHelp(DWORD_PTR data, UINT) {
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (data == 0x20064) {
        m_help.ShowHelpFile(main, HH_DISPLAY_TOPIC, 0, nullptr);
    } else if (data != 0x200D2) {
        m_help.ShowHelpFile(main, 15 /* HH_HELP_CONTEXT */, data, nullptr);
    }
}

void CViewerApp::ShowHelpContents() {
    m_help.ShowHelpFile(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, HH_DISPLAY_TOPIC, 0, nullptr);
}

int CViewerApp::ExitInstance() {
    // The property can be removed only while the window still exists.
    if (m_bWindowMarked && m_pMainWnd && m_pMainWnd->m_hWnd)
        RemoveProp(m_pMainWnd->m_hWnd, kInstanceName);
    m_bWindowMarked = 0;
    return CWinApp::ExitInstance();
}
