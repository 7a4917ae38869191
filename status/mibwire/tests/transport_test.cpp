// The UDP transport against scripted agents on loopback addresses: answers are matched to
// the request id and the device asked, time-outs hold, and the device search makes one pass
// per broadcast address with the stop rules of the search. Loopback addresses stand in for
// broadcast addresses here: an agent listening on one of them answers from another address,
// as a device answers a broadcast from its own address.
#include "fake_agent.h"
#include "test_messages.h"

#include "status/mibwire/broadcast_list.h"
#include "status/mibwire/transport.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>

using namespace orvia::mibwire;
using namespace orvia::mibwire::testing;

namespace {

// Runs the single request and the device search over loopback sockets and checks the records,
// counts, return codes and elapsed times they give. A test picks a port, sets up a FakeAgent with
// its scripted replies on one address, and only then sends the request to that port. Each reply
// names its sending address, a number that is 0 in the replies meant to match, and a text that
// identifies it in the results. SimpleRequest and SimpleAnswers hold pointers into their own
// storage, so they are used in place and not copied. The last tests need no agent and check how
// broadcast addresses are derived from interface rows.
struct SimpleRequest {
    SNMP_SIMPLE_VAR var{};
    SNMP_SIMPLE_PDU pdu{};
    explicit SimpleRequest(const char* oid, BYTE type = SNMP_PDU_GET) {
        std::strcpy(var.oid, oid);
        pdu.type = type;
        pdu.count = 1;
        pdu.vars = &var;
    }
};

// Gives every answer record room for exactly one variable. Both vectors get their full size in the
// constructor and must not grow later, or the vars pointers would dangle.
struct SimpleAnswers {
    std::vector<SNMP_SIMPLE_VAR> vars;
    std::vector<SNMP_SIMPLE_PDU> pdus;
    explicit SimpleAnswers(std::size_t count) : vars(count), pdus(count) {
        for (std::size_t i = 0; i < count; ++i) {
            pdus[i].count = 1;
            pdus[i].vars = &vars[i];
        }
    }
};

// The steady clock keeps the measured time free of changes to the system's time of day.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The address is expected in network byte order, as inet_ntop reads it.
std::string addressText(DWORD address) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

} // namespace

// The two strays are listed before the real answer, so the request succeeds only if it skips both
// and goes on waiting. One has the wrong sender, the other the wrong id.
TEST(SingleRequest, TakesOnlyTheAnswerWithItsIdFromTheDeviceAsked) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent agent(loopback(1), port,
                    {{loopback(7), 0, "forged by another host"},
                     {loopback(1), 1, "answer to another request"},
                     {loopback(1), 0, "the answer"}});
    ASSERT_TRUE(agent.listening());
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answer(1);
    ASSERT_EQ(requestOneSimple("127.0.0.1", port, 2, &request.pdu, &answer.pdus[0]), 0);
    EXPECT_EQ(textOf(answer.vars[0]), "the answer");
    EXPECT_EQ(answer.pdus[0].peer, loopback(1));
    EXPECT_EQ(answer.vars[0].value[answer.vars[0].valueLength], 0) << "value ends in a NUL";
}

// Datagrams do arrive here, but none of them matches. They must neither end the wait early nor
// cause the request to be sent again.
TEST(SingleRequest, StrayAnswersAloneTimeOut) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent agent(loopback(1), port, {{loopback(7), 0, "forged"}, {loopback(1), -1, "stale"}});
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answer(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(requestOneSimple("127.0.0.1", port, 1, &request.pdu, &answer.pdus[0]), -1);
    // The time-out is one second; the bound leaves 50 ms for timer inaccuracy.
    EXPECT_GE(secondsSince(start), 0.95);
    EXPECT_EQ(agent.requestsSeen(), 1) << "no retries";
}

// No agent is set up on the port, so the system may report it as unreachable. That report must not
// shorten the wait.
TEST(SingleRequest, SilentDeviceTimesOutOnTime) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answer(1);
    for (int timeout : {0, 1, 2}) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(requestOneSimple("127.0.0.1", port, timeout, &request.pdu, &answer.pdus[0]), -1);
        double took = secondsSince(start);
        // For a time-out of 0 this bound is negative and holds trivially; there only the upper
        // bound of one second tests anything.
        EXPECT_GE(took, timeout - 0.05) << timeout;
        EXPECT_LT(took, timeout + 1.0) << timeout;
    }
}

