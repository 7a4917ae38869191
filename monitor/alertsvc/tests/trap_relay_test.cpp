// The relay between real traps (net-snmp's snmptrap, and datagrams built to be broken) and
// clients that register as statwake does.
#include "monitor/alertsvc/trap_relay.h"
#include "relay_client.h"
#include "trap_bytes.h"

#include "platform/testing/test_support.h"
#include "status/mibwire/tests/peer_process.h"

#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvia::monitor::relay;
using namespace relaytest;
using namespace std::chrono_literals;

namespace {

Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

struct RunningRelay {
    std::filesystem::path folder = orvia::testing::makeTempDirectory("relay");
    TrapRelay relay{[this] {
        RelayOptions o;
        o.port = 0;
        o.eventLog = folder / "Event.log";
        return o;
    }()};
    RunningRelay() { EXPECT_EQ(relay.start(), 0); }
};

// net-snmp's snmptrap sends one SNMPv1 trap with a string variable.
void snmptrap(std::uint16_t port, const std::string& enterprise, const std::string& text) {
    auto state = orvia::testing::makeTempDirectory("snmptrap");
    auto result = orvia::mibwire::testing::runProgram(
        {"snmptrap", "-v", "1", "-c", "public", "127.0.0.1:" + std::to_string(port), enterprise,
         "127.0.0.1", "6", "17", "", enterprise + ".1", "s", text},
        orvia::mibwire::testing::netSnmpEnvironment(state));
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

bool contains(const Bytes& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(TrapRelay, SnmptrapReachesRegisteredClientsWhoseFilterMatches) {
    RunningRelay r;
    const std::uint16_t port = r.relay.port();
    RelayClient silent(port); // connected first, never registers
    RelayClient all(port);
    RelayClient filtered(port);
    ASSERT_TRUE(silent.connected() && all.connected() && filtered.connected());
    ASSERT_TRUE(all.send(buildControl(kCmdRegister, {})));
    ASSERT_TRUE(filtered.send(buildControl(kCmdRegister, textBytes("1.3.6.1.4.1.9999"))));
    ASSERT_TRUE(waitUntil([&] { return r.relay.counters().registered == 2; }));

    snmptrap(port, "1.3.6.1.4.1.999", "first");
    snmptrap(port, "1.3.6.1.4.1.9999.1.2", "second");

    auto a1 = all.receive(20s);
    auto a2 = all.receive(20s);
    ASSERT_TRUE(a1 && a2);
    EXPECT_TRUE(contains(*a1, "first"));
    EXPECT_TRUE(contains(*a2, "second"));
    // The filtered client's first datagram is the second trap: the first was not for it.
    auto f1 = filtered.receive(20s);
    ASSERT_TRUE(f1);
    EXPECT_TRUE(contains(*f1, "second"));
    EXPECT_FALSE(silent.receive(0ms));

    // Header: length of what follows, two zeros, the sender, then snmptrap's datagram unchanged.
    const Bytes& d = *a2;
    ASSERT_GT(d.size(), 8u);
    EXPECT_EQ(std::size_t(d[0] << 8 | d[1]), d.size() - 2);
    EXPECT_EQ(Bytes(d.begin() + 2, d.begin() + 8), (Bytes{0, 0, 127, 0, 0, 1}));
    auto e = parseTrapEnterprise(d.data() + 8, d.size() - 8);
    ASSERT_TRUE(e);
    EXPECT_EQ(std::vector<std::uint32_t>(e->numbers.begin(), e->numbers.begin() + 9),
              (std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 9999, 1, 2}));
    EXPECT_EQ(r.relay.counters().malformed, 0u);
    EXPECT_NE(fileText(r.folder / "Event.log").find("[Event]:Trap service started."),
              std::string::npos);
}

TEST(TrapRelay, MalformedAndOversizeDatagramsAreDroppedAndCounted) {
    RunningRelay r;
    RelayClient client(r.relay.port());
    ASSERT_TRUE(client.send(buildControl(kCmdRegister, {})));
    ASSERT_TRUE(waitUntil([&] { return r.relay.counters().registered == 1; }));

    TrapParts v2;
    v2.pduTag = 0xA7;
    TrapParts longCommunity;
    longCommunity.community.assign(129, 'c');
    Bytes truncatedOid = trap({});
    truncatedOid.resize(30);
    const std::vector<Bytes> malformed{
        trap(v2),     trap(longCommunity), {0x30, 0x80, 0x02},          {0x30, 0x85, 1, 2, 3, 4, 5},
        truncatedOid, Bytes(1, 0xFF),      textBytes("not snmp at all")};
    for (const Bytes& b : malformed) {
        sendDatagram(r.relay.port(), b);
    }
    Bytes big = trap({});
    big.resize(1600, 0);
    sendDatagram(r.relay.port(), big);
    TrapParts good;
    good.community = "after";
    sendDatagram(r.relay.port(), trap(good));

    auto got = client.receive(20s);
    ASSERT_TRUE(got);
    EXPECT_EQ(Bytes(got->begin() + 8, got->end()), trap(good)); // the first one through
    EXPECT_TRUE(waitUntil([&] { return r.relay.counters().malformed == malformed.size(); }))
        << r.relay.counters().malformed;
    EXPECT_EQ(r.relay.counters().oversize, 1u);
    // The client can read the trap before the relay counts it as forwarded.
    EXPECT_TRUE(waitUntil([&] { return r.relay.counters().forwarded == 1u; }))
        << r.relay.counters().forwarded;

    // A trap of exactly 1,535 bytes still passes whole.
    TrapParts widest;
    widest.community.assign(128, 'w');
    const Bytes full = trap(widest);
    const std::size_t header = (full[1] & 0x80) ? 2 + (full[1] & 0x7F) : 2;
    Bytes content(full.begin() + std::ptrdiff_t(header), full.end());
    content.resize(kMaxTrapBytes - 4, 0); // trailing bytes the relay does not read
    Bytes rebuilt{0x30, 0x82, std::uint8_t(content.size() >> 8), std::uint8_t(content.size())};
    rebuilt.insert(rebuilt.end(), content.begin(), content.end());
    ASSERT_EQ(rebuilt.size(), kMaxTrapBytes);
    sendDatagram(r.relay.port(), rebuilt);
    auto whole = client.receive(20s);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), kMaxForwardBytes);
}

