// The channel and lanlink's command exports against a device the test plays itself (a UDP
// socket), with the LAN manager's request server in this process: the packets on the wire,
// the answer rules, and the channel's failure cases.
#include "devicelink/lanlink/channel_client.h"
#include "devicelink/lanlink/tests/fake_device.h"
#include "devicelink/lanlink/tests/lanlink_exports.h"
#include "devicelink/lpdadmin/request_server.h"
#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvia::devlink::NETFUNC_TARGET;
using orvia::lanlink::ChannelCall;
using orvia::lanlink::ChannelClient;
using orvia::lanlink::testing::FakeDevice;
using orvia::lanlink::testing::LanlinkExports;
using orvia::lanlink::testing::loopbackTarget;
using Bytes = std::vector<std::uint8_t>;

// An answer packet for a request packet: its header echoed (or with another sequence), the
// status, and a payload.
Bytes answerFor(const Bytes& request, BYTE status, const Bytes& payload,
                bool otherSequence = false) {
    // The request must have at least the 20 header bytes. In the copy, byte 12 is the low byte of
    // the sequence, byte 15 the code, where an answer carries its status, byte 16 the payload
    // length and byte 17 the flag.
    Bytes a(request.begin(), request.begin() + 20);
    a[15] = status;
    a[16] = static_cast<std::uint8_t>(payload.size());
    a[17] = 0;
    if (otherSequence) {
        // Flipping all bits of the low byte cannot give the same number again: 0x34 becomes 0xCB.
        a[12] ^= 0xFF;
    }
    a.insert(a.end(), payload.begin(), payload.end());
    return a;
}

// Gives each test its own device socket, a running request server that sends to that socket's
// port, and the library's exports. Tests that play the server themselves, or need it absent, stop
// this one first.
class Channel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orvia::testing::useFreshSysroot(); }

    void SetUp() override {
        ASSERT_TRUE(lanlink.complete());
        ASSERT_TRUE(server.start());
    }

    // Declared before the server, whose initializer asks the device for its port; swapping the two
    // would read the port of an object not yet built.
    FakeDevice device;
    orvia::lpdadmin::RequestServer server{{device.port(), 1}};
    LanlinkExports lanlink;
    NETFUNC_TARGET target = loopbackTarget();
};

TEST_F(Channel, CommandPacketCarriesHeaderSequenceAndData) {
    BYTE data[3] = {0xAA, 0xBB, 0xCC};
    DEVCMD_RECORD command{};
    command.code = 0x50;
    command.application = 0x34;
    command.length = 3;
    command.flag = 1;
    command.data = data;
    ASSERT_EQ(lanlink.send(&target, 0x1234, &command), 0);
    auto packet = device.receive(2s);
    ASSERT_TRUE(packet);
    // The first 20 bytes are the header: the sequence 0x1234 appears as 0x34, 0x12, then come
    // application 0x34, code 0x50, length 3, flag 1 and two zero bytes. The three data bytes
    // follow directly.
    const Bytes expected = {'M',  'F',  'P',  'P',  '0', '2', '0', '0', 'M',  'L',  '0', '1',
                            0x34, 0x12, 0x34, 0x50, 3,   1,   0,   0,   0xAA, 0xBB, 0xCC};
    EXPECT_EQ(*packet, expected);
}

TEST_F(Channel, PayloadOverTheLengthByteIsRefusedAndNothingIsSent) {
    std::vector<BYTE> data(300, 0x11);
    DEVCMD_RECORD command{};
    command.application = 0x34;
    command.length = 300;
    command.data = data.data();
    EXPECT_EQ(lanlink.send(&target, 7, &command), -1);
    DEVCMD_RECORD answer{};
    EXPECT_EQ(lanlink.sendResponse(&target, &command, &answer), -1);
    // One wait after both calls covers them together: a packet from either would be waiting at the
    // socket by now or arrive within the 300 ms.
    EXPECT_FALSE(device.receive(300ms));
}