// The first call needs a name lookup, as its host is not a dotted address. The second fails
// although the agent is still there.
TEST(SingleRequest, ResolvesNamesAndRefusesAnEmptyHost) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent agent(loopback(1), port, {{loopback(1), 0, "by name"}});
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answer(1);
    ASSERT_EQ(requestOneSimple("localhost", port, 2, &request.pdu, &answer.pdus[0]), 0);
    EXPECT_EQ(textOf(answer.vars[0]), "by name");
    EXPECT_EQ(requestOneSimple("", port, 1, &request.pdu, &answer.pdus[0]), -1);
}

TEST(DeviceSearch, OnePassPerBroadcastAddressCollectsEveryAnswer) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    // Two "networks" (127.0.0.2 and 127.0.0.3) with two devices on the first.
    FakeAgent first(loopback(2), port,
                    {{loopback(12), 0, "device 12"}, {loopback(22), 0, "device 22"}});
    FakeAgent second(loopback(3), port, {{loopback(13), 0, "device 13"}});
    SimpleRequest request("1.3.6.1.2.1.1.5.0", SNMP_PDU_GETNEXT);
    SimpleAnswers answers(4);
    // Starts at a value no search can give, which shows that the call really writes the count.
    int count = -1;
    // The all-ones host text does not count as a fixed address, so the targets come from the list,
    // one pass for each entry. Each pass ends only after a second without a further answer.
    ASSERT_EQ(requestBroadcastSimple("255.255.255.255", port, 1, &request.pdu, answers.pdus.data(),
                                     4, &count, {loopback(2), loopback(3)}),
              0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(textOf(answers.vars[0]), "device 12");
    EXPECT_EQ(answers.pdus[0].peer, loopback(12));
    // Answers are stored pass by pass, so both devices of the first network come before the one on
    // the second.
    EXPECT_EQ(textOf(answers.vars[1]), "device 22");
    EXPECT_EQ(textOf(answers.vars[2]), "device 13");
    EXPECT_EQ(answers.pdus[2].peer, loopback(13));
}

// With a numeric host the list only sets the number of passes: its two entries are never sent to,
// and the host gets two requests instead. The answer comes from an address other than the one
// asked, so the first pass does not end the search.
TEST(DeviceSearch, NumericTextIsSentOncePerBroadcastAddress) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent subnet(loopback(2), port, {{loopback(12), 0, "device 12"}});
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answers(4);
    int count = -1;
    ASSERT_EQ(requestBroadcastSimple("127.0.0.2", port, 1, &request.pdu, answers.pdus.data(), 4,
                                     &count, {loopback(100), loopback(101)}),
              0);
    EXPECT_EQ(subnet.requestsSeen(), 2);
    ASSERT_EQ(count, 2) << "the device answers each pass";
    EXPECT_EQ(textOf(answers.vars[1]), "device 12");
}

// The reply's sender equals the target, which ends both the current wait and the passes still to
// come: one request goes out although the list has three entries.
TEST(DeviceSearch, StopsWhenTheAddressAskedAnswersItself) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent device(loopback(4), port, {{loopback(4), 0, "device 4"}});
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answers(4);
    int count = -1;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(requestBroadcastSimple("127.0.0.4", port, 1, &request.pdu, answers.pdus.data(), 4,
                                     &count, {loopback(100), loopback(101), loopback(102)}),
              0);
    // The bound is below the one-second time-out, so waiting on after the answer would fail the
    // test.
    EXPECT_LT(secondsSince(start), 0.9) << "ends at the answer, without a further wait";
    EXPECT_EQ(count, 1);
    EXPECT_EQ(device.requestsSeen(), 1);
}

// Without a reply each pass runs its full second and the next one still follows, hence two
// requests for two list entries.
TEST(DeviceSearch, SilentDeviceIsAskedOncePerPassAndYieldsNothing) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent silent(loopback(5), port, {});
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answers(1);
    int count = -7;
    EXPECT_EQ(requestBroadcastSimple("127.0.0.5", port, 1, &request.pdu, answers.pdus.data(), 1,
                                     &count, {loopback(100), loopback(101)}),
              -1);
    EXPECT_EQ(silent.requestsSeen(), 2);
    EXPECT_EQ(count, -7) << "count untouched without answers";
}

