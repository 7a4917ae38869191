// mibwire against net-snmp: get, get-next, walk and set through the library give what
// snmpget, snmpwalk and snmpset give from the same snmpd; net-snmp's tools decode the
// messages we encode (snmptrapd, snmpd) and we decode the messages they encode (snmptrap,
// snmpget), for every value type of the message library.
#include "netsnmp_text.h"
#include "status/mibwire/tests/peer_process.h"
#include "test_messages.h"

#include "status/mibwire/transport.h"

#include "platform/base/errors.h"
#include "platform/base/module.h"
#include "platform/base/profile.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvia::mibwire;
using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

// Puts the same question to one snmpd by two routes and compares the answers. The fixture's tool
// runs a net-snmp program and parses what it prints, while ours calls requestOneSimple; both end
// as Binding lists for expectSameBindings. The trap and request decoding tests leave that agent
// aside and exchange raw datagrams with snmptrapd or a Listener. The agent is started once and
// shared by the fixture's tests, so a value written by one test is still there for the next. The
// last test loads the built module and checks its exports.
constexpr const char* kSysContact = "1.3.6.1.2.1.1.4.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kSysLocation = "1.3.6.1.2.1.1.6.0";

// How long an answer, a peer's start or its output is waited for. On a machine loaded far over
// its cores snmpd and the tools take seconds to answer (net-snmp's own one second and the few
// seconds of the library's callers were seen to run out there); the limit only ends a wait for a
// peer that never answers.
constexpr int kAnswerSeconds = 20;
// The same limit in milliseconds, 20000, for poll and the process helpers; the library call and
// the tools' -t option take seconds.
constexpr int kAnswerMs = kAnswerSeconds * 1000;

// A UDP socket on a free loopback port, for receiving what net-snmp's tools send.
class Listener {
public:
    // Port 0 in the zeroed address lets the kernel choose a free port, and getsockname reads the
    // choice back. The socket is bound once the constructor returns, so a datagram sent before
    // receive is called waits in its queue.
    Listener() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t length = sizeof sa;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &length);
        m_port = ntohs(sa.sin_port);
    }
    ~Listener() { close(m_fd); }
    std::uint16_t port() const { return m_port; }
    // Returns one datagram, or empty bytes when the time runs out or recv fails; callers check for
    // empty before parsing. The buffer is larger than the largest UDP payload, so a message is not
    // cut.
    Bytes receive(int timeoutMs) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (poll(&pfd, 1, timeoutMs) <= 0) {
            return {};
        }
        Bytes datagram(65536);
        long n = recv(m_fd, datagram.data(), datagram.size(), 0);
        datagram.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return datagram;
    }

private:
    int m_fd{-1};
    std::uint16_t m_port{0};
};

class NetSnmp : public ::testing::Test {
protected:
    // Runs once before the fixture's first test. The port is picked first because the
    // configuration, the agent and later target all depend on it. Three communities are accepted,
    // two for reading and one for writing, so a request with any other community gets no answer.
    static void SetUpTestSuite() {
        s_state = new fs::path(orvia::testing::makeTempDirectory("snmpd"));
        s_port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
        fs::path conf = *s_state / "snmpd.conf";
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before snmpd starts and reads it. Giving sysName here also fixes its value: the
        // agent then refuses a set of it, which RefusedRequestsReportTheAgentsError relies on.
        std::ofstream(conf) << "agentaddress udp:127.0.0.1:" << s_port << "\n"
                            << "rocommunity zadado 127.0.0.1\n"
                            << "rocommunity configured 127.0.0.1\n"
                            << "rwcommunity private 127.0.0.1\n"
                            << "sysName mibwire-test-agent\n";
        s_agent = new PeerProcess;
        s_agent->start(agentCommand(conf), netSnmpEnvironment(*s_state), *s_state / "snmpd.log");
        // The banner tells that the agent is up. The outcome is stored rather than asserted, and
        // SetUp turns it into a failure of each test, with the agent's output.
        s_ready = s_agent->waitForOutput("NET-SNMP version", kAnswerMs);
    }
    // The process object goes before the directory, because the agent's log and configuration lie
    // in it.
    static void TearDownTestSuite() {
        delete s_agent;
        fs::remove_all(*s_state);
        delete s_state;
    }
    void SetUp() override {
        if (!s_ready) {
            GTEST_FAIL() << "snmpd did not start:\n" << s_agent->output();
        }
    }