TEST_F(Channel, ChosenSequenceNumbersDoNotRepeat) {
    DEVCMD_RECORD command{};
    command.application = 0x34;
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        // Sequence 0 asks the library to choose a number itself, so the packet must carry
        // something other than 0.
        ASSERT_EQ(lanlink.send(&target, 0, &command), 0);
        auto packet = device.receive(2s);
        ASSERT_TRUE(packet);
        // Put together from the two header bytes, low byte first: 0x34, 0x12 gives 0x1234.
        int sequence = (*packet)[12] | ((*packet)[13] << 8);
        EXPECT_NE(sequence, 0);
        EXPECT_TRUE(seen.insert(sequence).second) << "sequence " << sequence << " repeated";
    }
}

// The device thread answers each request as the case says; the export's result and what the
// answer record holds afterwards.
TEST_F(Channel, AnswerRules) {
    // One row of the table: what the device does, what buffer the caller offers, and what must
    // come back. The last two fields are compared only when the result is 0.
    struct Case {
        const char* name;
        int wrongAnswers; // answers with another sequence number before the right one
        Bytes payload;
        bool buffer;
        DWORD capacity;
        int result;
        DWORD length;
        Bytes copied;
    };
    // Three stale answers use up the three tries, hence -101. In the last row five bytes meet a
    // capacity of 2: two are copied, yet the length reported is 5, so a caller can tell that the
    // answer was cut.
    const Case cases[] = {
        {"plain answer", 0, {1, 2, 3, 4, 5}, true, 255, 0, 5, {1, 2, 3, 4, 5}},
        {"two stale answers, then ours", 2, {9}, true, 255, 0, 1, {9}},
        {"three stale answers", 3, {9}, true, 255, -101, 0, {}},
        {"status only, no buffer", 0, {}, false, 0, 0, 0, {}},
        {"data but no buffer", 0, {1, 2}, false, 0, -3, 0, {}},
        {"copy cut to the capacity", 0, {1, 2, 3, 4, 5}, true, 2, 0, 5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device has to answer from another thread, since sendResponse blocks this one until
        // it has its answer or gives up.
        auto answering = std::async(std::launch::async, [&] {
            int requests = 0;
            for (int i = 0; i < 3; ++i) {
                auto request = device.receive(5s);
                if (!request) {
                    // A request that does not come ends the loop, so the fault shows as a wrong
                    // count below and not as a hang.
                    break;
                }
                ++requests;
                // With wrongAnswers 2, rounds 0 and 1 send another sequence and round 2 the right
                // one, after which the loop ends.
                device.reply(answerFor(*request, 0x80, c.payload, i < c.wrongAnswers));
                if (i >= c.wrongAnswers) {
                    break;
                }
            }
            return requests;
        });
        BYTE parameter = 7;
        DEVCMD_RECORD request{};
        request.code = 0x50;
        request.application = 0x34;
        request.length = 1;
        request.data = &parameter;
        // The buffer has 8 bytes although some rows state a capacity of 255. A new row's payload
        // must therefore stay at 7 bytes or fewer, which also leaves room for the marker byte
        // checked after the copied part.
        Bytes buffer(8, 0xEE);
        DEVCMD_RECORD answer{};
        answer.length = c.capacity;
        answer.data = c.buffer ? buffer.data() : nullptr;
        EXPECT_EQ(lanlink.sendResponse(&target, &request, &answer), c.result);
        // One request per stale answer plus one for the right answer, but three at most: 0 stale
        // gives 1, 2 give 3, and 3 give 3 as well. Waiting for the thread here also keeps it from
        // taking the next row's request.
        EXPECT_EQ(answering.get(), std::min(c.wrongAnswers + 1, 3));
        if (c.result == 0) {
            EXPECT_EQ(answer.code, 0x80);
            EXPECT_EQ(answer.application, 0x34);
            EXPECT_EQ(answer.length, c.length);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(c.copied.size())), c.copied);
            // In the row cut to 2 bytes this looks at buffer[2], which must still hold the fill
            // value.
            EXPECT_EQ(buffer[c.copied.size()], 0xEE) << "copied past the capacity";
        }
    }
}

