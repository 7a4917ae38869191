// The device search on real networks: the test builds a small LAN out of network namespaces
// of its own (a "PC" with two networks, two devices on the first and one on the second, each
// device a net-snmp agent on port 161) and runs the exported search inside the PC's
// namespace, so that the broadcast addresses come from the PC's interfaces and the answers
// come from real agents. Needs root for the namespaces; skipped elsewhere.
//
// snmpd answers a request from the address it was sent to; for a broadcast that reply fails
// on current kernels (the source is refused with ENETUNREACH where net-snmp expects EINVAL
// and falls back). A device answers from its own address, so each device namespace maps its
// network's broadcast address onto its own for port 161 with a stateless nft rule before
// routing; the request still travels as an Ethernet broadcast to every device.
#include "status/mibwire/tests/peer_process.h"
#include "test_messages.h"

#include "status/mibwire/broadcast_list.h"
#include "status/mibwire/mibwire.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace orvia::mibwire;
using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

bool ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, {}).exitCode == 0;
}

class Lan {
public:
    Lan() : m_prefix("orvmw" + std::to_string(getpid())) { removeStaleNamespaces(); }
    ~Lan() {
        m_agents.clear(); // stops the agents before their namespaces go
        for (const auto& ns : m_namespaces) {
            ip({"netns", "del", ns});
        }
        if (!m_state.empty()) {
            fs::remove_all(m_state);
        }
    }

    std::string ns(const std::string& name) const { return m_prefix + name; }

    bool addNamespace(const std::string& name) {
        if (!ip({"netns", "add", ns(name)})) {
            return false;
        }
        m_namespaces.push_back(ns(name));
        return ip({"-n", ns(name), "link", "set", "lo", "up"});
    }

    // A device namespace with one interface on the PC's bridge or point-to-point link, and
    // an agent that answers as sysName name.
    bool addDevice(const std::string& name, const std::string& pcSide, const std::string& address,
                   const std::string& broadcast, const std::string& bridge) {
        if (!addNamespace(name) ||
            !ip({"-n", ns("pc"), "link", "add", pcSide, "type", "veth", "peer", "name", "eth0",
                 "netns", ns(name)}) ||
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
        fs::path rules = m_state / (name + ".nft");
        std::ofstream(rules) << "table ip lanstandin {\n chain prerouting {\n"
                             << "  type filter hook prerouting priority raw; policy accept;\n"
                             << "  ip daddr " << broadcast << " udp dport 161 notrack ip daddr set "
                             << address.substr(0, address.find('/')) << "\n }\n}\n";
        if (!ip({"netns", "exec", ns(name), "nft", "-f", rules.string()})) {
            return false;
        }
        fs::path conf = m_state / (name + ".conf");
        std::ofstream(conf) << "agentaddress udp:161\nrocommunity zadado\nsysName " << name << "\n";
        auto agent = std::make_unique<PeerProcess>();
        if (!agent->start({"ip", "netns", "exec", ns(name), "snmpd", "-C", "-c", conf.string(),
                           "-f", "-Lo", "-M", "/nonexistent"},
                          netSnmpEnvironment(m_state / name), m_state / (name + ".log"))) {
            return false;
        }
        m_agents.push_back(std::move(agent));
        return true;
    }

    bool agentsReady() {
        for (const auto& agent : m_agents) {
            if (!agent->waitForOutput("NET-SNMP version", 10000)) {
                return false;
            }
        }
        return true;
    }

    // Runs work on a thread that has joined one of the namespaces.
    void inNamespace(const std::string& name, const std::function<void()>& work) {
        std::thread([&] {
            int fd = open(("/run/netns/" + ns(name)).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
            close(fd);
            work();
        }).join();
    }

private:
    // Namespaces of an earlier run of this test whose process is gone (it died mid-test).
    static void removeStaleNamespaces() {
        std::istringstream list(runProgram({"ip", "netns", "list"}, {}).output);
        std::string line;
        while (std::getline(list, line)) {
            std::string name = line.substr(0, line.find(' '));
            if (!name.starts_with("orvmw")) {
                continue;
            }
            pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + 5));
            if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH) {
                ip({"netns", "del", name});
            }
        }
    }

    std::string m_prefix;
    std::vector<std::string> m_namespaces;
    std::vector<std::unique_ptr<PeerProcess>> m_agents;
    fs::path m_state;
};

std::string text(DWORD address) {
    char out[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, out, sizeof out);
    return out;
}

