// Suite shutdown: the windows that may hold work closed with the user's consent, the status
// programs told to stop, then the suite's programs of this sysroot ended by module name.
#include "setup/setupkit/suite_shutdown.h"
#include "platform/base/timing.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/suite_processes.h"
#include "setup/setupkit/texts.h"

#include <array>
#include <string>

using namespace orvia::setupkit;

namespace orvia::setupkit {

// Shutdown goes from asking to forcing: titled windows are closed after a question, registered
// messages are broadcast, and then programs are looked up by module name and terminated. A Cancel
// stops the run before the broadcasts, but windows closed up to then stay closed. The install flag
// chooses the titles, the wording and the program list. This function completes the question by
// replacing the first "%s" with the name; a text without one comes back unchanged.
std::string fillCloseQuestion(std::string text, const std::string& name) {
    if (size_t at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, name);
    }
    return text;
}

} // namespace orvia::setupkit

namespace {

constexpr const char* kLanManagerClass = "Olm_Main_Winwdow_Class_R7Q";
constexpr UINT kPcFaxName = 25095;
constexpr UINT kSetupCaption = 25057;

// The three stop messages, registered once for the library's life.
struct ShutdownMessages {
    // Registering the same string gives the same id in every program of the session, so receivers
    // that register these strings recognise the broadcasts.
    UINT server = RegisterWindowMessage("DGI_STATUSSERVER_SHUTDOWN");
    UINT client = RegisterWindowMessage("DGI_STATUSCLIENT_SHUTDOWN");
    UINT display = RegisterWindowMessage("DGI_STATUSDISPLAY_SHUTDOWN");
};

const ShutdownMessages& shutdownMessages() {
    static const ShutdownMessages messages;
    return messages;
}

// The order counts, because kLanManagerAfter is an index into it: adding or removing an entry
// among the first nine moves the point at which the LAN manager is closed.
constexpr std::array<const char*, 12> kUninstallPrograms = {
    "hubstart.exe", "watchpick.exe",  "Viewer.exe",      "telesend.exe",
    "siteopen.exe", "devconsole.exe", "consoleswap.exe", "prefsapp.exe",
    "linkhost.exe", "pushserve.exe",  "addrcheck.exe",   "capturer.exe"};
// In the uninstallation list the LAN manager is closed after this many programs.
constexpr size_t kLanManagerAfter = 9;
constexpr std::array<const char*, 5> kInstallPrograms = {
    "telesend.exe", "siteopen.exe", "devconsole.exe", "consoleswap.exe", "linkhost.exe"};

std::string closeQuestion(int install, const std::string& name) {
    return fillCloseQuestion(
        setupkitText(install == 1 ? IDS_CLOSE_DESKTOP_INST_MSG : IDS_CLOSE_DESKTOP_UNINST_MSG),
        name);
}

// A window that does not answer must not hold the installation for ever.
constexpr UINT kCloseTimeoutMs = 15000;

// Returns once the window has handled WM_CLOSE or the timeout has passed. The outcome is dropped,
// so a caller that needs it must look for the window again.
void closeWindow(HWND window) {
    DWORD_PTR result = 0;
    SendMessageTimeout(window, WM_CLOSE, 0, 0, SMTO_NORMAL, kCloseTimeoutMs, &result);
}

// Closes every top-level window titled `title`, asking first each time; 0 when the user chose
// Cancel, 1 when no such window remains.
int CloseMFPApp(HWND owner, const std::string& title, int install) {
    // The search is repeated after each close, so a window that stays open brings the question
    // back until it goes or the user cancels.
    while (HWND window = FindWindow(nullptr, title.c_str())) {
        std::string shown =
            title == setupkitText(IDS_TITLE_PCFAX) ? setupkitText(kPcFaxName) : title;
        int answer = MessageBox(owner, closeQuestion(install, shown).c_str(),
                                setupkitText(kSetupCaption).c_str(),
                                MB_OKCANCEL | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
        if (answer != IDOK) {
            return 0;
        }
        closeWindow(window);
        // Gives the window time to disappear; otherwise the next search could find it again and
        // repeat the question.
        Sleep(1000);
    }
    return 1;
}

// Ends at most one process, the first match, and ignores failure so that the rest of the list is
// still worked through.
void endFirst(const char* moduleName) {
    if (DWORD pid = findProcessByModuleName(moduleName)) {
        endProcess(pid);
    }
}

void dispatchWaitingMessages() {
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

extern "C" {

int Orv_ShutDownApps(HWND owner, int install) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_ShutDownApps() start.", 0);
        const ShutdownMessages& messages = shutdownMessages();
        // Without an owner no question is asked and these titled windows get no WM_CLOSE; the run
        // goes straight on to the broadcasts.
        if (owner) {
            UINT first = install ? IDS_TITLE_DEVCONSOLE : IDS_TITLE_VIEWER;
            UINT second = install ? IDS_TITLE_PCFAX : IDS_TITLE_DEVCONSOLE;
            if (!CloseMFPApp(owner, setupkitText(first), install) ||
                !CloseMFPApp(owner, setupkitText(second), install)) {
                return 0;
            }
            ShowWindow(owner, SW_SHOW);
        }
        dispatchWaitingMessages();
        PostMessage(HWND_BROADCAST, messages.server, 0, 0);
        PostMessage(HWND_BROADCAST, messages.client, 0, 0);
        PostMessage(HWND_BROADCAST, messages.display, 0, 0);
        if (install) {
            for (const char* program : kInstallPrograms) {
                endFirst(program);
            }
            return 1;
        }
        for (size_t i = 0; i < kUninstallPrograms.size(); ++i) {
            // At index 9, linkhost.exe (index 8) has been handled and pushserve.exe is next. The
            // three-second pause is spent only when the manager's window was found.
            if (i == kLanManagerAfter) {
                if (HWND manager = FindWindow(kLanManagerClass, nullptr)) {
                    closeWindow(manager);
                    Sleep(3000);
                }
            }
            endFirst(kUninstallPrograms[i]);
        }
        return 1;
    });
}

int Orv_ShutDownSpecifiedApps(const char* moduleName) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_ShutDownSpecifiedApps() start.", 0);
        if (!moduleName || !*moduleName) {
            return 0;
        }
        DWORD pid = findProcessByModuleName(moduleName);
        return pid && endProcess(pid) ? 1 : 0;
    });
}

int Orv_ShutDownLPDManager() {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_ShutDownLPDManager() start.", 0);
        if (HWND manager = FindWindow(kLanManagerClass, nullptr)) {
            closeWindow(manager);
        }
        // The window is looked for before each wait, so one already gone costs no delay. One that
        // remains gets three one-second waits, then lpdadmin.exe is ended by name; the result is 1
        // either way.
        for (int waited = 0; FindWindow(kLanManagerClass, nullptr);) {
            Sleep(1000);
            if (++waited == 3) {
                endFirst("lpdadmin.exe");
                break;
            }
        }
        return 1;
    });
}

} // extern "C"
