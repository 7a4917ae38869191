// Waiting for the old remote control on its mutex rather than for a fixed time: a copy that
// is slow to end would otherwise see the new one find its mutex, hand over to it and end too,
// leaving no remote control at all. Only processes whose program file is the remote control
// itself are asked to close.
#include "launcher/consoleswap/old_instance.h"

#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

constexpr DWORD kSlice = 50;

void pumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

bool runsProgram(DWORD pid, const fs::path& program) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && fs::equivalent(exe, program, ec) && !ec;
}

struct CloseRequest {
    fs::path program;
    int asked{0};
};

BOOL CALLBACK askToClose(HWND hwnd, LPARAM lParam) {
    auto* request = reinterpret_cast<CloseRequest*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != 0 && pid != GetCurrentProcessId() && runsProgram(pid, request->program)) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        ++request->asked;
    }
    return TRUE;
}

} // namespace

std::string RemoteControlProgram() {
    COrvInfo info;
    std::string folder = base::toNativePath(std::string(LPCSTR(info.GetInstPath())));
    if (folder.empty() || folder[0] != '/') {
        char own[MAX_PATH] = {};
        GetModuleFileName(nullptr, own, sizeof own);
        folder = fs::path(own).parent_path().string();
    }
    return base::findProgram((fs::path(folder) / "devconsole.exe").string());
}

OldInstance WaitForOldInstance(const std::string& program, const SwapTiming& timing) {
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, kRemoteControlMutex);
    if (!mutex) {
        return OldInstance::None;
    }
    const auto start = std::chrono::steady_clock::now();
    auto waited = [&] {
        return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count());
    };
    bool asked = false;
    OldInstance result = OldInstance::StillRunning;
    while (true) {
        const DWORD rc = WaitForSingleObject(mutex, kSlice);
        if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) {
            // Free now: let go at once so the new copy can take it.
            ReleaseMutex(mutex);
            result = OldInstance::Ended;
            break;
        }
        if (rc != WAIT_TIMEOUT || waited() >= timing.giveUp) {
            break;
        }
        if (!asked && waited() >= timing.askToClose) {
            asked = true;
            CloseRequest request{fs::path(program)};
            EnumWindows(&askToClose, reinterpret_cast<LPARAM>(&request));
        }
        pumpMessages();
    }
    CloseHandle(mutex);
    return result;
}

bool StartRemoteControl(const std::string& program) {
    if (program.empty() || program[0] != '/') {
        return false;
    }
    std::string commandLine = base::joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started)) {
        return false;
    }
    CloseHandle(started.hProcess);
    return true;
}

} // namespace orvia::launcher
