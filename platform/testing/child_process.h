// A program a test starts and talks to: its standard input and output on pipes (lines written
// and read with time limits) or its output in a file, a changed environment, and a death signal
// so that no child outlives a test that dies. Killed and reaped when the object goes.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::testing {

struct ChildOptions {
    // "NAME=value" replaces or adds a variable; "NAME" alone removes it.
    std::vector<std::string> environment;
    // When set, standard output and error go to this file and standard input is /dev/null;
    // otherwise input and output are pipes and standard error is the test's.
    std::filesystem::path outputFile;
    // When set (with pipes), standard input comes from this file instead of a pipe.
    std::filesystem::path inputFile;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // program: a path with a '/', a program of the build's program folder, or one on PATH.
    explicit ChildProcess(const std::string& program, std::vector<std::string> args = {},
                          ChildOptions options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;

    bool started() const { return m_pid > 0 || m_exit.has_value(); }
    pid_t pid() const { return m_pid; }

    bool writeLine(const std::string& line);
    void closeInput();
    // The next output line, or nothing when none came in time (or the output ended).
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // Reads lines until one starts with prefix; every line read is kept in transcript().
    std::optional<std::string> waitFor(const std::string& prefix,
                                       std::chrono::milliseconds timeout);
    const std::vector<std::string>& transcript() const { return m_transcript; }

    // With an output file: waits until the file holds text; its content.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;
    std::string output() const;

    // The exit code (128 + the signal for a killed program), or nothing when the program did
    // not end in time.
    std::optional<int> waitExit(std::chrono::milliseconds timeout);
    std::optional<int> exitCode() const { return m_exit; }
    // Sends the signal; after SIGKILL the program is reaped.
    void kill(int signal = SIGKILL);
    // SIGTERM, then SIGKILL after grace.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

private:
    void release();

    pid_t m_pid{-1};
    int m_in{-1};
    int m_out{-1};
    std::filesystem::path m_outputFile;
    std::string m_pending;
    std::optional<int> m_exit;
    std::vector<std::string> m_transcript;
};

struct RunResult {
    int exitCode{-1};   // -1 when it had to be killed or could not start
    std::string output; // standard output and error together
};

// Runs a program to its end (killed after timeout) with its output captured.
RunResult runProgram(const std::vector<std::string>& argv,
                     std::vector<std::string> environment = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Where each thread of a running program stands (gdb's backtraces), for a test whose wait gave
// up on the program: a failure in CI then says where it hangs.
std::string threadBacktraces(pid_t pid);

} // namespace orvia::testing
