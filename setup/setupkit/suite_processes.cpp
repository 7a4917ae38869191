// Which running programs belong to this sysroot: a program's sysroot is what its environment
// makes of it (ORVIA_SYSROOT, else the XDG data folder), read from /proc.
#include "setup/setupkit/suite_processes.h"

#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/sysroot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace orvia::setupkit {
namespace {

// The variables of a running process; empty when its environment cannot be read.
std::map<std::string, std::string> processEnvironment(DWORD pid) {
    std::map<std::string, std::string> vars;
    // Read through the stream, which turns a read error into a short text: a process that ends
    // while it is read fails the read with ESRCH, which the stream buffer throws.
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string block = text.str();
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\0', start);
        if (end == std::string::npos) {
            end = block.size();
        }
        std::string entry = block.substr(start, end - start);
        if (size_t eq = entry.find('='); eq != std::string::npos && eq > 0) {
            vars.emplace(entry.substr(0, eq), entry.substr(eq + 1));
        }
        start = end + 1;
    }
    return vars;
}

// The sysroot a program with these variables uses, as the suite's programs choose it; empty when
// the variables do not tell.
fs::path sysrootOfEnvironment(const std::map<std::string, std::string>& vars) {
    auto value = [&](const char* name) {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    };
    if (std::string root = value("ORVIA_SYSROOT"); !root.empty()) {
        return root;
    }
    if (std::string xdg = value("XDG_DATA_HOME"); !xdg.empty()) {
        return fs::path(xdg) / "orvia";
    }
    if (std::string home = value("HOME"); !home.empty()) {
        return fs::path(home) / ".local" / "share" / "orvia";
    }
    return {};
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) {
        return true;
    }
    return fs::weakly_canonical(a, ec).lexically_normal() ==
           fs::weakly_canonical(b, ec).lexically_normal();
}

} // namespace

std::vector<DWORD> suiteProcesses(const std::string& moduleName, bool withCaller) {
    std::vector<DWORD> ours;
    if (moduleName.empty()) {
        return ours;
    }
    const fs::path root = orvia::base::sysroot();
    const DWORD self = GetCurrentProcessId();
    for (DWORD pid : orvia::base::findProcessesByModuleName(moduleName)) {
        if (pid == self) {
            if (withCaller) {
                ours.push_back(pid);
            }
            continue;
        }
        fs::path theirs = sysrootOfEnvironment(processEnvironment(pid));
        if (!theirs.empty() && sameFolder(theirs, root)) {
            ours.push_back(pid);
        }
    }
    return ours;
}

DWORD findProcessByModuleName(const std::string& moduleName) {
    std::vector<DWORD> pids = suiteProcesses(moduleName);
    return pids.empty() ? 0 : pids.front();
}

bool endProcess(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (!process) {
        return false;
    }
    bool ended = TerminateProcess(process, 0) != FALSE;
    CloseHandle(process);
    return ended;
}

} // namespace orvia::setupkit
