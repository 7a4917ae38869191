// The start-up sequence. The mutex keeps one launcher per sysroot (its kernel objects are the
// sysroot's); a second start brings the first to the front and ends without handing anything
// over.
#include "launcher/hubstart/ui/hubstart_app.h"

#include "common/OrvInfo.h"
#include "launcher/hubstart/command_line.h"
#include "launcher/hubstart/texts.h"
#include "launcher/hubstart/ui/main_frame.h"
#include "platform/base/errors.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"

#include <filesystem>

namespace orvia::launcher {
namespace {

constexpr const char* kMutexName = "Orvia-Launcher";
constexpr UINT HH_HELP_CONTEXT = 0x000F;

struct Search {
    HWND found{};
};

// Returning FALSE ends the enumeration at the first match. The result travels back through the
// Search object, because EnumWindows itself reports FALSE when a callback stops it.
BOOL CALLBACK findByProperty(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    if (GetProp(hwnd, kInstanceProperty) != nullptr) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool BringFirstLauncherToFront() {
    Search search;
    EnumWindows(findByProperty, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return false;
    }
    // Visibility is tested before the minimised state. A hidden window gets a posted command, so
    // its own process does the restoring and this one doesn't wait for it.
    if (!IsWindowVisible(search.found)) {
        PostMessage(search.found, WM_COMMAND, ID_RESTORE, 0); // out of the task tray
    } else if (IsIconic(search.found)) {
        ShowWindow(search.found, SW_RESTORE);
    }
    SetForegroundWindow(search.found);
    return true;
}

CHubstartApp::CHubstartApp() : CWinApp("hubstart") {}

// The handle is held until the application object goes, which keeps the mutex's name taken for the
// whole run.
CHubstartApp::~CHubstartApp() {
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

// Must run before InitInstance, which parses the stored list. The program name stays in as the
// first element.
void CHubstartApp::SetArguments(int argc, char** argv) {
    m_args.assign(argv, argv + argc);
}

BOOL CHubstartApp::InitInstance() {
    m_mutex = CreateMutex(nullptr, TRUE, kMutexName);
    // CreateMutex returns a valid handle even when the name exists, so only the error code tells
    // the two cases apart, and it must be read before another call changes it.
    if (m_mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        BringFirstLauncherToFront();
        return FALSE;
    }
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    // Built from the program's own path, so the working directory doesn't matter.
    std::filesystem::path ini = std::filesystem::path(own).parent_path() / "hubstart.INI";
    m_texts.InitIniFile(ini.string().c_str());
    bindLauncherTexts(m_texts);
    m_context.texts = &m_texts;

    COrvInfo info;
    // The trailing backslash is part of the value; file names such as "Orvia.chm" are appended
    // directly.
    m_context.installFolder = std::string(info.GetInstPath()) + "\\";
    std::string help = m_context.installFolder + "Orvia.chm";
    m_help.SetHelpFile(help.c_str());
    m_context.help = &m_help;

    LauncherArgs args;
    ParseLauncherArgs(m_args, &args);
    m_context.commandLineDevice = args.device;
    m_context.helpAtStart = args.helpAtStart;

    // The context is filled in before this point because the frame is constructed from it.
    auto* frame = new CMainFrame(m_context);
    if (!frame->CreateFrame()) {
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->SetWindowText(launcherText(&m_texts, 120).c_str());
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    // Published last, so a second start finds only a launcher whose window is already shown. The
    // search tests for non-null, and 1 serves merely as a marker.
    SetProp(frame->m_hWnd, kInstanceProperty, reinterpret_cast<HANDLE>(1));
    if (m_context.helpAtStart) {
        m_help.ShowHelpFile(frame->m_hWnd, HH_HELP_CONTEXT, 10050, nullptr);
        // Cleared after use, so the request counts for this start only.
        m_context.helpAtStart = false;
    }
    return TRUE;
}

} // namespace orvia::launcher
