// The device search on real networks: the test builds a small LAN out of network namespaces
// of its own (a "PC" with two networks, two devices on the first and one on the second, each
// device a net-snmp agent on port 161) and runs the exported search inside the PC's
// namespace, so that the broadcast addresses come from the PC's interfaces and the answers
// come from real agents. Needs root for the namespaces; skipped elsewhere.
#include "status/mibwire/tests/lan.h"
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

// Checks what a device search brings back against a LAN whose layout is known in advance. The code
// under test runs in lambdas handed to Lan::inNamespace, because the interfaces it must see are
// those of that namespace. There search sends a one-variable GET through multi_snmp_request_simple
// and gathers the answers in a Found, with text turning network-order addresses into dotted form.
// The LAN has to be built, and its agents ready, before the first search.
std::string text(DWORD address) {
    char out[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, out, sizeof out);
    return out;
}

// Multisets ignore the order of arrival but keep repeats, so a device that answers twice shows up
// twice. The count starts at -1, a value that reveals whether a search stored anything there.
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
    // The bound keeps the loop inside the eight answers allocated above. A count left at -1 gives
    // no pass at all, so a failed search returns empty sets.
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
    // The shown ip commands do not create pcb, so this address has to follow addDevice for dev3.
    // It puts the PC on the second network without a bridge.
    ASSERT_TRUE(ip({"-n", lan.ns("pc"), "addr", "add", "10.201.2.1/24", "dev", "pcb"}));
    // The counts below are exact, so an agent that is still starting would make the search come up
    // short.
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

        // Two networks mean two sends, and both reach dev1 and dev2: 2 x 2 = 4 answers, with dev3
        // absent.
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
        // The caller supplies the room for the answer: count tells how many variables vars can
        // take.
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
        // With no address to send to the search reports failure, and a stored count of 0 would
        // fail the check below.
        Found none = search("255.255.255.255");
        EXPECT_EQ(none.result, -1);
        EXPECT_EQ(none.count, -1) << "count untouched";
    });
}
