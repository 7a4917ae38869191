// lpdadmin, the LAN manager: serves the network request channel for the suite's programs,
// starts the push server and registers with it, registers this PC at the LAN devices, turns
// pushed jobs into files and scan transfers and forwards device notices to linkhost. A hidden
// window of class "Olm_Main_Winwdow_Class_R7Q" titled "Arventa Orvia" carries it; it prints
// "ready" once it serves the channel and ends on WM_CLOSE, "lpdadmin -remove" or SIGTERM.
#include "devicelink/include/push_records.h"
#include "devicelink/lanlink/device_ports.h"
#include "devicelink/lpdadmin/lan_manager.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    char one = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &one, 1);
}

// A termination signal closes the window as WM_CLOSE would, so the registrations are released.
void closeOnTerminationSignals(HWND hwnd) {
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) {
        return;
    }
    std::thread([hwnd] {
        char one;
        ssize_t n;
        while ((n = ::read(g_signalPipe[0], &one, 1)) < 0 && errno == EINTR) {
        }
        if (n == 1) {
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvia;
    HWND running = FindWindow(devlink::kManagerWindowClass, devlink::kManagerWindowTitle);
    if (argc == 2 && std::strcmp(argv[1], "-remove") == 0) {
        if (running) {
            SendMessage(running, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    if (running) {
        return 0;
    }
    lpdadmin::ManagerOptions options;
    // A stored command port of 0 means the default.
    WORD command = lanlink::storedCommandPort();
    options.ports.command = command != 0 ? command : lanlink::kDefaultCommandPort;
    options.ports.snmp = lanlink::storedSnmpPort();
    lpdadmin::LanManager manager(std::move(options));
    bool served = false;
    if (!manager.create(served)) {
        return 0;
    }
    if (!served) {
        std::fputs("lpdadmin: the network request channel cannot be opened\n", stderr);
    } else {
        std::puts("ready");
        std::fflush(stdout);
    }
    closeOnTerminationSignals(manager.window());
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