    static std::string target() { return "127.0.0.1:" + std::to_string(s_port); }

    // Runs a net-snmp command line tool against the agent and returns the variables it printed.
    // The options fix the form parseNetSnmpVariables can read: no MIB names, numeric OIDs with a
    // leading dot (-On) and strings in hex (-Ox). The arguments in args follow the target, as the
    // tools expect.
    static std::vector<Binding> tool(const std::string& program, const std::string& community,
                                     std::vector<std::string> args) {
        // One retry makes two tries of 20 seconds, 40 in all, which stays below the 60 seconds
        // after which the run is given up.
        const std::string wait = std::to_string(kAnswerSeconds);
        std::vector<std::string> argv = {program, "-v1", "-c", community, "-m", "",      "-On",
                                         "-Ox",   "-t",  wait, "-r",      "1",  target()};
        argv.insert(argv.end(), args.begin(), args.end());
        // Its two tries and its start, before it is taken for hung.
        RunResult run = runProgram(argv, netSnmpEnvironment(*s_state), 3 * kAnswerMs);
        // A failed tool does not end the test here; what it printed is still parsed, and the
        // caller's comparison goes on from that.
        EXPECT_EQ(run.exitCode, 0) << program << ": " << run.output;
        return parseNetSnmpVariables(run.output);
    }

    // One request through the library; the answer's bindings.
    static std::vector<Binding> ours(BYTE type, const std::string& community,
                                     const std::vector<Binding>& request,
                                     LONG* errorStatus = nullptr, LONG* errorIndex = nullptr) {
        // The structures start zeroed, so a binding with type 0 and no value, as the get tests
        // pass, leaves those fields zero. OID and value are copied into fixed arrays and have to
        // fit them.
        std::vector<SNMP_SIMPLE_VAR> vars(request.size());
        for (std::size_t i = 0; i < request.size(); ++i) {
            std::strcpy(vars[i].oid, request[i].oid.c_str());
            vars[i].type = request[i].type;
            std::copy(request[i].value.begin(), request[i].value.end(), vars[i].value);
            vars[i].valueLength = static_cast<DWORD>(request[i].value.size());
        }
        SNMP_SIMPLE_PDU pdu{};
        pdu.type = type;
        // An empty community stays empty in the request, which leaves the choice to the library;
        // EmptyCommunityUsesTheDefaultOrItsSetting depends on this.
        std::strncpy(pdu.community, community.c_str(), 127);
        pdu.count = static_cast<DWORD>(vars.size());
        pdu.vars = vars.data();
        // One slot more than was asked for, so that a surplus binding would show in the result
        // instead of being cut off. A single-variable request therefore offers two slots and
        // should fill one.
        std::vector<SNMP_SIMPLE_VAR> answerVars(request.size() + 1);
        SNMP_SIMPLE_PDU answer{};
        answer.count = static_cast<DWORD>(answerVars.size());
        answer.vars = answerVars.data();
        // Zero means that an answer arrived, not that the agent agreed: a refused request also
        // returns 0 and carries its reason in errorStatus and errorIndex.
        EXPECT_EQ(requestOneSimple("127.0.0.1", s_port, kAnswerSeconds, &pdu, &answer), 0);
        if (errorStatus) {
            *errorStatus = answer.errorStatus;
        }
        if (errorIndex) {
            *errorIndex = answer.errorIndex;
        }
        // The peer address is kept in network byte order, hence htonl on the expected side.
        EXPECT_EQ(answer.peer, htonl(INADDR_LOOPBACK));
        std::vector<Binding> out;
        for (const auto& var : answerVars) {
            // Slots the answer did not fill still have the empty OID they were created with and
            // are left out.
            if (var.oid[0]) {
                out.push_back({var.oid, var.type, Bytes(var.value, var.value + var.valueLength)});
            }
        }
        return out;
    }

