// Attaching to linkhost when a process loads unitlink, and detaching when it unloads: start
// linkhost when its window is missing, then open the device table and the request mutex.
#include "devicelink/unitlink/client_state.h"
#include "devicelink/unitlink/linkhost_connection.h"

#include "platform/base/handles.h"
#include "platform/base/module_face.h"
#include "platform/base/process.h"
#include "platform/base/suite_program.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <string>
#include <vector>

namespace orvia::unitlink {

namespace {

constexpr int kOpenAttempts = 50;
constexpr DWORD kOpenRetryDelay = 200;
constexpr DWORD kInputIdleWait = 5000;

bool startLinkhost() {
    std::string program =
        orvia::base::suiteProgramPath("linkhost", reinterpret_cast<const void*>(&startLinkhost));
    HANDLE process = nullptr;
    // linkhost outlives the program that started it: it takes none of its streams.
    if (program.empty() || !orvia::base::startSuiteProgram(program, DETACHED_PROCESS, &process)) {
        return false;
    }
    WaitForInputIdle(process, kInputIdleWait);
    CloseHandle(process);
    return true;
}

template <class Open> bool retry(Open open) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (open()) {
            return true;
        }
        Sleep(kOpenRetryDelay);
    }
    return false;
}

void attach() {
    ClientState& s = state();
    if (!FindWindow(kLinkhostWindowClass, nullptr) && !startLinkhost()) {
        // Loading still succeeds; every call then fails for want of the table.
        return;
    }
    retry([&] { return orvia::devman::openTable(&s.table); });
    // linkhost makes the mutex last, once its table and request channel are in place and its
    // worker queues what comes: with the mutex open, linkhost answers, and a request made before
    // its first device detection has ended waits for that in the worker. So nothing is left to
    // wait for on a clock.
    retry([&] {
        s.requestMutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kDevmanRequestMutex);
        return s.requestMutex != nullptr;
    });
}

void detach() {
    linkhostConnection().close();
    ClientState& s = state();
    if (s.requestMutex) {
        CloseHandle(s.requestMutex);
        s.requestMutex = nullptr;
    }
    orvia::devman::closeTable(&s.table);
}

} // namespace

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        attach();
    } else if (reason == DLL_PROCESS_DETACH) {
        detach();
    }
    return TRUE;
}

} // namespace orvia::unitlink
