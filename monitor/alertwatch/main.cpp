// alertwatch: the trap relay in a hidden window program, for sessions without the service. It
// shares the service's single-instance name, so the two never run together. Its window
// "Arventa Trap Monitor" ends the relay on WM_CLOSE, on the end of the session and on message
// 0x464 with wParam 1 and lParam 1.
#include "monitor/alertsvc/trap_relay.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/base/usage.h"
#include <QCoreApplication>
#include <csignal>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kMutexName = "Arventa Trap Monitor Service";
constexpr const char* kWindowClass = "Arventa Trap Monitor";
constexpr UINT WM_ALERTWATCH_STOP = WM_USER + 100;

constexpr const char* kUsage =
    "usage: alertwatch\n"
    "The trap relay as a hidden window program: receives the devices' SNMPv1 traps and\n"
    "forwards them to the programs of this machine that register over TCP on the loopback\n"
    "address, until its window \"Arventa Trap Monitor\" is closed.\n";

std::unique_ptr<orvia::monitor::relay::TrapRelay> g_relay;

std::filesystem::path ownFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

void stopAndQuit(HWND hwnd) {
    if (g_relay) {
        g_relay->stop();
        g_relay.reset();
    }
    DestroyWindow(hwnd);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        orvia::monitor::relay::RelayOptions options;
        options.port = orvia::monitor::relay::configuredPort();
        options.eventLog = ownFolder() / "Event.log";
        g_relay = std::make_unique<orvia::monitor::relay::TrapRelay>(options);
        if (g_relay->start() != 0) {
            g_relay.reset();
            PostQuitMessage(0);
            return 0;
        }
        // The installation's stop request comes from another process, as two numbers.
        orvia::window::acceptRemoteMessage(hwnd, WM_ALERTWATCH_STOP);
        return 0;
    }
    case WM_CLOSE:
        stopAndQuit(hwnd);
        return 0;
    case WM_ENDSESSION:
        if (lParam == 0) { // a log-off (non-zero) leaves the relay running
            stopAndQuit(hwnd);
        }
        return 0;
    case WM_ALERTWATCH_STOP:
        if (wParam == 1 && lParam == 1) {
            stopAndQuit(hwnd);
        }
        return 0;
    case WM_NCDESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    HANDLE single = CreateMutex(nullptr, FALSE, kMutexName);
    if (!single || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = kWindowClass;
    HWND hwnd = RegisterClass(&wc) ? CreateWindow(kWindowClass, "Arventa Trap Monitor Service",
                                                  WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                                                  nullptr, nullptr, nullptr)
                                   : nullptr;
    if (hwnd) {
        orvia::window::closeOnTerminationSignals(hwnd, {SIGTERM, SIGHUP});
        MSG msg{};
        while (GetMessage(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (g_relay) {
        g_relay->stop();
    }
    CloseHandle(single);
    return 0;
}
