#include "site_agents.h"

#include "platform/testing/test_support.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdlib.h>

using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace sitecfgtest {

namespace {
constexpr const char* kPrinterMib = "1.3.6.1.2.1.43.5.1.1.1.1|2|1\n";
constexpr const char* kPrivate = "1.3.6.1.4.1.3471.405.1.4.2.2.1.8.1|2|";
constexpr const char* kDeviceStatus = "1.3.6.1.2.1.25.3.2.1.5.1|2|";
constexpr const char* kPrinterStatus = "1.3.6.1.2.1.25.3.5.1.1.1|2|";
// The community the suite's SNMP library sends by default.
constexpr const char* kCommunity = "zadado";

// snmpsim wants its records in OID order; the lines come from several places.
std::string sortedRecords(const std::string& lines) {
    auto key = [](const std::string& line) {
        std::vector<int> parts;
        std::istringstream oid(line.substr(0, line.find('|')));
        std::string part;
        while (std::getline(oid, part, '.')) {
            parts.push_back(std::stoi(part));
        }
        return parts;
    };
    std::map<std::vector<int>, std::string> byOid;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            byOid[key(line)] = line;
        }
    }
    std::string out;
    for (const auto& [oid, record] : byOid) {
        out += record + "\n";
    }
    return out;
}
} // namespace

const std::vector<AgentKind>& agentKinds() {
    static const std::vector<AgentKind> kinds = [] {
        static const std::string ready = std::string(kPrinterMib) + kPrivate + "15010\n";
        static const std::string error = std::string(kPrinterMib) + kPrivate + "15011\n";
        static const std::string sleep = std::string(kPrinterMib) + kPrivate + "40000\n";
        static const std::string warning =
            std::string(kPrinterMib) + kDeviceStatus + "3\n" + kPrinterStatus + "1\n";
        static const std::string down =
            std::string(kPrinterMib) + kDeviceStatus + "5\n" + kPrinterStatus + "3\n";
        static const std::string alert =
            std::string(kPrinterMib) + "1.3.6.1.2.1.43.18.1.1.7.1.1|2|23\n";
        static const std::string idle =
            std::string(kPrinterMib) + kDeviceStatus + "2\n" + kPrinterStatus + "3\n";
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
    // The simulator drops root for "nobody", who must reach the data and write the cache, so
    // its folder is its own (the test's temporary folder is the owner's only).
    char folder[] = "/tmp/orvia-snmpsim-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return;
    }
    m_state = folder;
    const fs::path data = m_state / "data" / kCommunity;
    const fs::path cache = m_state / "cache";
    fs::create_directories(data);
    fs::create_directories(cache);
    for (const fs::path& p : {m_state, m_state / "data", data, cache}) {
        fs::permissions(p, fs::perms::all);
    }
    // Endpoint i (0-based, in argument order) is transport 1.3.6.1.6.1.1.i and reads the data
    // file of that name. A record past the Printer MIB ends every walk of it as on a real agent.
    std::vector<std::string> argv = {"ip",
                                     "netns",
                                     "exec",
                                     m_lan->ns("pc"),
                                     "snmpsimd",
                                     "--v2c-arch",
                                     "--data-dir=" + (m_state / "data").string(),
                                     "--cache-dir=" + cache.string(),
                                     "--process-user=nobody",
                                     "--process-group=nogroup"};
    const int endpoints = int(agentKinds().size()) * kPerAgent;
    for (int i = 0; i < endpoints; ++i) {
        const int index = i / kPerAgent;
        const AgentKind& kind = agentKinds()[std::size_t(index)];
        std::ostringstream records;
        records << "1.3.6.1.2.1.1.6.0|4|Floor" << index << "\n"
                << "1.3.6.1.2.1.25.3.2.1.3.1|4|" << kind.description << "\n"
                << kind.records << "1.3.6.1.6.3.1.1.6.1.0|2|1\n";
        std::ofstream(data / ("1.3.6.1.6.1.1." + std::to_string(i) + ".snmprec"))
            << sortedRecords(records.str());
        argv.push_back("--agent-udpv4-endpoint=127.0.0." + std::to_string(i + 1) + ":161");
    }
    m_simulator = std::make_unique<PeerProcess>();
    m_ready = m_simulator->start(argv, {"HOME=" + m_state.string(), "PATH=/usr/bin:/bin"},
                                 m_state / "snmpsim.log") &&
              m_simulator->waitForOutput("127.0.0." + std::to_string(endpoints), 60000);
    // The last endpoint is listed before the process serves; ask it until it answers.
    for (int attempt = 0; m_ready && attempt < 60; ++attempt) {
        auto r =
            m_lan->runIn("pc", {"snmpget", "-v1", "-c", kCommunity, "-t", "1", "-r", "0", "-Oqv",
                                "127.0.0." + std::to_string(endpoints), "1.3.6.1.2.1.1.6.0"});
        if (r.exitCode == 0) {
            return;
        }
    }
    m_ready = false;
}

SiteAgents::~SiteAgents() {
    m_simulator.reset();
    m_lan.reset();
    if (!m_state.empty()) {
        fs::remove_all(m_state);
    }
}

std::string SiteAgents::log() const {
    return m_simulator ? m_simulator->output() : std::string();
}

std::vector<std::string> SiteAgents::toolEnvironment() const {
    return netSnmpEnvironment(m_state / "tool");
}

} // namespace sitecfgtest
