// The LAN manager's own device commands against a device the test plays (a UDP socket).
#include "devicelink/lanlink/tests/fake_device.h"
#include "devicelink/lpdadmin/datagram_ops.h"
#include "devicelink/lpdadmin/device_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orvia::lanlink::testing::FakeDevice;
using Bytes = std::vector<std::uint8_t>;

// The answer to a request: its header with the status, another sequence number when asked.
Bytes answerFor(const Bytes& request, BYTE status, bool otherSequence) {
    // Bytes 0 to 19 are the header, so the request must hold at least 20 bytes; any data behind it
    // are dropped. The sequence, in bytes 12 and 13, and the application, in byte 14, are echoed
    // unless changed below.
    Bytes a(request.begin(), request.begin() + 20);
    a[15] = status;
    // A data length of 0: the answer is a bare header even when the caller expects data.
    a[16] = 0;
    if (otherSequence) {
        // Flipping the sequence's high byte guarantees a mismatch: 0x1234 comes back as 0xED34.
        a[13] ^= 0xFF;
    }
    return a;
}

TEST(DeviceCommands, SendCarriesTheSequenceAndRefusesWhatCannotBeSent) {
    FakeDevice device;
    BYTE data[28] = {192, 168, 0, 9};
    DEVCMD_RECORD release{};
    release.code = 5;
    release.application = 0x31;
    release.length = sizeof data;
    release.data = data;
    ASSERT_EQ(orvia::lpdadmin::sendDeviceCommand("127.0.0.1", device.port(), 0x1234, release), 0);
    auto packet = device.receive(2s);
    ASSERT_TRUE(packet);
    // 20 header bytes and the 28 of data. The sequence 0x1234 follows low byte first, as 0x34,
    // 0x12.
    ASSERT_EQ(packet->size(), 48u);
    EXPECT_EQ((*packet)[12], 0x34);
    EXPECT_EQ((*packet)[13], 0x12);
    EXPECT_EQ((*packet)[14], 0x31);
    EXPECT_EQ((*packet)[15], 5);
    EXPECT_EQ((*packet)[16], 28);
    EXPECT_EQ((*packet)[20], 192);

    release.length = 300;
    std::vector<BYTE> big(300);
    release.data = big.data();
    EXPECT_EQ(orvia::lpdadmin::sendDeviceCommand("127.0.0.1", device.port(), 7, release), -1);
    // With no data to send, the 32-character device name alone is left as the reason for the
    // refusal.
    release.length = 0;
    EXPECT_EQ(orvia::lpdadmin::sendDeviceCommand("a-name-longer-than-23-characters", device.port(),
                                                 7, release),
              -1);
    // Neither refused command may have put a datagram on the wire.
    EXPECT_FALSE(device.receive(300ms));
}