TEST(TrapRelay, ControlConnectionRegistersReplacesAndEnds) {
    RunningRelay r;
    const std::uint16_t port = r.relay.port();
    RelayClient client(port);
    // A register that arrives one byte at a time still counts.
    for (std::uint8_t b : buildControl(kCmdRegister, textBytes("1.3.6.1.4.1.1"))) {
        ASSERT_TRUE(client.send({b}));
    }
    ASSERT_TRUE(waitUntil([&] { return r.relay.counters().registered == 1; }));
    // A second register replaces the filter.
    ASSERT_TRUE(client.send(buildControl(kCmdRegister, textBytes("1.3.6.1.4.1.2"))));
    TrapParts one, two;
    one.enterprise = {1, 3, 6, 1, 4, 1, 1};
    two.enterprise = {1, 3, 6, 1, 4, 1, 2};
    // The replacement is seen once a trap of the new filter arrives, and the old one's is gone.
    ASSERT_TRUE(waitUntil([&] {
        sendDatagram(port, trap(two));
        return client.receive(50ms).has_value();
    }));
    TrapParts sentinel = two;
    sentinel.community = "sentinel";
    sendDatagram(port, trap(one));
    sendDatagram(port, trap(sentinel));
    for (;;) { // what the wait left over comes first; then the sentinel, never the old filter's
        auto d = client.receive(20s);
        ASSERT_TRUE(d);
        const Bytes body(d->begin() + 8, d->end());
        if (body == trap(two)) {
            continue;
        }
        EXPECT_EQ(body, trap(sentinel));
        break;
    }

    // Command 1 removes the client; an end of stream removes another.
    RelayClient closing(port);
    RelayClient leaving(port);
    ASSERT_TRUE(waitUntil([&] { return r.relay.counters().clients == 3; }));
    ASSERT_TRUE(closing.send(buildControl(kCmdClose, {})));
    leaving.closeControl();
    EXPECT_TRUE(waitUntil([&] { return r.relay.counters().clients == 1; }));
    EXPECT_EQ(r.relay.counters().registered, 1u);
}

TEST(TrapRelay, BusyPortIsRetriedLoggedAndGivenUp) {
    const int busy = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&a), &length), 0);

    auto folder = orvia::testing::makeTempDirectory("busy");
    RelayOptions o;
    o.port = ntohs(a.sin_port);
    o.eventLog = folder / "Event.log";
    o.attempts = 3;
    o.retryPause = 1ms;
    TrapRelay relay(o);
    EXPECT_EQ(relay.start(), int(Event::UdpBind));
    ::close(busy);
    const std::string log = fileText(o.eventLog);
    const auto given =
        log.find("Initialize error. The service closed. , [IP Address]:--, [Retry count]:0");
    const auto third = log.find("UDP socket bind error , [IP Address]:--, [Retry count]:3");
    const auto first = log.find("UDP socket bind error , [IP Address]:--, [Retry count]:1");
    ASSERT_NE(given, std::string::npos) << log;
    ASSERT_NE(third, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(given, third); // newest first
    EXPECT_LT(third, first);
}

// A service's control handler and its main may stop the relay at the same time (a stop
// signal just as the relay reports itself running): every call returns, the relay is stopped
// once, and it can start again.
TEST(TrapRelay, StopsCalledTogetherAllReturn) {
    RunningRelay r;
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(r.relay.start(), 0);
        RelayClient client(r.relay.port());
        ASSERT_TRUE(waitUntil([&] { return r.relay.counters().clients == 1; }));
        std::vector<std::future<void>> stops;
        for (int i = 0; i < 4; ++i) {
            stops.push_back(std::async(std::launch::async, [&] { r.relay.stop(); }));
        }
        for (auto& s : stops) {
            ASSERT_EQ(s.wait_for(20s), std::future_status::ready) << round;
        }
        EXPECT_EQ(r.relay.counters().clients, 0u);
        EXPECT_EQ(r.relay.ringSlots(), 0u);
        EXPECT_TRUE(client.closedByPeer(20s)) << round;
    }
}