struct Found {
    std::multiset<std::string> names;
    std::multiset<std::string> peers;
    int count = -1;
    int result = -1;
};

Found search(const char* host) {
    SNMP_SIMPLE_VAR var{};
    std::strcpy(var.oid, "1.3.6.1.2.1.1.5.0");
    SNMP_SIMPLE_PDU request{};
    request.type = SNMP_PDU_GET;
    request.count = 1;
    request.vars = &var;
    SNMP_SIMPLE_PDU* answers = MIBWIRE_MallocSnmpSimplePdu(8, 1);
    Found found;
    found.result = multi_snmp_request_simple(host, 1, &request, answers, 8, &found.count);
    for (int i = 0; i < std::min(found.count, 8); ++i) {
        found.names.insert(textOf(answers[i].vars[0]));
        found.peers.insert(text(answers[i].peer));
    }
    MIBWIRE_FreeSnmpSimplePdu(8, answers);
    return found;
}

} // namespace

TEST(DeviceSearchOnALan, FindsEveryAgentOnEveryNetworkOfThePc) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    Lan lan;
    if (!lan.addNamespace("pc")) {
        GTEST_SKIP() << "ip netns is not available here";
    }
    ASSERT_TRUE(ip({"-n", lan.ns("pc"), "link", "add", "br1", "type", "bridge"}));
    ASSERT_TRUE(ip({"-n", lan.ns("pc"), "addr", "add", "10.201.1.1/24", "dev", "br1"}));
    ASSERT_TRUE(ip({"-n", lan.ns("pc"), "link", "set", "br1", "up"}));
    ASSERT_TRUE(lan.addDevice("dev1", "v1", "10.201.1.11/24", "10.201.1.255", "br1"));
    ASSERT_TRUE(lan.addDevice("dev2", "v2", "10.201.1.12/24", "10.201.1.255", "br1"));
    ASSERT_TRUE(lan.addDevice("dev3", "pcb", "10.201.2.13/24", "10.201.2.255", ""));
    ASSERT_TRUE(ip({"-n", lan.ns("pc"), "addr", "add", "10.201.2.1/24", "dev", "pcb"}));
    ASSERT_TRUE(lan.agentsReady());

    lan.inNamespace("pc", [] {
        std::set<std::string> broadcasts;
        for (DWORD address : broadcastAddresses()) {
            broadcasts.insert(text(address));
        }
        EXPECT_EQ(broadcasts, (std::set<std::string>{"10.201.1.255", "10.201.2.255"}));

        Found all = search("255.255.255.255");
        EXPECT_EQ(all.result, 0);
        EXPECT_EQ(all.count, 3);
        EXPECT_EQ(all.names, (std::multiset<std::string>{"dev1", "dev2", "dev3"}));
        EXPECT_EQ(all.peers,
                  (std::multiset<std::string>{"10.201.1.11", "10.201.1.12", "10.201.2.13"}));

        Found one = search("10.201.1.12");
        EXPECT_EQ(one.count, 1) << "the device asked answers the first pass";
        EXPECT_EQ(one.names, (std::multiset<std::string>{"dev2"}));

        Found twice = search("10.201.1.255");
        EXPECT_EQ(twice.count, 4) << "a directed broadcast text is sent once per network";
        EXPECT_EQ(twice.names, (std::multiset<std::string>{"dev1", "dev1", "dev2", "dev2"}));

        SNMP_SIMPLE_VAR var{};
        std::strcpy(var.oid, "1.3.6.1.2.1.1.5.0");
        SNMP_SIMPLE_PDU request{};
        request.type = SNMP_PDU_GET;
        request.count = 1;
        request.vars = &var;
        SNMP_SIMPLE_VAR answerVar{};
        SNMP_SIMPLE_PDU answer{};
        answer.count = 1;
        answer.vars = &answerVar;
        ASSERT_EQ(snmp_request_simple("10.201.2.13", 2, &request, &answer), 0);
        EXPECT_EQ(textOf(answerVar), "dev3");
    });
}

TEST(DeviceSearchOnALan, LoopbackOnlyPcHasNoBroadcastAddressAndFindsNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "network namespaces need root";
    }
    Lan lan;
    if (!lan.addNamespace("alone")) {
        GTEST_SKIP() << "ip netns is not available here";
    }
    lan.inNamespace("alone", [] {
        EXPECT_TRUE(broadcastAddresses().empty());
        Found none = search("255.255.255.255");
        EXPECT_EQ(none.result, -1);
        EXPECT_EQ(none.count, -1) << "count untouched";
    });
}
