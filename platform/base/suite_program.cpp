/*
 * Finds a helper program by trying fixed folders in order and starts it hidden in a process of its
 * own. Each folder lookup answers an empty path on failure, which the search skips, so one failed
 * lookup doesn't stop the others. The two public steps are separate: the caller passes the path
 * found by the first to the second, after checking that it isn't empty.
 */
#include "platform/base/suite_program.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/sysroot.h"

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace orvia::base {

namespace fs = std::filesystem;

namespace {

fs::path moduleFolder(const void* anchor) {
    Dl_info info{};
    if (anchor && dladdr(anchor, &info) && info.dli_fname) {
        std::error_code ec;
        // dladdr may report the name as it was loaded, so links are resolved to reach the folder
        // of the real library file.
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

} // namespace

std::string suiteProgramPath(const std::string& name, const void* anchor) {
    for (const fs::path& folder : {programFolder(), moduleFolder(anchor), programDirectory()}) {
        if (folder.empty()) {
            continue;
        }
        fs::path candidate = folder / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

DWORD startSuiteProgram(const std::string& program, DWORD creationFlags, HANDLE* process) {
    // Kept in a string of its own because CreateProcess takes the command line as a writable
    // buffer.
    std::string commandLine = joinCommandLine({program});
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    if (!CreateProcess(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                       nullptr, nullptr, &startup, &info)) {
        return 0;
    }
    // Closing a handle doesn't end the process; it only gives up this side's reference.
    CloseHandle(info.hThread);
    if (process) {
        *process = info.hProcess;
    } else {
        CloseHandle(info.hProcess);
    }
    return info.dwProcessId;
}

} // namespace orvia::base
