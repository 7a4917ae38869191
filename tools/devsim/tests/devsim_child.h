// Test helper: runs the devsim program as a child process in the test's sysroot (it inherits
// ORVIA_SYSROOT), writes control lines to its stdin and reads its output lines.
#pragma once

#include "platform/testing/test_support.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvia::devsim::testing {

class DevsimChild {
public:
    explicit DevsimChild(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = (orvia::testing::binDirectory() / "devsim").string();
        std::vector<char*> argv{program.data()};
        std::vector<std::string> copies = args;
        for (auto& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ~DevsimChild() {
        closeStdin();
        if (m_pid > 0 && !waitExit(5000)) {
            ::kill(m_pid, SIGKILL);
            waitExit(5000);
        }
        if (m_stdout >= 0) {
            ::close(m_stdout);
        }
    }
    DevsimChild(const DevsimChild&) = delete;
    DevsimChild& operator=(const DevsimChild&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The next output line that starts with prefix (earlier lines are kept in lines()).
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (m_next < m_lines.size()) {
                const std::string& line = m_lines[m_next++];
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    return line;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0 || !readMore(int(left))) {
                return std::nullopt;
            }
        }
    }

    void send(const std::string& line) {
        std::string text = line + "\n";
        [[maybe_unused]] auto n = ::write(m_stdin, text.data(), text.size());
    }

    // Sends a control line and waits for its "ok" or "error" line; true for "ok".
    bool control(const std::string& line) {
        send(line);
        for (;;) {
            auto reply = waitForLine("");
            if (!reply) {
                return false;
            }
            if (reply->rfind("ok ", 0) == 0) {
                return true;
            }
            if (reply->rfind("error ", 0) == 0) {
                return false;
            }
        }
    }

    void closeStdin() {
        if (m_stdin >= 0) {
            ::close(m_stdin);
            m_stdin = -1;
        }
    }

    // Waits for the child to end; its wait status is in exitStatus().
    bool waitExit(int timeoutMs) {
        if (m_pid <= 0) {
            return true;
        }
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int exitStatus() const { return m_status; }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    bool readMore(int timeoutMs) {
        pollfd p{m_stdout, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        m_partial.append(buffer, size_t(n));
        for (size_t nl; (nl = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
        return true;
    }

    pid_t m_pid{-1};
    int m_stdin{-1};
    int m_stdout{-1};
    int m_status{0};
    std::string m_partial;
    std::vector<std::string> m_lines;
    size_t m_next{0};
};

} // namespace orvia::devsim::testing