TEST(DeviceSearch, CountsAnswersBeyondTheCapacityAndIgnoresStrays) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    std::vector<FakeAgent::Reply> replies;
    for (int i = 0; i < 5; ++i) {
        replies.push_back({loopback(30 + i), 0, "device " + std::to_string(30 + i)});
        // A stray follows each real answer, so the search has to go on past every one of them to
        // reach all five devices.
        replies.push_back({loopback(40 + i), 1000, "stray"});
    }
    FakeAgent subnet(loopback(2), port, replies);
    SimpleRequest request("1.3.6.1.2.1.1.5.0");
    SimpleAnswers answers(2);
    int count = 0;
    ASSERT_EQ(requestBroadcastSimple("255.255.255.255", port, 1, &request.pdu, answers.pdus.data(),
                                     2, &count, {loopback(2)}),
              0);
    // Two answers fit and three do not, and the count covers both groups: 2 + 3 = 5. A caller can
    // thus see that its array was too small.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(textOf(answers.vars[0]), "device 30");
    EXPECT_EQ(textOf(answers.vars[1]), "device 31");
}

TEST(DeviceSearch, StandardFormListsAnswersInArrivalOrder) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    FakeAgent subnet(loopback(2), port, {{loopback(12), 0, "a"}, {loopback(13), 0, "b"}});
    Bytes unused;
    DWORD name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    SNMP_VARBIND vb{};
    vb.name = name;
    // The number of arcs in name, which must match the array above.
    vb.nameLength = 9;
    vb.type = SNMP_TYPE_NULL;
    char community[] = "public";
    SNMP_PDU request{};
    request.type = SNMP_PDU_GET;
    // The caller's own id is used in this form, and the answer is expected to carry it back.
    request.requestId = 99;
    request.community = community;
    request.communityLength = 6;
    request.varbinds = &vb;
    SNMP_PDU_LIST* list = requestBroadcast("255.255.255.255", port, 1, &request, {loopback(2)});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->pdu->peer, loopback(12));
    EXPECT_EQ(list->next->pdu->peer, loopback(13));
    EXPECT_EQ(list->next->next, nullptr);
    EXPECT_EQ(list->pdu->requestId, 99);
    // Called once on the head, which also releases the records checked above.
    free_snmp_pdu_list(list);
}

TEST(BroadcastList, ExcludesLoopbackDialUpAndRepeats) {
    // Builds one interface row. inet_pton stores address and mask in network byte order, the form
    // addressText prints from.
    auto row = [](const char* address, const char* mask, std::array<std::uint8_t, 6> mac,
                  bool hasPhysical = true) {
        InterfaceAddress r;
        inet_pton(AF_INET, address, &r.address);
        inet_pton(AF_INET, mask, &r.mask);
        r.physical = mac;
        r.hasPhysical = hasPhysical;
        return r;
    };
    const std::array<std::uint8_t, 6> nic = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    // The rows left out differ from the accepted ones in one respect each: the address itself, a
    // subnet already listed, or the physical address. A failure therefore points at a single rule.
    std::vector<InterfaceAddress> rows = {
        row("127.0.0.1", "255.0.0.0", nic),
        row("0.0.0.0", "255.255.255.0", nic),
        row("192.168.1.20", "255.255.255.0", nic),
        row("192.168.1.21", "255.255.255.0", nic),                 // same subnet: no repeat
        row("10.0.0.5", "255.0.0.0", {0x00, 0x53, 0x45, 0, 0, 0}), // dial-up adapter
        row("10.1.0.5", "255.255.0.0", {'D', 'E', 'S', 'T', 1, 2}),
        row("10.2.0.5", "255.255.0.0", {0, 0, 0, 0, 0, 0}),
        row("10.3.0.5", "255.255.0.0", nic, false), // no physical address
        row("172.16.5.9", "255.255.252.0", nic),
    };
    std::vector<std::string> texts;
    for (DWORD address : broadcastAddressesFrom(rows)) {
        texts.push_back(addressText(address));
    }
    // Each result is the address with the host bits of its mask set. In the last row the third
    // byte is 5 under a mask byte of 252, which leaves the two low bits free: 5 | 3 = 7. The order
    // of the rows is kept.
    EXPECT_EQ(texts, (std::vector<std::string>{"192.168.1.255", "172.16.7.255"}));
}

TEST(BroadcastList, NeverContainsTheLoopbackNetwork) {
    // Whatever this machine has, the loopback interface never contributes.
    for (DWORD address : broadcastAddresses()) {
        // In network byte order on a little-endian machine the low byte is the first number of the
        // address. On a machine with no broadcast address the loop has nothing to check and the
        // test passes.
        EXPECT_NE(address & 0xFF, 127u) << addressText(address);
    }
}