    // A walk through get-next: stops at the end of the subtree, at an error or after maxRows.
    static std::vector<Binding> ourWalk(const std::string& root, std::size_t maxRows = 5000) {
        DWORD rootArcs[128];
        // The root is kept as numbers because text would mislead: 1.3.6.1.2.1.1 is a prefix of the
        // text 1.3.6.1.2.1.10, yet that OID lies outside the subtree.
        int rootCount = oidFromText(root.c_str(), rootArcs, 128);
        std::vector<Binding> rows;
        std::string current = root;
        while (rows.size() < maxRows) {
            LONG error = 0;
            auto answer = ours(SNMP_PDU_GETNEXT, "zadado", {{current, 0, {}}}, &error);
            // An SNMPv1 agent reports the end of its data as an error status, so an error here is
            // the normal end of a walk at the last object.
            if (error != 0 || answer.size() != 1) {
                break;
            }
            DWORD arcs[128];
            int count = oidFromText(answer[0].oid.c_str(), arcs, 128);
            // Get-next knows nothing of subtrees and simply runs on into the next one. The first
            // row outside the root ends the walk and is not added.
            if (!oidInSubtree(arcs, std::size_t(count), rootArcs, std::size_t(rootCount))) {
                break;
            }
            rows.push_back(answer[0]);
            // The OID just received becomes the next question, which is what moves the walk
            // forward.
            current = answer[0].oid;
        }
        return rows;
    }

    // Static because they outlive the single test objects: SetUpTestSuite fills them and
    // TearDownTestSuite releases the two pointers.
    static fs::path* s_state;
    static PeerProcess* s_agent;
    static std::uint16_t s_port;
    static bool s_ready;
};

fs::path* NetSnmp::s_state = nullptr;
PeerProcess* NetSnmp::s_agent = nullptr;
std::uint16_t NetSnmp::s_port = 0;
bool NetSnmp::s_ready = false;

// The size check comes first since the loop indexes both lists by the same position; order
// therefore counts as well. Its ASSERT leaves just this helper, so a caller that indexes a list
// afterwards has to check it for itself.
void expectSameBindings(const std::vector<Binding>& ours, const std::vector<Binding>& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].oid, theirs[i].oid);
        // Cast to int so that a mismatch is printed as a number and not as a character.
        EXPECT_EQ(int(ours[i].type), int(theirs[i].type)) << ours[i].oid;
        EXPECT_EQ(ours[i].value, theirs[i].value) << ours[i].oid;
    }
}

// Works on its own copy of the rows; an OID that does not occur leaves the list as it was.
std::vector<Binding> without(std::vector<Binding> rows, const std::string& oid) {
    std::erase_if(rows, [&](const Binding& b) { return b.oid == oid; });
    return rows;
}

} // namespace

// The OIDs are chosen for their types: a string, an object identifier, time ticks, two IP
// addresses and a gauge, all with values that stay put between the two requests.
TEST_F(NetSnmp, GetMatchesSnmpget) {
    const std::vector<std::string> oids = {kSysName,
                                           "1.3.6.1.2.1.1.2.0",
                                           "1.3.6.1.2.1.1.8.0",
                                           "1.3.6.1.2.1.4.20.1.1.127.0.0.1",
                                           "1.3.6.1.2.1.4.20.1.3.127.0.0.1",
                                           "1.3.6.1.2.1.2.2.1.5.1"};
    std::vector<Binding> request;
    for (const auto& oid : oids) {
        request.push_back({oid, 0, {}});
    }
    auto theirs = tool("snmpget", "zadado", oids);
    auto mine = ours(SNMP_PDU_GET, "zadado", request);
    expectSameBindings(mine, theirs);
    // Guards mine[0] below, because two empty lists would pass the comparison.
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine[0].value, bytesOfText("mibwire-test-agent"));
}

// Neither OID names an instance, so the agent has to find the successor: 1.3.6.1.2.1.1.4 leads to
// 1.3.6.1.2.1.1.4.0, and the address table column to its first row.
TEST_F(NetSnmp, GetNextMatchesSnmpgetnext) {
    auto theirs = tool("snmpgetnext", "zadado", {"1.3.6.1.2.1.1.4", "1.3.6.1.2.1.4.20.1.2"});
    auto mine = ours(SNMP_PDU_GETNEXT, "zadado",
                     {{"1.3.6.1.2.1.1.4", 0, {}}, {"1.3.6.1.2.1.4.20.1.2", 0, {}}});
    expectSameBindings(mine, theirs);
}

