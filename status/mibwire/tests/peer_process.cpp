// Real peers for mibwire's tests (see peer_process.h).
#include "status/mibwire/tests/peer_process.h"

namespace orvia::mibwire::testing {

// Prepares what net-snmp programs need to run and starts them through the shared child process
// helper, which then holds the process for waiting, output and stopping. The configuration folder
// is created here and may already exist.
std::vector<std::string> netSnmpEnvironment(const std::filesystem::path& stateDir) {
    std::filesystem::create_directories(stateDir / "conf");
    return {"SNMP_PERSISTENT_DIR=" + (stateDir / "persist").string(),
            "SNMPCONFPATH=" + (stateDir / "conf").string(), "MIBS=", "MIBDIRS=/nonexistent"};
}

std::vector<std::string> agentCommand(const std::filesystem::path& config) {
    return {"snmpd", "-C", "-c",           config.string(),          "-f",
            "-Lo",   "-M", "/nonexistent", "--noPersistentLoad=yes", "--noPersistentSave=yes"};
}

bool PeerProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::filesystem::path& output) {
    // argv[0] names the program and the rest are its arguments, so an empty vector must be refused
    // before that element is read.
    if (argv.empty())
        return false;
    orvia::testing::ChildOptions options;
    options.environment = env;
    options.outputFile = output;
    m_child = orvia::testing::ChildProcess(argv[0], {argv.begin() + 1, argv.end()}, options);
    return m_child.pid() > 0;
}

} // namespace orvia::mibwire::testing
