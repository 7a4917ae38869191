// Starting and talking to test programs over pipes.
#include "devicelink/testing/child_process.h"

#include "platform/testing/test_support.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program with its standard input and output on pipes and talks to it line by line. The
// constructor spawns it; readLine() gathers output in m_pending and gives out one line at a time,
// and waitFor() builds on that. waitExit() reaps the child and keeps its status in m_exit, which
// kill() consults, and the destructor kills before it closes the pipes.
extern char** environ;

namespace orvia::devlink::testing {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::string& program, std::vector<std::string> args) {
    int toChild[2];
    int fromChild[2];
    // The child must not inherit the parent's pipe ends: holding the write end of its own input,
    // it would never see that input end. The copies made by dup2 below lose the flag and stay open
    // in the child.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::string path = (orvia::testing::binDirectory() / program).string();
    args.insert(args.begin(), path);
    std::vector<char*> argv;
    for (auto& a : args) {
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends, or reading would not report the end of output after
    // the child has exited.
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
    // This holds for the whole test process. Writing to a child that has gone then fails with an
    // error, and writeLine() returns false.
    std::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    kill();
    closeInput();
    if (m_out >= 0) {
        close(m_out);
    }
}

bool ChildProcess::writeLine(const std::string& line) {
    std::string text = line + "\n";
    return m_in >= 0 && write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::closeInput() {
    if (m_in >= 0) {
        close(m_in);
        // The reset keeps the destructor from closing the same number again, which might by then
        // belong to another file.
        m_in = -1;
    }
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        size_t nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_pending.substr(0, nl);
            // What follows the newline waits for the next call: "ab\ncd" gives "ab" and leaves
            // "cd".
            m_pending.erase(0, nl + 1);
            m_transcript.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Tested after the search of m_pending, so a line already buffered is returned even with a
        // timeout of 0.
        if (left.count() <= 0 || m_out < 0) {
            return std::nullopt;
        }
        pollfd p{m_out, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) {
            return std::nullopt;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> ChildProcess::waitFor(const std::string& prefix,
                                                 std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // One deadline covers all the lines read, so a chatty child cannot extend the wait. Lines
        // that don't match are used up and remain only in the transcript.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        auto line = readLine(left);
        if (!line) {
            return std::nullopt;
        }
        if (line->rfind(prefix, 0) == 0) {
            return line;
        }
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls answer from the stored status.
    if (m_exit || m_pid <= 0) {
        return m_exit;
    }
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // Death by a signal is reported as the shell does it: SIGKILL, number 9, gives 137.
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_exit;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        usleep(10000);
    }
}

void ChildProcess::kill() {
    // Once the child is reaped its process number may be given to another process, so no signal is
    // sent after m_exit is set.
    if (m_pid > 0 && !m_exit) {
        ::kill(m_pid, SIGKILL);
        // Waiting here reaps the child, so that it does not stay behind as a zombie.
        waitExit(std::chrono::seconds(5));
    }
}

} // namespace orvia::devlink::testing
