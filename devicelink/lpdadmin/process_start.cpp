/*
 * Finds the suite's programs, starts them and waits a bounded time for them to settle.
 * findOrStartLinkhost builds on both steps and then polls, because a started program need not have
 * its window yet.
 */
#include "devicelink/lpdadmin/process_start.h"

#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/suite_program.h"
#include "platform/base/sysroot.h"
#include "platform/base/timing.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <unistd.h>

namespace orvia::lpdadmin {

std::string suiteProgram(const std::string& name, bool systemFolder) {
    if (systemFolder) {
        std::string inSystem = (base::systemDirectory() / name).string();
        // A file there that cannot be executed is passed over for the usual lookup.
        if (access(inSystem.c_str(), X_OK) == 0) {
            return inSystem;
        }
    }
    return base::suiteProgramPath(name, reinterpret_cast<const void*>(&suiteProgram));
}

int startProcess(const std::string& program, const std::vector<std::string>& arguments,
                 bool foreground, HWND owner) {
    if (program.empty()) {
        return 1;
    }
    if (!foreground && owner) {
        SetForegroundWindow(owner);
    }
    // The program's path goes in first, as its own argument 0.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // CreateProcess wants a writable command line, so the joined text is kept in a local string.
    std::string commandLine = base::joinCommandLine(argv);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &info)) {
        return 1;
    }
    // The result is ignored: a program still busy after 10 seconds counts as started. Closing the
    // handles below does not end it.
    WaitForInputIdle(info.hProcess, kInputIdleWaitMs);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}

HWND findOrStartLinkhost(HWND owner) {
    if (HWND window = FindWindow(devlink::kLinkhostClass, nullptr)) {
        return window;
    }
    if (startProcess(suiteProgram("linkhost"), {}, false, owner) != 0) {
        return nullptr;
    }
    // Gives up after about 10 seconds; a window that comes up later is found by the next call.
    for (int i = 0; i < 1000; ++i) {
        if (HWND window = FindWindow(devlink::kLinkhostClass, nullptr)) {
            return window;
        }
        Sleep(10);
    }
    return nullptr;
}

void runAddressCheck(HWND owner) {
    startProcess(suiteProgram("addrcheck"), {"-s"}, true, owner);
}

} // namespace orvia::lpdadmin
