#include "site_agents.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <sstream>

using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace sitecfgtest {

namespace {
constexpr const char* kPrinterMib = "override .1.3.6.1.2.1.43.5.1.1.1.1 integer 1\n";
constexpr const char* kPrivate = "override .1.3.6.1.4.1.3471.405.1.4.2.2.1.8.1 integer ";
} // namespace

const std::vector<AgentKind>& agentKinds() {
    static const std::vector<AgentKind> kinds = [] {
        static const std::string ready = std::string(kPrinterMib) + kPrivate + "15010\n";
        static const std::string error = std::string(kPrinterMib) + kPrivate + "15011\n";
        static const std::string sleep = std::string(kPrinterMib) + kPrivate + "40000\n";
        static const std::string warning = std::string(kPrinterMib) +
                                           "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 3\n"
                                           "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 1\n";
        static const std::string down = std::string(kPrinterMib) +
                                        "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 5\n"
                                        "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 3\n";
        static const std::string alert =
            std::string(kPrinterMib) + "override .1.3.6.1.2.1.43.18.1.1.7.1.1 integer 23\n";
        static const std::string idle = std::string(kPrinterMib) +
                                        "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n"
                                        "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 3\n";
        return std::vector<AgentKind>{
            {"Orvalis MF4250 series", ready.c_str(), true, 0},
            {"Orvalis MF4250 series", error.c_str(), true, 3},
            {"Orvalis MF4250 series", sleep.c_str(), true, 4},
            // A built-in model whose own status item is silent: listed, status not determined.
            {"Orvalis MF4250 series", kPrinterMib, true, -1},
            {"Orvalis LX900", warning.c_str(), true, 1},
            {"Orvalis LX900", down.c_str(), true, 3},
            {"Orvalis LX900", alert.c_str(), true, 4},
            // Another maker's printer: dropped by the model names.
            {"Other Maker P1", idle.c_str(), false, 0},
            {"Orvalis LX900", idle.c_str(), true, 0},
            // Not a printer: no Printer MIB.
            {"Orvalis MF4250 series", "", false, 0},
        };
    }();
    return kinds;
}

const AgentKind* kindOf(int lastOctet) {
    if (lastOctet < 1 || lastOctet > int(agentKinds().size()) * kPerAgent) {
        return nullptr;
    }
    return &agentKinds()[std::size_t((lastOctet - 1) / kPerAgent)];
}

SiteAgents::SiteAgents(const std::string& prefix) {
    m_lan = std::make_unique<Lan>(prefix);
    if (!m_lan->addNamespace("pc")) {
        return;
    }
    m_state = orvia::testing::makeTempDirectory("sitecfg-agent");
    m_ready = true;
    for (std::size_t i = 0; i < agentKinds().size(); ++i) {
        m_ready = startAgent(int(i)) && m_ready;
    }
    for (auto& agent : m_agents) {
        m_ready = m_ready && agent->waitForOutput("NET-SNMP version", 20000);
    }
}

SiteAgents::~SiteAgents() {
    m_agents.clear();
    m_lan.reset();
}

bool SiteAgents::startAgent(int index) {
    const AgentKind& kind = agentKinds()[std::size_t(index)];
    const fs::path state = m_state / std::to_string(index);
    fs::create_directories(state);
    std::ostringstream conf;
    conf << "agentaddress ";
    const int first = index * kPerAgent + 1;
    for (int i = first; i < first + kPerAgent; ++i) {
        conf << (i > first ? "," : "") << "udp:127.0.0." << i << ":161";
    }
    conf << "\nrocommunity zadado\nsyslocation Floor" << index << "\n"
         << "override .1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"" << kind.description << "\"\n"
         << kind.extraConfig;
    std::ofstream(state / "snmpd.conf") << conf.str();
    m_agents.push_back(std::make_unique<PeerProcess>());
    return m_agents.back()->start({"ip", "netns", "exec", m_lan->ns("pc"), "snmpd", "-C", "-c",
                                   (state / "snmpd.conf").string(), "-f", "-Lo", "-M",
                                   "/nonexistent"},
                                  netSnmpEnvironment(state), state / "snmpd.log");
}

std::string SiteAgents::log() const {
    return m_agents.empty() ? std::string() : m_agents.front()->output();
}

std::vector<std::string> SiteAgents::toolEnvironment() const {
    return netSnmpEnvironment(m_state / "tool");
}

} // namespace sitecfgtest
