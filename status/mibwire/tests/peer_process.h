// Real peers for mibwire's tests: net-snmp's agent, trap daemon and command-line tools, run
// with an argument vector (no shell), private configuration and state folders, and always
// stopped. The processes are the shared test helper's; this adds net-snmp's environment and
// the agents' way of starting with their output in a file.
#pragma once

#include "platform/testing/child_process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::mibwire::testing {

using orvia::testing::RunResult;

// Environment for net-snmp programs: no system configuration, no MIB files, state in dir.
std::vector<std::string> netSnmpEnvironment(const std::filesystem::path& stateDir);

// snmpd in the foreground on this configuration file alone, logging to its output, where
// "NET-SNMP version" says it serves. It keeps no state: its folder lives only as long as the
// test, and snmpd would otherwise write and fsync its store line by line as it starts and
// stops, which on a busy disk outlasted the waits for its start.
std::vector<std::string> agentCommand(const std::filesystem::path& config);

// A started program whose standard output and error go to a file; stopped on destruction.
class PeerProcess {
public:
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& output);
    // Waits until the output file contains text; false after timeoutMs.
    bool waitForOutput(const std::string& text, int timeoutMs) const {
        return m_child.waitForOutput(text, std::chrono::milliseconds(timeoutMs));
    }
    std::string output() const { return m_child.output(); }
    // The exit code once the program has ended.
    std::optional<int> ended() { return m_child.waitExit(std::chrono::milliseconds(0)); }
    void stop() { m_child.stop(); }
    pid_t pid() const { return m_child.pid(); }

private:
    orvia::testing::ChildProcess m_child;
};

// Runs a program to its end (killed after timeoutMs) and returns its standard output.
inline RunResult runProgram(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, int timeoutMs = 10000) {
    return orvia::testing::runProgram(argv, env, std::chrono::milliseconds(timeoutMs));
}

} // namespace orvia::mibwire::testing
