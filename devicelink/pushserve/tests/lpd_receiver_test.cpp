// The LPD receiver against an LPD peer of the test's own on loopback, with the test playing
// the manager: its notice mailslot gets the control files and data ends, and it answers with
// instructions through the listener's dispatch, as pushserve's command threads do.
#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/lpd_listener.h"
#include "devicelink/pushserve/tests/lpd_peer.h"
#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvia::push;
using namespace orvia::push::testing;
using namespace orvia::devlink;

namespace {

// The value stays in network byte order, as inet_pton writes it, and goes to setPeers in that
// form.
std::uint32_t loopback(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Registers interest in routing packets that have ML01 at bytes 8 to 11, right behind the 8-byte
// tag, which is where routingPacket puts it. The reply name is copied without a length check, so
// it must fit its field; the zeroed record supplies the terminator when it is shorter.
OLMREGINFO managerRecord(const std::string& reply) {
    OLMREGINFO r{};
    std::memcpy(r.replyName, reply.data(), reply.size());
    std::memcpy(r.tag, "MFPP0200", 8);
    r.keyOffset = 8;
    r.keyLength = 4;
    std::memcpy(r.key, "ML01", 4);
    return r;
}

// A file that is missing or cannot be opened reads as empty, so a comparison with expected data
// fails rather than throws.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Runs a real listener on a free loopback port, with the test acting as both device and manager. A
// test usually calls routeJob to get a connection id, answers with instruct, reads the control
// file's acknowledgement from the client and takes the outcome from dataEnd. Settings and peers
// may be changed after SetUp, and several tests rely on the running listener following such
// changes.
class LpdReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("receive");
        // Small limits keep the tests quick: an idle close comes within seconds, and four clients
        // are enough to fill the server.
        settings.idleSeconds = 3;
        settings.maxConnections = 4;
        settings.maxData = 1 << 20;
        ASSERT_EQ(registrations.add(managerRecord(manager.name())), OLMREG_OK);
        // Just one address is named at first, so a test that connects from another must name it or
        // expect a refusal.
        registrations.setPeers(manager.name(), {loopback("127.0.0.1")});
        listener = std::make_unique<LpdListener>(registrations, settings, folder.string());
        // A port found free may be taken by another process's connection before the listener
        // binds it (the machine runs other tests): then another port.
        int started = -2;
        for (int attempt = 0; attempt < 20 && started == -2; ++attempt) {
            port = orvia::testing::freeLoopbackPort();
            started = listener->start(std::uint16_t(port));
        }
        // A result of -2 is what leads to another port. Any other failure leaves the loop at once
        // and is reported here, as are twenty results of -2 in a row.
        ASSERT_EQ(started, 0);
    }

