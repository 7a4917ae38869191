// A program started by a test with its standard input and output on pipes: lines are written
// to it and read back with a time limit. The program is killed when the object goes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::devlink::testing {

class ChildProcess {
public:
    // program: a file in the build's program folder.
    explicit ChildProcess(const std::string& program, std::vector<std::string> args = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool writeLine(const std::string& line);
    void closeInput();
    // The next line, or nothing when none came in time (or the output ended).
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Reads lines until one starts with prefix; every line read is kept in transcript().
    std::optional<std::string> waitFor(const std::string& prefix,
                                       std::chrono::milliseconds timeout);
    // The exit code, or nothing when the program did not end in time.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    void kill();
    const std::vector<std::string>& transcript() const { return m_transcript; }

private:
    pid_t m_pid{-1};
    int m_in{-1};
    int m_out{-1};
    std::string m_pending;
    std::optional<int> m_exit;
    std::vector<std::string> m_transcript;
};

} // namespace orvia::devlink::testing
