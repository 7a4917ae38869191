/*
 * Posts WM_CLOSE to a window from detached threads, on a termination signal or when the runtime
 * folder is gone. The signal handler only writes a byte to a pipe, because few functions may be
 * called from a handler; the thread reading the other end does the rest.
 */
#include "platform/window/termination.h"

#include "platform/base/sysroot.h"
#include "platform/window/message.h"
#include "platform/window/window_internal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace orvia::window {

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    char one = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &one, 1);
}

} // namespace

void closeOnTerminationSignals(HWND hwnd, std::initializer_list<int> stopSignals) {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) {
        return;
    }
    std::thread([hwnd] {
        char one;
        ssize_t n;
        while ((n = ::read(g_signalPipe[0], &one, 1)) < 0 && errno == EINTR) {
        }
        if (n == 1) {
            // A program started again while this one closes must not hand over to it.
            withdrawWindows();
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        }
    }).detach();
    // Installed last, since the handler needs the pipe to exist. SA_RESETHAND restores the default
    // action after the first signal.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : stopSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

void closeWhenSysrootGone(HWND hwnd) {
    std::thread([hwnd, run = base::runDirectory()] {
        for (;;) {
            std::error_code ec;
            // A lookup that fails with an error does not count as a missing folder.
            if (!std::filesystem::exists(run, ec) && !ec) {
                PostMessage(hwnd, WM_CLOSE, 0, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
    }).detach();
}

} // namespace orvia::window
