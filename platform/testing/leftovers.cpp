// Finding and ending the programs a test program left running (see leftovers.h).
#include "platform/testing/leftovers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::testing {

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the process was started with ORVIA_TEST_TMP=area; false once it is gone.
bool startedInArea(pid_t pid, const std::string& entry) {
    const fs::path dir = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
        return false;
    }
    // The environment block is a run of NUL-terminated entries.
    const std::string environment = '\0' + fileText(dir / "environ");
    return environment.find('\0' + entry + '\0') != std::string::npos;
}

// Gone, or ended and waiting to be reaped by its parent.
bool ended(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() &&
                            (stat[close + 2] == 'Z' || stat[close + 2] == 'X'));
}

std::string nameOf(pid_t pid) {
    std::string name = fileText("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

} // namespace

std::vector<pid_t> programsOfArea(const fs::path& area) {
    const std::string entry = "ORVIA_TEST_TMP=" + area.string();
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator("/proc", ec)) {
        const std::string name = item.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = pid_t(std::atol(name.c_str()));
        if (pid != ::getpid() && startedInArea(pid, entry) && !ended(pid)) {
            found.push_back(pid);
        }
    }
    return found;
}

std::vector<std::string> stopProgramsOfArea(const fs::path& area, std::chrono::milliseconds grace) {
    const std::string entry = "ORVIA_TEST_TMP=" + area.string();
    const std::vector<pid_t> programs = programsOfArea(area);
    std::vector<std::string> names;
    for (pid_t pid : programs) {
        names.push_back(nameOf(pid) + " (" + std::to_string(pid) + ")");
        ::kill(pid, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (pid_t pid : programs) {
        while (!ended(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Checked again: the number may have gone to another program meanwhile.
        if (!ended(pid) && startedInArea(pid, entry)) {
            ::kill(pid, SIGKILL);
        }
    }
    return names;
}

} // namespace orvia::testing
