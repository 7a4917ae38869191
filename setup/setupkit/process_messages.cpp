// The script's helpers for programs and messages: counting the suite's running programs,
// running a helper program hidden and waiting for it, the stop broadcast to the status programs,
// the LAN manager's notice that printers or ports changed, and keeping the script's window alive.
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/timing.h"
#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/suite_processes.h"

#include <string>

using namespace orvia::setupkit;

namespace {

constexpr const char* kLanManagerWindowClass = "Olm_Main_Winwdow_Class_R7Q";
constexpr UINT WM_LPDMANAGER_DRVCHANGE = 0x8080;
constexpr WPARAM TVK_COMMAND_STOP = 1;
// The command line's buffer; a longer one is refused rather than cut into another command.
constexpr size_t kCommandLineMax = 520;

} // namespace

extern "C" {

int Orv_EnumSpecifyProcess(const char* moduleName, int* count) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_EnumSpecifyProcess() start.", 0);
        if (!moduleName || !count) {
            return 0;
        }
        *count = int(suiteProcesses(moduleName, true).size());
        return 1;
    });
}

int Orv_LaunchAppAndWait_NoDisp(const char* program, const char* commandLine) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_LaunchAppAndWait_NoDisp() start.", 0);
        if (!program || !*program) {
            return 0;
        }
        std::string line = std::string(program) + " " + (commandLine ? commandLine : "");
        if (line.size() >= kCommandLineMax) {
            return 0;
        }
        STARTUPINFO startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE,
                           CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                           &info)) {
            return 0;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
        if (info.hThread) {
            CloseHandle(info.hThread);
        }
        return 1;
    });
}

int Orv_MyPostStopMessage(LPARAM lParam) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_MyPostStopMessage() start.", 0);
        UINT stop = RegisterWindowMessage("Tvk command message");
        return PostMessage(HWND_BROADCAST, stop, TVK_COMMAND_STOP, lParam);
    });
}

int Orv_SendDrvChangeMsgToLPDManager() {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_SendDrvChangeMsgToLPDManager() start.", 0);
        HWND manager = FindWindow(kLanManagerWindowClass, nullptr);
        if (!manager) {
            return 0;
        }
        return PostMessage(manager, WM_LPDMANAGER_DRVCHANGE, 0, 0);
    });
}

void Orv_GetMessage(int milliseconds) {
    guarded([&]() -> int {
        for (int round = 0; round < milliseconds / 100; ++round) {
            MSG msg{};
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            Sleep(100);
        }
        return 0;
    });
}

} // extern "C"
