// Finding and stopping linkhost.
#include "devicelink/testing/linkhost_control.h"

#include "devicelink/include/devman_records.h"
#include "platform/base/process.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <csignal>
#include <string>
#include <thread>

namespace orvia::devlink::testing {

using Clock = std::chrono::steady_clock;

// Looks for the window before it checks the deadline, so even a zero timeout gets one look. It
// then tries again about every 20 ms and returns null once the time is up.
HWND waitForLinkhost(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (HWND h = FindWindow(kLinkhostWindowClass, nullptr)) {
            return h;
        }
        if (Clock::now() >= deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Asks the window for its owner. Without a window the id stays 0, which stopLinkhost takes as
// nothing to stop.
pid_t linkhostProcess() {
    HWND h = FindWindow(kLinkhostWindowClass, nullptr);
    DWORD pid = 0;
    if (h) {
        GetWindowThreadProcessId(h, &pid);
    }
    return static_cast<pid_t>(pid);
}

void stopLinkhost() {
    pid_t pid = linkhostProcess();
    // Passing 0 to kill would signal the test's own process group.
    if (pid <= 0) {
        return;
    }
    // The process id was taken before this, because the window can vanish while the process is
    // still running.
    PostMessage(FindWindow(kLinkhostWindowClass, nullptr), WM_CLOSE, 0, 0);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (base::processRunning(pid) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
}

} // namespace orvia::devlink::testing