TEST_F(NetSnmp, WalkMatchesSnmpwalk) {
    // Subtrees whose values hold still between the two walks; sysUpTime moves.
    for (const char* root : {"1.3.6.1.2.1.1", "1.3.6.1.2.1.4.20", "1.3.6.1.2.1.2.2.1.5",
                             "1.3.6.1.2.1.2.2.1.6", "1.3.6.1.2.1.2.2.1.13"}) {
        SCOPED_TRACE(root);
        auto theirs = without(tool("snmpwalk", "zadado", {root}), "1.3.6.1.2.1.1.3.0");
        auto mine = without(ourWalk(root), "1.3.6.1.2.1.1.3.0");
        // Two empty walks would compare equal, so a subtree without rows has to fail here.
        EXPECT_FALSE(mine.empty());
        expectSameBindings(mine, theirs);
    }
}

// The system group holds more than three rows, so it is the limit that ends this walk, after three
// requests.
TEST_F(NetSnmp, WalkStopsAtTheRowLimit) {
    EXPECT_EQ(ourWalk("1.3.6.1.2.1.1", 3).size(), 3u);
}

TEST_F(NetSnmp, SetIsSeenByNetSnmpAndTheirSetByUs) {
    // Starting at -1 shows that the 0 expected below was really written from the answer.
    LONG error = -1;
    auto reply = ours(SNMP_PDU_SET, "private",
                      {{kSysContact, SNMP_TYPE_OCTETS, bytesOfText("set by mibwire")}}, &error);
    EXPECT_EQ(error, 0);
    // Read back by the other side and with the read-only community, so the value comes from the
    // agent and not from the reply to the set.
    auto seen = tool("snmpget", "zadado", {kSysContact});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, bytesOfText("set by mibwire"));

    // The returned variables are not needed; tool itself checks that snmpset succeeded. The
    // location can be set because snmpd.conf does not give it.
    tool("snmpset", "private", {kSysLocation, "s", "set by net-snmp"});
    auto mine = ours(SNMP_PDU_GET, "zadado", {{kSysLocation, 0, {}}});
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].value, bytesOfText("set by net-snmp"));
}