TEST(DeviceCommands, ExchangeRules) {
    struct Case {
        const char* name;
        int staleAnswers; // answers with another sequence before ours (3: never ours)
        bool silent;
        DWORD expected; // data bytes the caller expects
        bool buffer;
        int result;
        int datagrams; // requests the device saw
    };
    // An answer with a foreign sequence costs one attempt, and three attempts are the limit. With
    // two stale answers the third request gets its match: result 0 after 3 datagrams. Three stale
    // answers or silence end in -101. Data expected without a buffer gives 2, although the device
    // did answer.
    const Case cases[] = {
        {"registered, 28 bytes expected", 0, false, 28, true, 0, 1},
        {"stale answers first", 2, false, 0, false, 0, 3},
        {"only stale answers", 3, false, 0, false, -101, 3},
        {"silent device", 0, true, 0, false, -101, 3},
        {"data expected, no buffer", 0, false, 4, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice device;
        // The exchange blocks its caller, so the device answers from a second thread. That thread
        // uses this round's device and case by reference; get() below joins it before they go.
        auto playing = std::async(std::launch::async, [&] {
            int seen = 0;
            for (int i = 0; i < 3; ++i) {
                auto request = device.receive(3s);
                if (!request) {
                    break;
                }
                ++seen;
                if (!c.silent) {
                    device.reply(answerFor(*request, 0xC4, i < c.staleAnswers));
                    // The matching answer ends the play; the count includes the request it belongs
                    // to.
                    if (i >= c.staleAnswers) {
                        break;
                    }
                }
            }
            return seen;
        });
        DEVCMD_RECORD request{};
        request.code = 3;
        request.application = 0x31;
        // The 0xEE filling makes untouched bytes visible: the answer brings no data, so zeros can
        // come only from the exchange clearing the buffer.
        Bytes buffer(28, 0xEE);
        DEVCMD_RECORD answer{};
        answer.length = c.expected;
        answer.data = c.buffer ? buffer.data() : nullptr;
        EXPECT_EQ(
            orvia::lpdadmin::exchangeDeviceCommand("127.0.0.1", device.port(), request, answer, 1),
            c.result);
        EXPECT_EQ(playing.get(), c.datagrams);
        if (c.result == 0) {
            EXPECT_EQ(answer.code, 0xC4);
            EXPECT_EQ(answer.application, 0x31);
            if (c.expected > 0) {
                EXPECT_EQ(buffer, Bytes(28, 0)) << "zeros beyond the received datagram";
            }
        }
    }
}

// The request channel's socket is kept: every exchange leaves from the same port, and an
// answer that came after its exchange gave up is never taken for the next exchange's.
TEST(DatagramPort, KeepsItsSocketAndDropsAnswersThatCameTooLate) {
    orvia::lpdadmin::DatagramPort port;
    FakeDevice device;
    const Bytes request = {1, 2, 3};
    BYTE answer[64];
    // In: the buffer's room; out: the bytes received. Hence it is set again before the next call.
    DWORD length = sizeof answer;
    ASSERT_EQ(port.commandDatagramWithAnswer("127.0.0.1", device.port(), 1, request.data(),
                                             request.size(), answer, &length),
              -3);
    ASSERT_TRUE(device.receive(2s));
    const std::uint16_t sender = device.senderPort();
    // This answer waits in the kept socket when the next exchange starts, which would read 0xAA if
    // it did not discard it.
    device.reply({0xAA}); // too late for the first exchange

    struct Step {
        const char* what;
        std::function<int()> exchange;
    };
    auto played = [&](BYTE reply) {
        // The reply byte is captured by value because the task outlives this call. Port 0 reports
        // that no request came.
        return std::async(std::launch::async, [&device, reply] {
            auto got = device.receive(5s);
            if (got) {
                device.reply({reply});
            }
            return got ? device.senderPort() : std::uint16_t(0);
        });
    };
    const std::vector<Step> steps = {
        {"a command with its answer",
         [&] {
             length = sizeof answer;
             int rc = port.commandDatagramWithAnswer("127.0.0.1", device.port(), 5, request.data(),
                                                     request.size(), answer, &length);
             // A failure cannot pass for a reply: -3 becomes 3 and a wrong length gives 0, while
             // the replies are 0xB1 and 0xB2.
             return rc == 0 && length == 1 ? answer[0] : -rc;
         }},
        {"an SNMP exchange",
         [&] {
             SNMP_ANSWER snmp{};
             return port.snmpExchange("127.0.0.1", device.port(), 5, request.data(), request.size(),
                                      snmp) &&
                            snmp.length == 1
                        ? snmp.data[0]
                        : -1;
         }},
    };
    // Raised before each step, so an answer left from an earlier exchange differs from the
    // expected one.
    BYTE reply = 0xB0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto playing = played(++reply);
        EXPECT_EQ(step.exchange(), int(reply));
        EXPECT_EQ(playing.get(), sender) << "the same socket";
    }
    // A command that waits for no answer must leave from the same port too.
    EXPECT_EQ(port.commandDatagram("127.0.0.1", device.port(), request.data(), request.size()), 0);
    ASSERT_TRUE(device.receive(2s));
    EXPECT_EQ(device.senderPort(), sender);
}

} // namespace