    // Sends what a manager would: a 4-byte command followed directly by the instruction record.
    // The id must come from a control file notice, since it selects the waiting connection. The
    // name is copied unchecked and must fit its field.
    void instruct(DWORD connection, DWORD mode, const std::string& name = {}) {
        Bytes message(4 + sizeof(OLMINSTRUCTION));
        DWORD command = OLMCMD_INSTRUCTION;
        OLMINSTRUCTION i{};
        i.connection = connection;
        i.mode = mode;
        std::memcpy(i.name, name.data(), name.size());
        std::memcpy(message.data(), &command, 4);
        std::memcpy(message.data() + 4, &i, sizeof i);
        listener->dispatch(message.data(), message.size());
    }
    // Builds a 12-byte message of three DWORDs. The last one carries the limit for an idle
    // question and stays 0 for an abort.
    void command(DWORD code, DWORD connection, DWORD extra = 0) {
        DWORD m[3] = {code, connection, extra};
        listener->dispatch(reinterpret_cast<BYTE*>(m), sizeof m);
    }
    // The next control file notice: its connection id and control bytes.
    std::pair<DWORD, Bytes> controlNotice() {
        auto m = manager.nextOf(OLMCMD_CONTROL_FILE);
        if (!m || m->payload.size() < 4) {
            // A function that returns a value cannot use the fatal ASSERT macros, so the failure
            // is recorded and an empty result returned; routeJob's comparison of the control bytes
            // then fails as well.
            ADD_FAILURE() << "no control file notice";
            return {0, {}};
        }
        DWORD id = 0;
        std::memcpy(&id, m->payload.data(), 4);
        return {id, Bytes(m->payload.begin() + 4, m->payload.end())};
    }
    // The result is the second DWORD of the 8-byte payload. The first is not compared with a
    // connection id, so a test that runs several jobs must read the data end of one before it
    // starts the next, or it may take the wrong result. A payload of another size counts as no
    // data end.
    std::optional<LONG> dataEnd(std::chrono::milliseconds timeout = 10s) {
        auto m = manager.nextOf(OLMCMD_DATA_END, timeout);
        if (!m || m->payload.size() != 8) {
            return std::nullopt;
        }
        LONG result = 0;
        std::memcpy(&result, m->payload.data() + 4, 4);
        return result;
    }
    // Starts a job up to the manager's instruction; the connection id.
    DWORD routeJob(LpdClient& client, const Bytes& control) {
        // Two acknowledgements are read here, one for the receive-job line and one for the
        // control-file line. The one for the control file itself waits for the manager's
        // instruction, so the caller has to read it after instruct().
        EXPECT_TRUE(client.send(std::string("\x02lp\n")));
        EXPECT_EQ(client.reply(), BYTE(0));
        std::string sub = "\x02" + std::to_string(control.size()) + " cfA001x\n";
        Bytes bytes(sub.begin(), sub.end());
        bytes.insert(bytes.end(), control.begin(), control.end());
        bytes.push_back(0);
        EXPECT_TRUE(client.send(bytes));
        EXPECT_EQ(client.reply(), BYTE(0)); // the control-file sub-command
        auto [id, seen] = controlNotice();
        // The notice must carry the control file byte for byte, without the zero octet that was
        // sent behind it.
        EXPECT_EQ(seen, control);
        return id;
    }

    // Members are destroyed in reverse order, so with the slot first and the listener after the
    // registrations, settings and folder, the listener goes away before the things it was given.
    ManagerSlot manager{"\\\\.\\mailslot\\test\\manager"};
    Registrations registrations;
    PushSettings settings;
    fs::path folder;
    std::unique_ptr<LpdListener> listener;
    int port{0};
    // Must stay ahead of control, which is built from it, because members are initialised in
    // declaration order. These 20 bytes make a control file of 75: 36 of command lines, 9 and 7
    // for the two address records, and 23 for the routing record with its 3-byte head.
    const Bytes routing = routingPacket(0x35, 0x80, 0x1234);
    const Bytes control = controlFile(routing);
};

} // namespace

TEST_F(LpdReceiver, DaemonCommandsOtherThanReceiveJobAreClosedWithoutReply) {
    struct Case {
        const char* name;
        std::string bytes;
        bool acknowledged;
    } cases[] = {
        {"print waiting jobs", "\x01lp\n", false},  {"receive a job", "\x02lp\n", true},
        {"short queue state", "\x03lp\n", false},   {"long queue state", "\x04lp\n", false},
        {"remove jobs", "\x05lp root 12\n", false}, {"text", "HELO\n", false},
    };
    // A new connection is needed for each case because a refusal closes the old one. Silence would
    // not pass as a refusal: closedWithoutReply is false when the wait runs out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LpdClient client(port);
        ASSERT_TRUE(client.send(c.bytes));
        if (c.acknowledged) {
            EXPECT_EQ(client.reply(), BYTE(0));
        } else {
            EXPECT_TRUE(client.closedWithoutReply());
        }
    }
}

