// A LAN of network namespaces with net-snmp agents (see lan.h).
#include "status/mibwire/tests/lan.h"

#include "platform/testing/test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace orvia::mibwire::testing {

namespace fs = std::filesystem;

namespace {

// The first limit applies to one ip command, the second to each agent in turn in agentsReady().
constexpr int kCommandTimeoutMs = 10000;
constexpr auto kAgentStart = std::chrono::seconds(10);

std::vector<std::string> ipCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string commandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& a : argv) {
        line += (line.empty() ? "" : " ") + a;
    }
    return line;
}

} // namespace

bool ip(const std::vector<std::string>& args) {
    return runProgram(ipCommand(args), {}, kCommandTimeoutMs).exitCode == 0;
}

// With process id 4321 the default prefix becomes "orvmw4321" and ns("pc") is "orvmw4321pc".
// m_base stays without the id so that namespaces of other processes can be recognised.
Lan::Lan(const std::string& prefix) : m_base(prefix), m_prefix(prefix + std::to_string(getpid())) {
    removeStaleNamespaces();
}

Lan::~Lan() {
    m_agents.clear(); // stops the agents before their namespaces go
    for (const auto& name : m_namespaces) {
        // The qualified name picks the free function, which the member ip() would otherwise hide.
        // Its result is ignored, so one failed deletion does not keep the others from being tried.
        orvia::mibwire::testing::ip({"netns", "del", name});
    }
    if (!m_state.empty()) {
        fs::remove_all(m_state);
    }
}

bool Lan::addNamespace(const std::string& name) {
    if (!ip({"netns", "add", ns(name)})) {
        return false;
    }
    // Recorded as soon as it exists, so the destructor deletes it even when bringing up the
    // loopback interface fails.
    m_namespaces.push_back(ns(name));
    return ip({"-n", ns(name), "link", "set", "lo", "up"});
}

bool Lan::addDevice(const std::string& name, const std::string& pcSide, const std::string& address,
                    const std::string& broadcast, const std::string& bridge,
                    const std::string& agentConfig, bool withAgent, const std::string& mac) {
    // The chain stops at the first step that fails, and the member ip() has then stored the
    // reason. The "pc" namespace must already exist, since one end of the veth pair is created
    // there and the other appears as eth0 in the device's namespace.
    if (!addNamespace(name) ||
        !ip({"-n", ns("pc"), "link", "add", pcSide, "type", "veth", "peer", "name", "eth0", "netns",
             ns(name)}) ||
        (!mac.empty() && !ip({"-n", ns(name), "link", "set", "eth0", "address", mac})) ||
        !ip({"-n", ns(name), "addr", "add", address, "dev", "eth0"}) ||
        !ip({"-n", ns(name), "link", "set", "eth0", "up"}) ||
        !ip({"-n", ns("pc"), "link", "set", pcSide, "up"})) {
        return false;
    }
    if (!bridge.empty() && !ip({"-n", ns("pc"), "link", "set", pcSide, "master", bridge})) {
        return false;
    }
    if (m_state.empty()) {
        m_state = orvia::testing::makeTempDirectory("lan");
    }
    if (!withAgent) {
        return true;
    }
    fs::path rules = m_state / (name + ".nft");
    std::ofstream(rules) << "table ip lanstandin {\n chain prerouting {\n"
                         << "  type filter hook prerouting priority raw; policy accept;\n"
                         << "  ip daddr " << broadcast << " udp dport 161 notrack ip daddr set "
                         << address.substr(0, address.find('/')) << "\n }\n}\n";
    if (!ip({"netns", "exec", ns(name), "nft", "-f", rules.string()})) {
        return false;
    }
    fs::path conf = m_state / (name + ".conf");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the agent reads it.
    std::ofstream(conf) << "agentaddress udp:161\nrocommunity zadado\nsysName " << name << "\n"
                        << agentConfig;
    std::vector<std::string> argv = {"ip", "netns", "exec", ns(name)};
    const std::vector<std::string> agent = agentCommand(conf);
    argv.insert(argv.end(), agent.begin(), agent.end());
    auto process = std::make_unique<PeerProcess>();
    if (!process->start(argv, netSnmpEnvironment(m_state / name), m_state / (name + ".log"))) {
        return fail("`" + commandLine(argv) + "` could not be started");
    }
    // Only started agents are listed, so agentsReady() waits for nothing that never ran. Starting
    // does not wait for serving, which is why tests call agentsReady() after adding their devices.
    m_agents.push_back({ns(name), std::move(process)});
    return true;
}

