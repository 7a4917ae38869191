// Finding and ending the programs a test program left running (see leftovers.h).
#include "platform/testing/leftovers.h"

#include "platform/testing/object_folders.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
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

void watchTestArea(const fs::path& area, bool keep) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t first = ::fork();
    if (first == 0) {
        // A session and a parent of its own: out of the test runner's reach.
        ::setsid();
        if (::fork() != 0) {
            ::_exit(0);
        }
        // Nothing of the test's output stays open here, or its reader would wait for us.
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) {
            ::dup2(null, fd);
        }
        const long last = ::sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (last > 0 && last < 65536 ? last : 1024); ++fd) {
            if (fd != pipe[0]) {
                ::close(fd);
            }
        }
        // The test program holds the other end: it reads as ended once that program is gone.
        char byte = 0;
        while (::read(pipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        stopProgramsOfArea(area, std::chrono::seconds(3));
        if (!keep) {
            removeTestArea(area);
        }
        ::_exit(0);
    }
    ::close(pipe[0]);
    if (first > 0) {
        ::waitpid(first, nullptr, 0);
    } else {
        ::close(pipe[1]);
    }
    // pipe[1] stays open for the rest of this process's life.
}

} // namespace orvia::testing