TEST_F(LpdReceiver, CountParsing) {
    // The literals are split after the command byte because a hex escape swallows all the hex
    // digits that follow it, and both the counts and the c of cfA are hex digits. The cases fix
    // the rules: reading stops at the first character that is no digit, so 12ab gives 12 and -5
    // gives 0, while an empty count or one of 24 characters gives -1.
    struct Case {
        std::string line;
        std::int64_t count;
    } cases[] = {
        {"\x02"
         "123 cfA\n",
         123},
        {"\x02"
         "0 cfA\n",
         0},
        {"\x02"
         "-5 cfA\n",
         0},
        {"\x02"
         "12ab cfA\n",
         12},
        {"\x02"
         " cfA\n",
         -1},
        {"\x02"
         "12345678901234567890123 cfA\n",
         INT64_MAX}, // 23 digits: saturated, never wraps
        {"\x02"
         "123456789012345678901234 cfA\n",
         -1}, // 24 characters
        {"\x02"
         "77\n",
         77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseLpdCount(reinterpret_cast<const BYTE*>(c.line.data()), c.line.size()),
                  c.count);
    }
}

TEST_F(LpdReceiver, BadSubCommandsAreClosed) {
    // Zero and negative counts both parse as 0, and 24 digits as -1. The 23 digits parse as a huge
    // valid number, so the size limit has to stop them. The data file has a good count but comes
    // before a control file.
    struct Case {
        const char* name;
        std::string sub;
    } cases[] = {
        {"count 0", "\x02"
                    "0 cfA\n"},
        {"negative", "\x02"
                     "-3 cfA\n"},
        {"24 digits", "\x02"
                      "123456789012345678901234 cfA\n"},
        {"23 digits (beyond any limit)", "\x02"
                                         "99999999999999999999999 cfA\n"},
        {"data file first", "\x03"
                            "10 dfA\n"},
        {"abort job", "\x01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LpdClient client(port);
        ASSERT_TRUE(client.send(std::string("\x02lp\n")));
        ASSERT_EQ(client.reply(), BYTE(0));
        ASSERT_TRUE(client.send(c.sub));
        EXPECT_TRUE(client.closedWithoutReply());
    }
}

TEST_F(LpdReceiver, ControlFileWithoutMatchingRoutingRecordIsRefusedAndNobodyHears) {
    Bytes otherKey = routing;
    // Byte 11 is the last of the four key bytes, so the tag still matches and the key alone
    // differs.
    otherKey[11] = '2'; // "ML02"
    for (const Bytes& c : {controlFile({}), controlFile(otherKey)}) {
        LpdClient client(port);
        Bytes job = lpdJob(c, nullptr);
        // The first 4 bytes are the receive-job line. Sending them alone ties the first reply to
        // that line and the second to the control-file line; the refusal can come only after the
        // control file has been read.
        ASSERT_TRUE(client.send(Bytes(job.begin(), job.begin() + 4)));
        ASSERT_EQ(client.reply(), BYTE(0));
        ASSERT_TRUE(client.send(Bytes(job.begin() + 4, job.end())));
        ASSERT_EQ(client.reply(), BYTE(0)); // the control-file sub-command
        EXPECT_TRUE(client.closedWithoutReply());
    }
    // Checked after both cases, so a notice from either would show up. next() is used rather than
    // nextOf() so that a message with any command fails the test.
    EXPECT_FALSE(manager.next(300ms).has_value());
}

TEST_F(LpdReceiver, MappingRecordLengthBoundsTheMatch) {
    // The routing record says 8 bytes: the key after them is not part of it.
    Bytes c = controlFile({});
    // The registered key spans bytes 8 to 11, so a match needs a record of at least 12 bytes. A
    // matcher that looked as far as the end of the control file instead of the stated 8 would find
    // ML01 here and notify the manager.
    Bytes shortRecord = {0x80, 'M', 8, 'M', 'F', 'P', 'P', '0', '2', '0', '0', 'M', 'L', '0', '1'};
    c.insert(c.end(), shortRecord.begin(), shortRecord.end());
    LpdClient client(port);
    Bytes job = lpdJob(c, nullptr);
    ASSERT_TRUE(client.send(job));
    EXPECT_EQ(client.reply(), BYTE(0));
    EXPECT_EQ(client.reply(), BYTE(0));
    EXPECT_TRUE(client.closedWithoutReply());
    EXPECT_FALSE(manager.next(300ms).has_value());
}

TEST_F(LpdReceiver, PeerThatIsNoNamedDeviceIsRefusedAtOnce) {
    LpdClient stranger(port, "127.0.0.2");
    // The kernel completes the connection before the listener can judge the address, so connecting
    // succeeds even for a stranger, and the refusal shows as a close.
    ASSERT_TRUE(stranger.connected());
    // The result is ignored because the listener may already have closed the connection.
    stranger.send(std::string("\x02lp\n"));
    EXPECT_TRUE(stranger.closedWithoutReply());
    // Changes the peers while the listener runs; the next connection from the same address must
    // then be served.
    registrations.setPeers(manager.name(), {loopback("127.0.0.1"), loopback("127.0.0.2")});
    LpdClient named(port, "127.0.0.2");
    named.send(std::string("\x02lp\n"));
    EXPECT_EQ(named.reply(), BYTE(0));
}

TEST_F(LpdReceiver, ManagerRefusalModesAndSilence) {
    // The mode decides whether the control file gets its own acknowledgement, the third reply of a
    // job. The bare 77 checks that a mode without a named constant here is refused like the
    // explicit refusals.
    struct Case {
        DWORD mode;
        bool acknowledged;
    } cases[] = {
        {LPDMODE_REFUSE, false}, {LPDMODE_CANCEL, false}, {77, false}, {LPDMODE_NO_DATA, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LpdClient client(port);
        DWORD id = routeJob(client, control);
        instruct(id, c.mode);
        if (c.acknowledged) {
            EXPECT_EQ(client.reply(), BYTE(0));
            // The job ended with its control file: a data file closes the connection.
            client.send(std::string("\x03"
                                    "5 dfA\n"));
        }
        EXPECT_TRUE(client.closedWithoutReply());
    }
}

TEST_F(LpdReceiver, DiscardSinkCountsAndReportsOverrun) {
    for (int extra : {0, 3}) {
        SCOPED_TRACE(extra);
        LpdClient client(port);
        DWORD id = routeJob(client, control);
        instruct(id, LPDMODE_DISCARD);
        ASSERT_EQ(client.reply(), BYTE(0));
        client.send(std::string("\x03"
                                "10 dfA\n"));
        ASSERT_EQ(client.reply(), BYTE(0));
        // The count says 10. With no extra bytes the eleventh byte is the zero octet and the file
        // is complete; with 3 extra it is an x, which must be reported as an overrun.
        Bytes data(10 + extra, 'x');
        data.push_back(0);
        client.send(data);
        EXPECT_EQ(dataEnd(), extra == 0 ? DATAEND_OK : DATAEND_OVERRUN);
    }
}

TEST_F(LpdReceiver, AnInstructionWaitDoesNotHoldOtherConnections) {
    LpdClient waiting(port);
    DWORD first = routeJob(waiting, control);
    // A second job runs to its end while the first still waits for its instruction.
    LpdClient second(port);
    DWORD id = routeJob(second, control);
    // Instructions find their connection by id, so two jobs waiting at once need different ones.
    EXPECT_NE(id, first);
    instruct(id, LPDMODE_NO_DATA);
    // The 2 s limit is shorter than the usual 10 s, so an answer held up behind the first job
    // would fail here.
    EXPECT_EQ(second.reply(2s), BYTE(0));
    instruct(first, LPDMODE_REFUSE);
    EXPECT_TRUE(waiting.closedWithoutReply());
}

namespace {

// A connection from `source` that got as far as the receive-job acknowledgement, or null.
std::unique_ptr<LpdClient> heldConnection(int port, const char* source) {
    auto client = std::make_unique<LpdClient>(port, source);
    client->send(std::string("\x02lp\n"));
    // When the acknowledgement does not come, the client is destroyed on return and its socket
    // closed, so a refused attempt keeps no place. A place stays taken as long as the caller keeps
    // the returned pointer.
    return client->reply() == BYTE(0) ? std::move(client) : nullptr;
}

// Five devices on loopback addresses, all named by the manager.
const char* const kDevices[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};

// Without this, the addresses after the first would be refused as strangers, and the tests of the
// connection limits would see closes that have another cause.
void nameDevices(Registrations& registrations, const std::string& manager) {
    std::vector<std::uint32_t> peers;
    for (const char* d : kDevices) {
        peers.push_back(loopback(d));
    }
    registrations.setPeers(manager, peers);
}

} // namespace

TEST_F(LpdReceiver, ConnectionCountIsCapped) {
    nameDevices(registrations, manager.name());
    const auto& devices = kDevices;
    std::vector<std::unique_ptr<LpdClient>> held;
    // One connection per address fills the four places, so a limit on what a single peer may hold
    // cannot be the reason for the fifth being refused.
    for (DWORD i = 0; i < settings.maxConnections; ++i) {
        held.push_back(heldConnection(port, devices[i]));
        ASSERT_NE(held.back(), nullptr) << devices[i];
    }
    LpdClient over(port, devices[4]);
    over.send(std::string("\x02lp\n"));
    EXPECT_TRUE(over.closedWithoutReply());
    held.clear();
    // Once the listener notices the closed ones, there is room again.
    std::unique_ptr<LpdClient> after;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // A refused attempt returns null as soon as the listener closes it, so the loop can keep
    // trying until the closed connections have been noticed.
    while (!after && std::chrono::steady_clock::now() < deadline) {
        after = heldConnection(port, devices[4]);
    }
    EXPECT_NE(after, nullptr);
}

// One address that keeps opening connections holds a share of the places only, and the last
// place is kept for a device that holds none.
TEST_F(LpdReceiver, OnePeerNeverTakesEveryPlace) {
    settings.maxConnections = 16;
    settings.commandSeconds = 600; // nothing here times out
    nameDevices(registrations, manager.name());
    const auto& devices = kDevices;
    std::vector<std::unique_ptr<LpdClient>> held;
    // Carries on after a refusal and returns how many attempts were accepted. The accepted clients
    // go into held, so their places stay taken through the later calls.
    auto openAll = [&](const char* source, int attempts) {
        int got = 0;
        for (int i = 0; i < attempts; ++i) {
            if (auto c = heldConnection(port, source)) {
                held.push_back(std::move(c));
                ++got;
            }
        }
        return got;
    };
    // Three devices with 4 places each take 12 of the 16. The fourth device gets 3 more, which
    // makes 15, and is then stopped although it holds fewer than the others did. The last place
    // goes to the fifth device, whose second attempt finds all 16 taken.
    EXPECT_EQ(openAll(devices[0], 16), 4);
    EXPECT_EQ(openAll(devices[1], 16), 4);
    EXPECT_EQ(openAll(devices[2], 16), 4);
    EXPECT_EQ(openAll(devices[3], 16), 3); // the sixteenth place is not for a peer holding any
    EXPECT_EQ(openAll(devices[4], 1), 1);  // a device without a connection gets it
    EXPECT_EQ(openAll(devices[4], 1), 0);  // and the server is full
}

// A peer that stalls before its job reaches a manager is closed within the step's time, long
// before the idle limit; whether it sends nothing, half a line or a byte at a time.
TEST_F(LpdReceiver, StalledConnectionsAreClosedWithinTheStepTime) {
    // With the idle limit at 180 s and the loop below waiting about 30 s at most, a close seen
    // there must come from the 2 s step limit.
    settings.idleSeconds = 180;
    settings.commandSeconds = 2;
    struct Case {
        const char* name;
        std::string first;
        bool trickle;
    } cases[] = {{"nothing", "", false},
                 {"half a line", "\x02l", false},
                 {"after the receive-job line", "\x02lp\n", false},
                 {"a byte at a time", "\x02", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LpdClient client(port);
        client.send(c.first);
        if (c.first == "\x02lp\n") {
            // This reply is expected and must be read first, or the loop would take it for an
            // unwanted acknowledgement.
            ASSERT_EQ(client.reply(), BYTE(0));
        }
        bool closed = false;
        // 120 rounds of 250 ms make about 30 s. The trickling case adds a byte in each round
        // without ever ending the line, so a step time that started again with new bytes would
        // never run out and the test would fail.
        for (int i = 0; i < 120 && !closed; ++i) {
            // A failed send also shows that the listener has closed the connection.
            if (c.trickle && !client.send(std::string("q"))) {
                closed = true;
                break;
            }
            bool timedOut = false;
            auto b = client.reply(250ms, &timedOut);
            closed = !b && !timedOut;
            ASSERT_FALSE(b.has_value()) << "an acknowledgement";
        }
        EXPECT_TRUE(closed);
    }
}

// Every job a manager was handed ends with a data end, whatever ends it: a refused data count
// (the manager then removes the file it made), a sink that cannot open.
TEST_F(LpdReceiver, EveryJobAManagerWasHandedEnds) {
    // An empty dataCommand marks the case where the sink itself cannot open. The first count,
    // 2147483647, is far above the maxData of 1048576 that SetUp chose.
    struct Case {
        const char* name;
        std::string dataCommand;
        std::string file;
    } cases[] = {
        {"count beyond the largest",
         "\x03"
         "2147483647 dfA\n",
         "big.fax"},
        {"23 digits",
         "\x03"
         "12345678901234567890123 dfA\n",
         "digits.fax"},
        {"count 0",
         "\x03"
         "0 dfA\n",
         "zero.fax"},
        {"not a data file",
         "\x02"
         "5 cfA\n",
         "other.fax"},
        {"a line of 2000 bytes", "\x03" + std::string(2000, '7') + "\n", "long.fax"},
        {"a file outside the folder", "", "../outside.fax"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LpdClient client(port);
        DWORD id = routeJob(client, control);
        instruct(id, LPDMODE_FILE, (folder / c.file).string());
        // When the file cannot be opened, the close comes in place of the control file's
        // acknowledgement. In the other cases the file opens, that acknowledgement arrives, and
        // the bad line after it ends the job.
        if (c.dataCommand.empty()) {
            EXPECT_TRUE(client.closedWithoutReply());
        } else {
            ASSERT_EQ(client.reply(), BYTE(0));
            client.send(c.dataCommand);
            EXPECT_TRUE(client.closedWithoutReply());
        }
        // Reading the data end in each round also keeps it from being taken for the next case's.
        EXPECT_EQ(dataEnd(), DATAEND_SINK_ERROR);
    }
}

TEST_F(LpdReceiver, SilentConnectionIsClosedAfterTheIdleTime) {
    LpdClient client(port);
    // Waits 6 s for a limit of 3 s, which leaves room for a slow machine; a wait that runs out
    // makes the check false.
    EXPECT_TRUE(client.closedWithoutReply(std::chrono::seconds(settings.idleSeconds + 3)));
}

TEST_F(LpdReceiver, IdleCheckAnswersOnlyBeyondTheLimit) {
    LpdClient client(port);
    DWORD id = routeJob(client, control);
    instruct(id, LPDMODE_DISCARD);
    ASSERT_EQ(client.reply(), BYTE(0));
    client.send(std::string("\x03"
                            "100 dfA\n"));
    ASSERT_EQ(client.reply(), BYTE(0));
    // The connection is in the middle of a data file and has been quiet for far less than 60000
    // ms, so the question must go unanswered rather than get a negative reply.
    command(OLMCMD_IDLE_QUESTION, id, 60000);
    EXPECT_FALSE(manager.nextOf(OLMCMD_IDLE_ANSWER, 300ms).has_value());
    // Together with the 300 ms spent waiting above, the connection has been quiet for about 550
    // ms: more than the 100 ms asked about next, and well under the 3 s after which the listener
    // would close it.
    std::this_thread::sleep_for(250ms);
    command(OLMCMD_IDLE_QUESTION, id, 100);
    auto answer = manager.nextOf(OLMCMD_IDLE_ANSWER);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->payload.size(), 8u);
    DWORD fields[2];
    std::memcpy(fields, answer->payload.data(), 8);
    EXPECT_EQ(fields[0], id);
    EXPECT_EQ(fields[1], LPDSTATE_DATA);
    // The abort ends the transfer with 4; the peer's next bytes close the connection.
    command(OLMCMD_ABORT, id);
    EXPECT_EQ(dataEnd(), DATAEND_ABORTED);
    client.send(std::string("more"));
    EXPECT_TRUE(client.closedWithoutReply());
}

TEST_F(LpdReceiver, JobDataReachTheFileHoweverTheStreamIsSplit) {
    Bytes data(20000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // As 7 is odd, the pattern runs through all 256 byte values before it repeats. It
        // therefore contains zeros, the first at index 219 (219 * 7 + 3 = 1536), which must not be
        // taken for the octet that ends the file.
        data[i] = BYTE(i * 7 + 3);
    }
    struct Case {
        const char* name;
        std::size_t chunk; // 0: all at once without waiting for the replies
    } cases[] = {{"all at once", 0}, {"one byte at a time", 1}, {"uneven pieces", 4093}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target = folder / ("job" + std::to_string(n++) + ".fax");
        // An older, longer file of the same name keeps no bytes beyond the new data.
        std::ofstream(target, std::ios::binary) << std::string(30000, 'o');
        Bytes job = lpdJob(control, &data);
        LpdClient client(port);
        // The manager's part needs its own thread because this one is busy sending and then waits
        // for replies that depend on the instruction. The future's destructor waits for the
        // thread, so the target and manager it uses by reference outlive it even when an assertion
        // leaves the test early.
        auto answering = std::async(std::launch::async, [&] {
            auto [id, seen] = controlNotice();
            instruct(id, LPDMODE_FILE, target.string());
            return dataEnd();
        });
        if (c.chunk == 0) {
            ASSERT_TRUE(client.send(job));
        } else {
            // The job is 20118 bytes long, so pieces of 4093 make five sends, the last of 3746.
            // The first holds both command lines, the whole control file, the data-file line and
            // the start of the data, so one read may span several steps of the protocol.
            for (std::size_t i = 0; i < job.size(); i += c.chunk) {
                client.send(Bytes(job.begin() + long(i),
                                  job.begin() + long(std::min(job.size(), i + c.chunk))));
            }
        }
        // The four replies answer the receive-job line, the control-file line, the control file
        // and the data-file line. How the data fared is taken from the manager's data end.
        for (int ack = 0; ack < 4; ++ack) {
            EXPECT_EQ(client.reply(), BYTE(0)) << "acknowledgement " << ack;
        }
        // Must come before the file is read, since the data end is what tells that the data are
        // complete.
        EXPECT_EQ(answering.get(), DATAEND_OK);
        EXPECT_EQ(readFile(target), data);
    }
}

TEST_F(LpdReceiver, PeerClosingMidDataReports2AndAPathOutsideTheFolderIsRefused) {
    LpdClient client(port);
    DWORD id = routeJob(client, control);
    instruct(id, LPDMODE_FILE, (folder / "part.fax").string());
    ASSERT_EQ(client.reply(), BYTE(0));
    client.send(std::string("\x03"
                            "1000 dfA\n"));
    ASSERT_EQ(client.reply(), BYTE(0));
    client.send(Bytes(300, 'y'));
    // Gives the listener time to take the 300 of 1000 bytes before the connection closes, so the
    // close falls in the middle of the data.
    std::this_thread::sleep_for(100ms);
    client.close();
    EXPECT_EQ(dataEnd(), DATAEND_PEER_CLOSED);

    fs::path outside = orvia::testing::makeTempDirectory("outside") / "x.fax";
    // The first name is an absolute path in another existing directory. The second begins with the
    // permitted folder and climbs out through "..", so comparing the start of the path would not
    // be enough to refuse it.
    for (std::string name : {outside.string(), (folder / ".." / "x.fax").string()}) {
        LpdClient other(port);
        DWORD id2 = routeJob(other, control);
        instruct(id2, LPDMODE_FILE, name);
        EXPECT_TRUE(other.closedWithoutReply());
    }
    // Not even an empty file may be left behind by a refused name.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(folder.parent_path() / "x.fax"));
}
