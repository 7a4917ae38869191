/*
 * Builds the private network first and then starts ten snmpd processes in it, each with a state
 * directory, configuration file and log of its own. All are started before any is waited for, so
 * they come up side by side. A failed step leaves m_ready false, and a caller has to check ready()
 * before it relies on the devices. The read-back helpers run net-snmp's tools inside the same
 * namespace.
 */
#include "loopback_agents.h"

#include "platform/testing/test_support.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace statlisttest {

namespace {
constexpr int kPerAgent = 25;
}

LoopbackAgents::LoopbackAgents(const std::string& prefix) {
    m_lan = std::make_unique<Lan>(prefix);
    if (!m_lan->addNamespace("pc")) {
        return;
    }
    m_state = orvia::testing::makeTempDirectory("statlist-agent");
    m_ready = true;
    // first takes 1, 26, 51 and so on up to 226, which makes ten agents. startAgent stands left of
    // the && so that one failure does not keep the later agents from starting.
    for (int first = 1; first <= kAnswering; first += kPerAgent) {
        m_ready = startAgent(first) && m_ready;
    }
    for (auto& agent : m_agents) {
        m_ready = m_ready && agent->waitForOutput("NET-SNMP version", 20000);
    }
}

LoopbackAgents::~LoopbackAgents() {
    // The processes run inside the namespace, so they go before it.
    m_agents.clear();
    m_lan.reset();
}

bool LoopbackAgents::startAgent(int first) {
    const fs::path state = m_state / std::to_string(first);
    fs::create_directories(state);
    std::ostringstream conf;
    conf << "agentaddress ";
    for (int i = first; i < first + kPerAgent; ++i) {
        conf << (i > first ? "," : "") << "udp:127.0.0." << i << ":161";
    }
    conf << "\nrwcommunity zadado\nsysName lobby\n"
         << "sysObjectID .1.3.6.1.4.1.3471.1.4250\n"
         << "override .1.3.6.1.4.1.3471.405.1.1.1.3.0 octet_str \"Orvalis MF4250\"\n"
         << "override .1.3.6.1.4.1.3471.405.1.1.1.1.0 integer 1\n"
         << "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n"
         << "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 3\n"
         << "override -rw " << kDeviceTrap << " integer 0\n"
         << "override -rw " << kJobTrap << " integer 0\n";
    std::ofstream(state / "snmpd.conf") << conf.str();
    m_agents.push_back(std::make_unique<PeerProcess>());
    std::vector<std::string> argv = {"ip", "netns", "exec", m_lan->ns("pc")};
    const std::vector<std::string> agent = agentCommand(state / "snmpd.conf");
    argv.insert(argv.end(), agent.begin(), agent.end());
    return m_agents.back()->start(argv, netSnmpEnvironment(state), state / "snmpd.log");
}

std::string LoopbackAgents::log() const {
    return m_agents.empty() ? std::string() : m_agents.front()->output();
}

std::vector<std::string> LoopbackAgents::toolEnvironment() const {
    return netSnmpEnvironment(m_state / "tool");
}

std::string LoopbackAgents::agentValue(const char* oid) const {
    auto r = runProgram({"ip", "netns", "exec", m_lan->ns("pc"), "snmpget", "-v1", "-c", "zadado",
                         "-Oqv", "127.0.0.1", oid},
                        toolEnvironment());
    // The last line that is not empty counts as the value, so text printed ahead of it is dropped;
    // output without such a line gives an empty string.
    std::istringstream lines(r.output);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

} // namespace statlisttest