TEST_F(Channel, AnswerLongerThanTheCapacityFailsAndLeavesTheBuffer) {
    auto answering = std::async(std::launch::async, [&] {
        if (auto request = device.receive(5s)) {
            device.reply(Bytes(30, 0x42));
        }
    });
    // Calls the channel directly, below the exports, so that the test can choose the answer
    // capacity the server sees.
    ChannelClient client;
    ASSERT_TRUE(client.open());
    Bytes buffer(10, 0xEE);
    BYTE packet[20] = {};
    ChannelCall call;
    call.kind = orvia::devlink::NETFUNC_KIND_COMMAND_ANSWER;
    call.target = &target;
    call.request = packet;
    call.requestLength = sizeof packet;
    call.answer = buffer.data();
    call.answerLength = 10;
    // The optional must hold -1: the server did respond and reported a failure. An empty optional,
    // meaning no response, would not compare equal.
    EXPECT_EQ(client.call(call), -1);
    EXPECT_EQ(buffer, Bytes(10, 0xEE));
    answering.get();
}

TEST_F(Channel, UnknownKindsAreAnsweredWithOne) {
    ChannelClient client;
    ASSERT_TRUE(client.open());
    for (LONG kind : {1, 4, 77, -1}) {
        ChannelCall call;
        call.kind = kind;
        call.target = &target;
        // A result of 1 shows that the server took the request and replied; the client is not left
        // to run into its timeout.
        EXPECT_EQ(client.call(call), 1) << "kind " << kind;
    }
}

TEST_F(Channel, RequestOverTheBlockIsRefused) {
    ChannelClient client;
    ASSERT_TRUE(client.open());
    Bytes big(8193, 0);
    ChannelCall call;
    call.kind = orvia::devlink::NETFUNC_KIND_COMMAND;
    call.target = &target;
    call.request = big.data();
    call.requestLength = 8193;
    // False here means an empty optional. A result of 0 or -1 from the server would count as true,
    // so this shows that the request was refused on the client's side.
    EXPECT_FALSE(client.call(call));
    EXPECT_FALSE(device.receive(300ms));
}

TEST_F(Channel, WithoutServerTheRequestFailsAndTheChannelIsFreeAgain) {
    server.stop();
    ChannelClient client;
    ASSERT_TRUE(client.open());
    // With a timeout of 0 in the call, this grace period makes up the wait for the missing server.
    client.responseGraceMs = 500;
    BYTE packet[20] = {};
    ChannelCall call;
    call.kind = orvia::devlink::NETFUNC_KIND_COMMAND;
    call.target = &target;
    call.timeout = 0;
    call.request = packet;
    call.requestLength = sizeof packet;
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.call(call));
    // Shows that the client waited for a response and did not fail at once; the 50 ms below the
    // grace period allow for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 450ms);
    // The owner is free: with the server back, the next request is served.
    ASSERT_TRUE(server.start());
    EXPECT_EQ(client.call(call), 0);
    EXPECT_TRUE(device.receive(2s));
}

