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
    // The simulators drop root for "nobody", who must reach the data and write the cache, so
    // their folder is their own (the test's temporary folder is the owner's only).
    char folder[] = "/tmp/orvia-snmpsim-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return;
    }
    m_state = folder;
    fs::permissions(m_state, fs::perms::all);
    // One simulator per kind, as a site's devices answer each on their own: the search asks
    // every address at once and waits 3 s for each, and a single process answering all 250
    // one after another took longer than that on a loaded machine. A data file named after
    // the community answers on every endpoint of its process. A record past the Printer MIB
    // ends every walk of it as on a real agent.
    const std::vector<AgentKind>& kinds = agentKinds();
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const fs::path own = m_state / ("kind" + std::to_string(index));
        const fs::path data = own / "data";
        const fs::path cache = own / "cache";
        fs::create_directories(data);
        fs::create_directories(cache);
        for (const fs::path& p : {own, data, cache}) {
            fs::permissions(p, fs::perms::all);
        }
        std::ostringstream records;
        records << "1.3.6.1.2.1.1.6.0|4|Floor" << index << "\n"
                << "1.3.6.1.2.1.25.3.2.1.3.1|4|" << kinds[index].description << "\n"
                << kinds[index].records << "1.3.6.1.6.3.1.1.6.1.0|2|1\n";
        std::ofstream(data / (std::string(kCommunity) + ".snmprec"))
            << sortedRecords(records.str());
        std::vector<std::string> argv = {"ip",
                                         "netns",
                                         "exec",
                                         m_lan->ns("pc"),
                                         "snmpsimd",
                                         "--v2c-arch",
                                         "--data-dir=" + data.string(),
                                         "--cache-dir=" + cache.string(),
                                         "--process-user=nobody",
                                         "--process-group=nogroup"};
        for (int i = 1; i <= kPerAgent; ++i) {
            argv.push_back("--agent-udpv4-endpoint=127.0.0." +
                           std::to_string(int(index) * kPerAgent + i) + ":161");
        }
        auto simulator = std::make_unique<PeerProcess>();
        if (!simulator->start(argv, {"HOME=" + own.string(), "PATH=/usr/bin:/bin"},
                              own / "snmpsim.log")) {
            return;
        }
        m_simulators.push_back(std::move(simulator));
    }
    // A simulator lists its last endpoint before it serves; ask it until it answers.
    for (std::size_t index = 0; index < m_simulators.size(); ++index) {
        const std::string last = "127.0.0." + std::to_string((int(index) + 1) * kPerAgent);
        if (!m_simulators[index]->waitForOutput(last, 60000)) {
            return;
        }
        bool answered = false;
        for (int attempt = 0; !answered && attempt < 60; ++attempt) {
            answered = m_lan
                           ->runIn("pc", {"snmpget", "-v1", "-c", kCommunity, "-t", "1", "-r", "0",
                                          "-Oqv", last, "1.3.6.1.2.1.1.6.0"})
                           .exitCode == 0;
        }
        if (!answered) {
            return;
        }
    }
    m_ready = true;
}

SiteAgents::~SiteAgents() {
    m_simulators.clear();
    m_lan.reset();
    if (!m_state.empty()) {
        fs::remove_all(m_state);
    }
}

std::string SiteAgents::log() const {
    std::string all;
    for (const auto& simulator : m_simulators) {
        all += simulator->output();
    }
    return all;
}

std::vector<std::string> SiteAgents::toolEnvironment() const {
    return netSnmpEnvironment(m_state / "tool");
}

} // namespace sitecfgtest