bool Lan::agentsReady() {
    for (Agent& agent : m_agents) {
        // An agent counts as serving once its output contains this text; no request is sent to it.
        const auto serves = [&] {
            return agent.process->output().find("NET-SNMP version") != std::string::npos;
        };
        std::optional<int> ended;
        // An agent that ended says so at once instead of after the whole wait.
        orvia::testing::waitUntil(
            [&] { return serves() || (ended = agent.process->ended()).has_value(); }, kAgentStart);
        // The wait also finishes when the process ends, so the output decides. A value in ended
        // then tells an early exit from a timeout.
        if (!serves()) {
            return fail(
                "the agent in " + agent.ns + " " +
                (ended ? "ended with " + std::to_string(*ended)
                       : "did not serve within " + std::to_string(kAgentStart.count()) + " s") +
                "; its output:\n" + agent.process->output());
        }
    }
    return true;
}

bool Lan::ip(const std::vector<std::string>& args) {
    const std::vector<std::string> argv = ipCommand(args);
    const RunResult run = runProgram(argv, {}, kCommandTimeoutMs);
    if (run.exitCode == 0) {
        return true;
    }
    // A negative exit code means that the program gave no exit status of its own, so the message
    // names the time limit instead of a code.
    return fail("`" + commandLine(argv) + "` " +
                (run.exitCode < 0
                     ? "did not end within " + std::to_string(kCommandTimeoutMs / 1000) +
                           " s (or could not start)"
                     : "exited with " + std::to_string(run.exitCode)) +
                ": " + run.output);
}

bool Lan::fail(const std::string& what) {
    // Later failures are often consequences of the first, so only the first is kept. Returning
    // false lets callers write `return fail(...)`.
    if (m_failure.empty()) {
        m_failure = what;
    }
    return false;
}

bool Lan::join(const std::string& name) const {
    const int fd = open(("/run/netns/" + ns(name)).c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread, and the thread stays in the namespace after the
    // descriptor is closed.
    const bool joined = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return joined;
}

void Lan::inNamespace(const std::string& name, const std::function<void()>& work) {
    // Joining a namespace is for good, so a short-lived thread does it and the caller keeps its
    // own. Waiting for that thread keeps the captured references valid. A failed assertion leaves
    // only the lambda, so work is then skipped.
    std::thread([&] {
        ASSERT_TRUE(join(name)) << ns(name);
        work();
    }).join();
}

RunResult Lan::runIn(const std::string& name, const std::vector<std::string>& argv) const {
    std::vector<std::string> full = {"ip", "netns", "exec", ns(name)};
    full.insert(full.end(), argv.begin(), argv.end());
    return runProgram(full, netSnmpEnvironment(m_state / ("tool-" + name)));
}

// Namespaces of an earlier run whose process is gone (it died mid-test).
void Lan::removeStaleNamespaces() const {
    std::istringstream list(runProgram({"ip", "netns", "list"}, {}).output);
    std::string line;
    while (std::getline(list, line)) {
        // A line may carry an id after the name, as in "orvmw4321pc (id: 0)". Without a space,
        // find gives npos and the whole line is taken.
        std::string name = line.substr(0, line.find(' '));
        if (!name.starts_with(m_base)) {
            continue;
        }
        const char* digits = name.c_str() + m_base.size();
        if (*digits < '0' || *digits > '9') {
            continue;
        }
        // atol stops at the first non-digit, so "4321pc" gives 4321.
        pid_t owner = static_cast<pid_t>(std::atol(digits));
        // Signal 0 only asks whether the process exists. ESRCH means it is gone; another error,
        // such as EPERM for a process of another user, leaves the namespace alone.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
            orvia::mibwire::testing::ip({"netns", "del", name});
        }
    }
}

} // namespace orvia::mibwire::testing
