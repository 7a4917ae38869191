// Real peers for mibwire's tests: net-snmp's agent, trap daemon and command-line tools, run
// with an argument vector (no shell), private configuration and state folders, and always
// stopped.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::mibwire::testing {

// Environment for net-snmp programs: no system configuration, no MIB files, state in dir.
std::vector<std::string> netSnmpEnvironment(const std::filesystem::path& stateDir);

// A started program whose standard output and error go to a file; stopped on destruction.
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(PeerProcess&& other) noexcept;
    PeerProcess& operator=(PeerProcess&& other) noexcept;
    ~PeerProcess();

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& output);
    // Waits until the output file contains text; false after timeoutMs.
    bool waitForOutput(const std::string& text, int timeoutMs) const;
    std::string output() const;
    void stop();
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid{-1};
    std::filesystem::path m_output;
};

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program to its end (killed after timeoutMs) and returns its standard output.
RunResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     int timeoutMs = 10000);

} // namespace orvia::mibwire::testing
