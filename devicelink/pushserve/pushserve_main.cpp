// pushserve, the push server: receives what the devices push to the PC over the LAN (LPD jobs
// over TCP, notices over UDP, both on the push port) and hands it to the LAN managers through
// mailslots. A hidden window of class "Pushserve_Main_Winwdow_Class" titled "Tvk Lpd" carries
// its start, its stop (WM_CLOSE, "pushserve -remove") and the console session changes.
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/push_server.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/base/usage.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using namespace orvia;

constexpr UINT WM_PUSHSERVE_CREATE = 0x52C;
constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;

// Shared by main and the window procedure. The procedure uses `server` without a check, so it must
// be set before the window is created.
struct Process {
    std::unique_ptr<push::PushServer> server;
    HANDLE instance{nullptr};
    bool stopped{false};
};
Process g_process;

void stopServers(HWND hwnd) {
    if (g_process.stopped) {
        return;
    }
    // Set before the work, so that a WM_ENDSESSION following a WM_CLOSE does nothing.
    g_process.stopped = true;
    g_process.server->stop();
    // The mutex is released only after the servers have stopped, so a new instance cannot start
    // while this one still holds the port. ReleaseMutex must run on the owning thread, which holds
    // here because main created both the mutex and the window.
    if (g_process.instance) {
        ReleaseMutex(g_process.instance);
        CloseHandle(g_process.instance);
        g_process.instance = nullptr;
    }
    // This brings WM_DESTROY, whose PostQuitMessage ends the loop in main.
    DestroyWindow(hwnd);
}

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PUSHSERVE_CREATE:
        return g_process.server->create();
    case WM_WTSSESSION_CHANGE:
        g_process.server->sessionChange(wParam);
        return 0;
    case WM_CLOSE:
    case WM_ENDSESSION:
        stopServers(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

namespace {
constexpr const char* kUsage = "usage: pushserve [-remove]\n"
                               "Takes the scans and faxes that network devices push to this PC.\n"
                               "  -remove   ends the one that runs\n";
} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more ends the program with it; a negative one lets the start go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    if (argc == 2 && std::strcmp(argv[1], "-remove") == 0) {
        if (HWND running = FindWindow(devlink::kPushWindowClass, devlink::kPushWindowTitle)) {
            // SendMessage returns only when the other process has handled WM_CLOSE, so its servers
            // are stopped by the time this command ends. Finding no window also counts as success.
            SendMessage(running, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    HANDLE instance = CreateMutex(nullptr, TRUE, "LPD_MUTEX");
    // CreateMutex returns a valid handle even when the mutex exists, and only the last error tells
    // the difference, so it must be read before any other call.
    if (!instance || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (instance) {
            CloseHandle(instance);
        }
        return 0;
    }
    g_process.instance = instance;
    g_process.server = std::make_unique<push::PushServer>(push::readPushSettings());

    WNDCLASS wc{};
    wc.lpfnWndProc = mainWindowProc;
    wc.lpszClassName = devlink::kPushWindowClass;
    if (!RegisterClass(&wc)) {
        return 0;
    }
    // Half of the 300 by 110 window is taken off the screen's centre: a 1920 by 1080 screen gives
    // 810 and 485.
    int left = GetSystemMetrics(SM_CXSCREEN) / 2 - 150;
    int top = GetSystemMetrics(SM_CYSCREEN) / 2 - 55;
    HWND hwnd = CreateWindow(devlink::kPushWindowClass, devlink::kPushWindowTitle,
                             WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top, 300, 110, nullptr,
                             nullptr, nullptr, nullptr);
    if (!hwnd) {
        return 0;
    }
    // Sent rather than posted, so create() has run to its end before the termination watchers are
    // set up and the loop begins.
    SendMessage(hwnd, WM_PUSHSERVE_CREATE, 0, 0);
    ShowWindow(hwnd, SW_HIDE);
    window::closeOnTerminationSignals(hwnd);
    window::closeWhenSysrootGone(hwnd);

    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Destroys the server here rather than during static destruction. Its destructor calls stop()
    // again after stopServers, so stopping has to be repeatable.
    g_process.server.reset();
    return int(msg.wParam);
}
