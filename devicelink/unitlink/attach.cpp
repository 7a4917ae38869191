// Attaching to linkhost when a process loads unitlink, and detaching when it unloads: start
// linkhost when its window is missing, then open the device table and the request mutex.
#include "devicelink/unitlink/client_state.h"

#include "platform/base/handles.h"
#include "platform/base/module_face.h"
#include "platform/base/process.h"
#include "platform/base/sysroot.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::unitlink {

namespace {

constexpr int kOpenAttempts = 50;
constexpr DWORD kOpenRetryDelay = 200;
constexpr DWORD kInputIdleWait = 5000;
constexpr DWORD kSettleWait = 2000;

fs::path ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) && info.dli_fname) {
        std::error_code ec;
        fs::path p = fs::canonical(info.dli_fname, ec);
        if (!ec) {
            return p.parent_path();
        }
    }
    return {};
}

fs::path programFolder() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p.parent_path();
}

// linkhost by absolute path: beside the loading program, beside unitlink, then the
// installation's program folder. Never through a search path or the current folder.
std::string linkhostProgram() {
    for (const fs::path& folder : {programFolder(), ownFolder(), orvia::base::programDirectory()}) {
        if (folder.empty()) {
            continue;
        }
        fs::path candidate = folder / "linkhost";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

bool startLinkhost() {
    std::string program = linkhostProgram();
    if (program.empty()) {
        return false;
    }
    std::string commandLine = orvia::base::joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &process)) {
        return false;
    }
    WaitForInputIdle(process.hProcess, kInputIdleWait);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

template <class Open> bool retry(Open open) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (open()) {
            return true;
        }
        Sleep(kOpenRetryDelay);
    }
    return false;
}

void attach() {
    ClientState& s = state();
    if (!FindWindow(kLinkhostWindowClass, nullptr) && !startLinkhost()) {
        // Loading still succeeds; every call then fails for want of the table.
        return;
    }
    retry([&] { return orvia::devman::openTable(&s.table); });
    retry([&] {
        s.requestMutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, kDevmanRequestMutex);
        return s.requestMutex != nullptr;
    });
    Sleep(kSettleWait);
}

void detach() {
    ClientState& s = state();
    if (s.requestMutex) {
        CloseHandle(s.requestMutex);
        s.requestMutex = nullptr;
    }
    orvia::devman::closeTable(&s.table);
}

} // namespace

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        attach();
    } else if (reason == DLL_PROCESS_DETACH) {
        detach();
    }
    return TRUE;
}

} // namespace orvia::unitlink
