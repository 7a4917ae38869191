// Outside tools started with posix_spawnp, their standard streams on the files asked for.
#include "platform/testing/run_tool.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts one program with its three standard streams on files, polls until it ends or the time
// limit passes, and folds the outcome into a single int. A child that was started is reaped either
// by the poll or after the kill.
extern char** environ;

namespace orvia::testing {

int runTool(const std::vector<std::string>& argv, const ToolFiles& files,
            std::chrono::milliseconds timeout) {
    if (argv.empty()) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto stream = [&](int fd, const std::filesystem::path& path, int flags) {
        posix_spawn_file_actions_addopen(&actions, fd, path.empty() ? "/dev/null" : path.c_str(),
                                         flags, 0600);
    };
    stream(STDIN_FILENO, files.input, O_RDONLY);
    stream(STDOUT_FILENO, files.output, O_WRONLY | O_CREAT | O_TRUNC);
    stream(STDERR_FILENO, files.errors, O_WRONLY | O_CREAT | O_TRUNC);
    // The pointers lead into argv's own strings, which outlive the spawn; the null entry added
    // last marks the end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A tool that died from a signal also gives -1, so callers cannot tell it from one that never
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace orvia::testing