TEST_F(Channel, ClientThatCannotGetTheChannelGivesUpWithoutTouchingTheBlock) {
    orvia::lanlink::ChannelObjects objects;
    ASSERT_TRUE(objects.open());
    std::promise<void> held;
    std::promise<void> release;
    // The owner mutex has to be held by another thread: a Win32 mutex admits the thread that
    // already owns it, so a hold taken here would not keep out the client called below.
    std::thread holder([&] {
        orvia::lanlink::MutexHold hold(objects.owner(), 1000);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    const DWORD serialBefore = objects.serials()->request;
    // A marker that differs from the zero bytes of the packet, so a client writing its request
    // into the block would be noticed.
    std::memset(objects.block()->request, 0x5C, 16);
    ChannelClient client;
    ASSERT_TRUE(client.open());
    client.ownerWaitMs = 300;
    BYTE packet[20] = {};
    ChannelCall call;
    call.kind = orvia::devlink::NETFUNC_KIND_COMMAND;
    call.target = &target;
    call.request = packet;
    call.requestLength = sizeof packet;
    EXPECT_FALSE(client.call(call));
    EXPECT_EQ(objects.serials()->request, serialBefore);
    EXPECT_EQ(objects.block()->request[0], 0x5C);
    // The holder sleeps until this is set, so it has to come before the join.
    release.set_value();
    holder.join();
}

// The test plays a server that finishes a request after its client gave up: that late result
// must not be taken by the next client, which gets its own.
TEST_F(Channel, LateResultIsNotTakenByTheNextClient) {
    server.stop();
    orvia::lanlink::ChannelObjects late;
    ASSERT_TRUE(late.open());
    ChannelCall call;
    // The kind does not matter here, since the test writes the results itself.
    call.kind = 1;
    call.target = &target;
    call.timeout = 0;
    ChannelClient first;
    ASSERT_TRUE(first.open());
    first.responseGraceMs = 200;
    EXPECT_FALSE(first.call(call));
    // Read after the first client gave up, so this is the serial of the request nobody waits for
    // any longer.
    const DWORD abandoned = late.serials()->request;

    auto second = std::async(std::launch::async, [&] {
        ChannelClient client;
        client.open();
        // Long enough to outlast the pause between the two answers below.
        client.responseGraceMs = 10000;
        ChannelCall own = call;
        return client.call(own);
    });
    // The serial changes once the second client has placed its request. Answering earlier would
    // test nothing, as no client would be waiting yet.
    while (late.serials()->request == abandoned) {
        std::this_thread::sleep_for(1ms);
    }
    auto answer = [&](DWORD serial, LONG result) {
        {
            // Result and serial are written under one hold of the lock, so a client cannot see the
            // new serial with the old result. The event follows after the lock is released, when
            // both are in place.
            orvia::lanlink::MutexHold lock(late.blockLock(), INFINITE);
            late.block()->result = result;
            late.serials()->response = serial;
        }
        SetEvent(late.responseEvent());
    };
    // Wakes the second client with the abandoned serial. The pause lets it look at the block and
    // go back to waiting; a client that trusted the event alone would return 111 instead of 222.
    answer(abandoned, 111);
    std::this_thread::sleep_for(200ms);
    answer(late.serials()->request, 222);
    EXPECT_EQ(second.get(), 222);
}

// A datagram the socket layer refuses (here: to port 0) is reported, not taken as sent.
TEST_F(Channel, RefusedSendIsReported) {
    // The fixture's server must not compete for the requests meant for the refusing one.
    server.stop();
    orvia::lpdadmin::RequestServer refusing{{0, 1}};
    ASSERT_TRUE(refusing.start());
    DEVCMD_RECORD command{};
    command.application = 0x34;
    EXPECT_EQ(lanlink.send(&target, 9, &command), -1);
    DEVCMD_RECORD answer{};
    // The result is -1 and not -101, so a send that failed stays distinct from a device that is
    // silent.
    EXPECT_EQ(lanlink.sendResponse(&target, &command, &answer), -1);
}

} // namespace

namespace {

// The common classes lanlink exports to its callers, as the dynamic symbol table shows them
// (nm reads it, not our code): each class's constructor and one member of each.
TEST(LanlinkLibrary, ExportsTheCommonClasses) {
    // The options list the dynamic symbols, demangled, and leave out those the library merely
    // imports.
    const std::string command = std::string("nm -DC --defined-only ") + LANLINK_FILE;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char buffer[4096];
    // The block read has no terminator, so it is appended by its length.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        symbols.append(buffer, n);
    // A tool that is missing or fails gives a nonzero status here, before its empty output could
    // be taken for a library without exports.
    ASSERT_EQ(pclose(pipe), 0) << command;
    // The leading space ties each text to the start of a symbol name, and an open parenthesis at
    // the end leaves the parameter types free.
    for (const char* member : {" CConvChar::CConvChar()", " CConvChar::WKTCStoMBCS(",
                               " CMyString::CMyString(char const*)", " CMyString::~CMyString()",
                               " COsInfo::COsInfo()", " CRegOpe::CRegOpe()",
                               " CResIniForSDK::CResIniForSDK()", " CResIniForSDK::InitIniFile("}) {
        SCOPED_TRACE(member);
        EXPECT_NE(symbols.find(member), std::string::npos);
    }
    // The module's own exports stay as they were, and nothing of the standard library leaks.
    EXPECT_NE(symbols.find(" SnmpGet\n"), std::string::npos);
    std::istringstream lines(symbols);
    for (std::string line; std::getline(lines, line);) {
        // A line reads address, type letter, name, so the name starts after the second space. In
        // "0000000000001a2b T SnmpGet" the spaces are at 16 and 18 and the name begins at 19.
        const size_t name = line.find(' ', line.find(' ') + 1);
        EXPECT_NE(line.compare(name + 1, 5, "std::"), 0) << line;
    }
}

} // namespace