// The index counts bindings from 1. An integer offered for the contact string gives badValue (3)
// at 1. In the second set the contact is acceptable but sysName is fixed by snmpd.conf, so
// noSuchName (2) points at 2. The last case asks for an object that does not exist in second place
// and gets 2 at 2.
TEST_F(NetSnmp, RefusedRequestsReportTheAgentsError) {
    struct Case {
        BYTE type;
        const char* community;
        std::vector<Binding> bindings;
        LONG status, index; // as snmpset and snmpget report them for the same request
    } cases[] = {
        {SNMP_PDU_SET, "private", {{kSysContact, SNMP_TYPE_INTEGER, bytesOfU32(5)}}, 3, 1},
        {SNMP_PDU_SET,
         "private",
         {{kSysContact, SNMP_TYPE_OCTETS, bytesOfText("x")},
          {kSysName, SNMP_TYPE_OCTETS, bytesOfText("fixed in the configuration")}},
         2,
         2},
        {SNMP_PDU_GET, "zadado", {{kSysName, 0, {}}, {"1.3.6.1.2.1.1.99.0", 0, {}}}, 2, 2},
    };
    for (const auto& c : cases) {
        LONG status = -1, index = -1;
        ours(c.type, c.community, c.bindings, &status, &index);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(NetSnmp, EmptyCommunityUsesTheDefaultOrItsSetting) {
    // This request has to come before the setting is written, or the built-in community would not
    // be the one used.
    auto mine = ours(SNMP_PDU_GET, "", {{kSysName, 0, {}}});
    ASSERT_EQ(mine.size(), 1u) << "answered with the built-in community";
    ASSERT_TRUE(WritePrivateProfileString("SNMP", "Community", "configured", "mibwire.ini"));
    mine = ours(SNMP_PDU_GET, "", {{kSysName, 0, {}}});
    EXPECT_EQ(mine.size(), 1u) << "answered with the configured community";
    // A null value deletes the key, so later tests find no setting. The check before it is an
    // EXPECT, so this line is reached even when that check fails.
    WritePrivateProfileString("SNMP", "Community", nullptr, "mibwire.ini");
}

TEST_F(NetSnmp, SnmptrapdDecodesOurTrapWithEveryValueType) {
    auto port = static_cast<std::uint16_t>(orvia::testing::freeLoopbackPort(true));
    fs::path conf = *s_state / "snmptrapd.conf";
    // Without this line snmptrapd drops traps whose community has not been authorised in its
    // configuration.
    std::ofstream(conf) << "disableAuthorization yes\n";
    PeerProcess trapd;
    // The -F format prints one trap as a header, a bar and then its variables, with %V making the
    // tilde their separator. The header holds the generic and specific numbers, the enterprise and
    // the agent address.
    ASSERT_TRUE(trapd.start({"snmptrapd", "-C", "-c", conf.string(), "-f", "-Lo", "-On", "-Ox",
                             "-M", "/nonexistent", "-F", "TRAP %w %q %N %a|%V~%v\n",
                             "udp:127.0.0.1:" + std::to_string(port)},
                            netSnmpEnvironment(*s_state), *s_state / "snmptrapd.log"));
    // UDP does not repeat a lost datagram, so the trap must not be sent before snmptrapd is
    // listening.
    ASSERT_TRUE(trapd.waitForOutput("NET-SNMP version", kAnswerMs)) << trapd.output();

    // An OID value is carried as an array of 32-bit arcs, here 9 x 4 = 36 bytes. The arcs 0 and
    // 4294967295 are the two ends of the range.
    const DWORD oidValue[] = {1, 3, 6, 1, 4, 1, 99999, 0, 4294967295u};
    // The values sit where encoders tend to slip: a negative integer, octets with a zero byte,
    // unsigned numbers with the top bit set, an empty NULL, and 300 octets, a length that takes
    // two bytes in BER.
    const std::vector<Binding> bindings = {
        {"1.3.6.1.4.1.99999.2.1", SNMP_TYPE_INTEGER, bytesOfU32(std::uint32_t(-123456))},
        {"1.3.6.1.4.1.99999.2.2", SNMP_TYPE_OCTETS, Bytes{0x00, 0xFF, 0x10, 'a'}},
        {"1.3.6.1.4.1.99999.2.3", SNMP_TYPE_OID, bytesOf(oidValue, sizeof oidValue)},
        {"1.3.6.1.4.1.99999.2.4", SNMP_TYPE_IPADDRESS, Bytes{10, 1, 2, 3}},
        {"1.3.6.1.4.1.99999.2.5", SNMP_TYPE_COUNTER, bytesOfU32(4294967295u)},
        {"1.3.6.1.4.1.99999.2.6", SNMP_TYPE_GAUGE, bytesOfU32(2147483648u)},
        {"1.3.6.1.4.1.99999.2.7", SNMP_TYPE_TIMETICKS, bytesOfU32(987654)},
        {"1.3.6.1.4.1.99999.2.8", SNMP_TYPE_NULL, {}},
        {"1.3.6.1.4.1.99999.2.9", SNMP_TYPE_OCTETS, Bytes(300, 'L')},
    };
    // snmp_build of a Trap-PDU: the bindings of a response message, moved into a trap.
    Bytes response = buildMessage(SNMP_PDU_RESPONSE, 1, bindings);
    SNMP_PDU* pdu = snmp_parse(response.data(), int(response.size()), 0);
    ASSERT_NE(pdu, nullptr);
    DWORD enterprise[] = {1, 3, 6, 1, 4, 1, 99999, 1};
    // The PDU is given a malloc'd block instead of the stack array, and the test leaves its
    // release to free_snmp_pdu.
    DWORD* owned = static_cast<DWORD*>(std::malloc(sizeof enterprise));
    std::memcpy(owned, enterprise, sizeof enterprise);
    pdu->type = SNMP_PDU_TRAP;
    pdu->enterprise = owned;
    // Counted in arcs, not bytes: 8 for the array above.
    pdu->enterpriseLength = 8;
    inet_pton(AF_INET, "127.0.0.9", &pdu->agentAddress);
    // Generic trap 6 is enterpriseSpecific, the kind for which the specific number has a meaning.
    pdu->genericTrap = 6;
    pdu->specificTrap = 17;
    pdu->timeStamp = 12345;
    unsigned char message[1536];
    // Goes in as the room in the buffer and comes back as the encoded size, which sendto uses.
    int length = sizeof message;
    ASSERT_EQ(snmp_build(pdu, message, &length), 0);
    free_snmp_pdu(pdu);

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, message, std::size_t(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    ASSERT_TRUE(trapd.waitForOutput("TRAP ", kAnswerMs)) << trapd.output();
    std::string out = trapd.output();
    // The log begins with start-up lines, so the text is cut to begin at the trap.
    std::string line = out.substr(out.find("TRAP "));
    std::string header = line.substr(0, line.find('|'));
    EXPECT_EQ(header, "TRAP 6 .17 .1.3.6.1.4.1.99999.1 127.0.0.9");
    std::string variables = line.substr(line.find('|') + 1);
    // With newlines in place of the tildes the variables look like the output of snmpget, one to a
    // line, and the same parser can read them.
    std::replace(variables.begin(), variables.end(), '~', '\n');
    expectSameBindings(bindings, parseNetSnmpVariables(variables));
}

TEST_F(NetSnmp, WeDecodeSnmptrapWithEveryValueType) {
    // Bound before snmptrap runs, since a trap is sent once and nobody acknowledges it.
    Listener listener;
    // After the address come enterprise, agent address, generic and specific number and uptime,
    // then triples of OID, type letter and value. The null variable needs its empty value too, or
    // the triples would shift.
    RunResult run = runProgram({"snmptrap",
                                "-v1",
                                "-c",
                                "traps",
                                "-m",
                                "",
                                "-M",
                                "/nonexistent",
                                "127.0.0.1:" + std::to_string(listener.port()),
                                "1.3.6.1.4.1.99999.1",
                                "127.0.0.9",
                                "6",
                                "17",
                                "4000000000",
                                "1.3.6.1.4.1.99999.2.1",
                                "i",
                                "-5",
                                "1.3.6.1.4.1.99999.2.2",
                                "x",
                                "00FF10",
                                "1.3.6.1.4.1.99999.2.3",
                                "o",
                                "1.3.6.1.9.4294967295",
                                "1.3.6.1.4.1.99999.2.4",
                                "a",
                                "10.1.2.3",
                                "1.3.6.1.4.1.99999.2.5",
                                "c",
                                "4294967295",
                                "1.3.6.1.4.1.99999.2.6",
                                "u",
                                "4000000000",
                                "1.3.6.1.4.1.99999.2.7",
                                "t",
                                "987654",
                                "1.3.6.1.4.1.99999.2.8",
                                "n",
                                "",
                                "1.3.6.1.4.1.99999.2.9",
                                "s",
                                std::string(200, 'S')},
                               netSnmpEnvironment(*s_state), kAnswerMs);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    Bytes datagram = listener.receive(kAnswerMs);
    ASSERT_FALSE(datagram.empty());
    SNMP_PDU* pdu = snmp_parse(datagram.data(), int(datagram.size()), 0x0900007F);
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->type, SNMP_PDU_TRAP);
    EXPECT_STREQ(pdu->community, "traps");
    char enterprise[256];
    ASSERT_TRUE(oidToText(pdu->enterprise, pdu->enterpriseLength, enterprise, sizeof enterprise));
    EXPECT_STREQ(enterprise, "1.3.6.1.4.1.99999.1");
    in_addr agent{};
    inet_pton(AF_INET, "127.0.0.9", &agent);
    // Both sides are in network byte order and compare without conversion.
    EXPECT_EQ(pdu->agentAddress, agent.s_addr);
    EXPECT_EQ(pdu->genericTrap, 6);
    EXPECT_EQ(pdu->specificTrap, 17);
    // Above 2147483647, so a time stamp read as signed would come out wrong.
    EXPECT_EQ(pdu->timeStamp, 4000000000u);
    const DWORD oidValue[] = {1, 3, 6, 1, 9, 4294967295u};
    // The letter u arrives as a gauge, and -5 as its 32-bit pattern FFFFFFFB. The 200 octets
    // exceed 127, the most that BER's one-byte length form can hold.
    const std::vector<Binding> expected = {
        {"1.3.6.1.4.1.99999.2.1", SNMP_TYPE_INTEGER, bytesOfU32(std::uint32_t(-5))},
        {"1.3.6.1.4.1.99999.2.2", SNMP_TYPE_OCTETS, Bytes{0x00, 0xFF, 0x10}},
        {"1.3.6.1.4.1.99999.2.3", SNMP_TYPE_OID, bytesOf(oidValue, sizeof oidValue)},
        {"1.3.6.1.4.1.99999.2.4", SNMP_TYPE_IPADDRESS, Bytes{10, 1, 2, 3}},
        {"1.3.6.1.4.1.99999.2.5", SNMP_TYPE_COUNTER, bytesOfU32(4294967295u)},
        {"1.3.6.1.4.1.99999.2.6", SNMP_TYPE_GAUGE, bytesOfU32(4000000000u)},
        {"1.3.6.1.4.1.99999.2.7", SNMP_TYPE_TIMETICKS, bytesOfU32(987654)},
        {"1.3.6.1.4.1.99999.2.8", SNMP_TYPE_NULL, {}},
        {"1.3.6.1.4.1.99999.2.9", SNMP_TYPE_OCTETS, Bytes(200, 'S')},
    };
    expectSameBindings(bindingsOf(pdu), expected);
    free_snmp_pdu(pdu);
}

TEST_F(NetSnmp, WeDecodeNetSnmpRequests) {
    for (const char* program : {"snmpget", "snmpgetnext"}) {
        Listener listener;
        // Nothing answers: the tool gives up after its one try; we only read what it sent.
        runProgram({program, "-v1", "-c", "asker", "-m", "", "-M", "/nonexistent", "-t", "1", "-r",
                    "0", "127.0.0.1:" + std::to_string(listener.port()), kSysName,
                    "1.3.6.1.2.1.2.2.1.10.4294967295"},
                   netSnmpEnvironment(*s_state));
        // A short wait is enough because the tool has already exited and its datagram is in the
        // socket's queue.
        Bytes datagram = listener.receive(100);
        ASSERT_FALSE(datagram.empty()) << program;
        SNMP_PDU* pdu = snmp_parse(datagram.data(), int(datagram.size()), 0);
        ASSERT_NE(pdu, nullptr) << program;
        EXPECT_EQ(pdu->type, std::string(program) == "snmpget" ? SNMP_PDU_GET : SNMP_PDU_GETNEXT);
        EXPECT_STREQ(pdu->community, "asker");
        auto bindings = bindingsOf(pdu);
        ASSERT_EQ(bindings.size(), 2u);
        EXPECT_EQ(bindings[0].oid, kSysName);
        // A request carries NULL in the place of a value.
        EXPECT_EQ(bindings[0].type, SNMP_TYPE_NULL);
        EXPECT_EQ(bindings[1].oid, "1.3.6.1.2.1.2.2.1.10.4294967295");
        free_snmp_pdu(pdu);
    }
}

TEST(SharedLibrary, ExportsTheLibrarysNamesAndOrdinals) {
    HMODULE module = LoadLibrary("mibwire.dll");
    ASSERT_NE(module, nullptr);
    struct Export {
        WORD ordinal; // 0: by name only
        const char* name;
    };
    for (const Export& e :
         {Export{1, "snmp_request"}, Export{2, "snmp_request_simple"},
          Export{3, "multi_snmp_request"}, Export{4, "multi_snmp_request_simple"},
          Export{5, "free_snmp_pdu"}, Export{6, "free_snmp_pdu_list"}, Export{7, "snmp_parse"},
          Export{8, "snmp_build"}, Export{9, "snmp_simple2standard"},
          Export{10, "snmp_standard2simple"}, Export{0, "MIBWIRE_MallocSnmpSimplePdu"},
          Export{0, "MIBWIRE_FreeSnmpSimplePdu"}}) {
        SCOPED_TRACE(e.name);
        FARPROC byName = GetProcAddress(module, e.name);
        EXPECT_NE(byName, nullptr);
        // Where an ordinal is listed, asking by number must lead to the same address as asking by
        // name, since programs may link either way.
        if (e.ordinal != 0) {
            EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(e.ordinal)), byName);
        }
    }
    // One past the last ordinal must find nothing. The error code is read directly afterwards,
    // before another call can replace it.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(11)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    // The table is the module's whole face: nothing else is exported.
    EXPECT_EQ(orvia::testing::dynamicExports(orvia::testing::binDirectory() / "libmibwire.so"),
              orvia::testing::faceExports(module));
    FreeLibrary(module);
}
