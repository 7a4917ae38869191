// What the LAN manager's neighbours send it, as one program for tests: the settings program's
// notice and its start of lpdadmin, the setup library's driver-change notice and shutdown.
//
//     neighbour_senders settings-changed [force]  post 0x8100 (wParam force) to lpdadmin
//     neighbour_senders start-lpdadmin            start lpdadmin unless its window exists
//     neighbour_senders drv-change                post 0x8080; prints the post's result
//     neighbour_senders shutdown                  WM_CLOSE, three checks a second apart, then
//                                                 end lpdadmin; prints "closed" or "ended"
#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/suite_program.h"
#include "platform/base/timing.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace orvia::devlink;

namespace {

HWND manager() {
    return FindWindow(kManagerWindowClass, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "settings-changed") {
        HWND w = manager();
        WPARAM force = argc > 2 && std::strcmp(argv[2], "force") == 0 ? 1 : 0;
        return w && PostMessage(w, WM_SETTINGS_CHANGED, force, 0) ? 0 : 1;
    }
    if (verb == "start-lpdadmin") {
        if (manager()) {
            return 0;
        }
        std::string program = orvia::base::suiteProgramPath("lpdadmin", nullptr);
        return program.empty() || orvia::base::startSuiteProgram(program, 0) == 0 ? 1 : 0;
    }
    if (verb == "drv-change") {
        HWND w = manager();
        BOOL posted = w ? PostMessage(w, WM_LPDMANAGER_DRVCHANGE, 0, 0) : 0;
        std::printf("%d\n", posted);
        return 0;
    }
    if (verb == "shutdown") {
        HWND w = manager();
        if (w) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            SendMessage(w, WM_CLOSE, 0, 0);
            for (int check = 0; check < 3; ++check) {
                Sleep(1000);
                if (!IsWindow(w)) {
                    std::puts("closed");
                    return 0;
                }
            }
            ::kill(pid_t(pid), SIGKILL);
            std::puts("ended");
        }
        return 0;
    }
    std::fputs("usage: neighbour_senders settings-changed|start-lpdadmin|drv-change|shutdown\n",
               stderr);
    return 2;
}
