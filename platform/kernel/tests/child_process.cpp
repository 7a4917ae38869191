// posix_spawn of the helper program with an argument vector and a copied environment.
#include "child_process.h"

#include "platform/testing/test_support.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace orvia::kernel::testing {

pid_t startChild(const std::vector<std::string>& arguments, const std::filesystem::path& sysroot) {
    std::string program = (orvia::testing::binDirectory() / "kernel_test_child").string();
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (sysroot.empty() || std::strncmp(*e, "ORVIA_SYSROOT=", 14) != 0) {
            env.emplace_back(*e);
        }
    }
    if (!sysroot.empty()) {
        env.push_back("ORVIA_SYSROOT=" + sysroot.string());
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    return pid;
}

int waitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool childEnded(pid_t pid, int& code) {
    int status = 0;
    pid_t rc = waitpid(pid, &status, WNOHANG);
    if (rc != pid) {
        return false;
    }
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int runChild(const std::vector<std::string>& arguments, const std::filesystem::path& sysroot) {
    return waitChild(startChild(arguments, sysroot));
}

} // namespace orvia::kernel::testing
