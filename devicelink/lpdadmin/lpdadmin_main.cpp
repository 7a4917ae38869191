// lpdadmin, the LAN manager: serves the network request channel for the suite's programs,
// starts the push server and registers with it, registers this PC at the LAN devices, turns
// pushed jobs into files and scan transfers and forwards device notices to linkhost. A hidden
// window of class "Olm_Main_Winwdow_Class_R7Q" titled "Arventa Orvia" carries it; it prints
// "ready" once it serves the channel and ends on WM_CLOSE, "lpdadmin -remove" or SIGTERM.
#include "devicelink/include/push_records.h"
#include "devicelink/lanlink/device_ports.h"
#include "devicelink/lpdadmin/lan_manager.h"
#include "platform/mfc/offscreen.h"
#include "platform/window/message.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/base/usage.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* kUsage =
    "usage: lpdadmin [-remove]\n"
    "The LAN manager: registers this PC with the suite's network devices and keeps them found.\n"
    "  -remove   ends the LAN manager that runs\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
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
    // A hidden program: without a display its window and message dialogs stay offscreen.
    if (mfc::useOffscreenWithoutDisplay()) {
        mfc::answerDialogsWithoutAPerson();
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
    window::closeOnTerminationSignals(manager.window());
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}
