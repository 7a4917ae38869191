/*
 * Pins the packet format byte by byte: header layout, substitution, framing checks, sequence wrap
 * and the code mappings. Answers are assembled by hand instead of with buildCommand, so a mistake
 * shared by the building and the reading side would not cancel out. Substitution is checked
 * against kSubstitution itself, whose own properties have a separate test.
 */
#include "devicelink/packet/mfpp_packet.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvia::mfpp;

namespace {
std::vector<BYTE> bytes(const std::string& s) {
    return std::vector<BYTE>(s.begin(), s.end());
}
} // namespace

TEST(Packet, CommandHeaderLayout) {
    BYTE params[] = {0xAA, 0xBB};
    DEVCMD_RECORD cmd{};
    cmd.application = MFPP_APP_FAX_RECEIVE;
    cmd.code = MFPP_CMD_FAX_DATA_QUERY;
    cmd.length = 2;
    cmd.data = params;
    BYTE out[kMaxPacket];
    // 20 header bytes plus the 2 parameter bytes.
    ASSERT_EQ(buildCommand(cmd, 0x1234, ByteOrder::HighFirst, out, sizeof out), 22u);
    // After the 12 fixed characters come the sequence (0x12, 0x34), application 0x35, code 0x12,
    // length 2, the substitution flag 0 and two zero bytes; the payload starts at offset 20.
    const BYTE expected[] = {'M', 'F',  'P',  'P',  '0',  '2', '0', '0', 'M', 'L',  '0',
                             '1', 0x12, 0x34, 0x35, 0x12, 2,   0,   0,   0,   0xAA, 0xBB};
    EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);

    ASSERT_EQ(buildCommand(cmd, 0x1234, ByteOrder::LowFirst, out, sizeof out), 22u);
    EXPECT_EQ(out[12], 0x34);
    EXPECT_EQ(out[13], 0x12);
}

TEST(Packet, SettingsCommandsAreSubstitutedEvenWhenEmpty) {
    DEVCMD_RECORD cmd{};
    cmd.application = MFPP_APP_SETTINGS;
    cmd.code = MFPP_CMD_SERVICE_STATUS;
    BYTE out[kMaxPacket];
    // The zeroed record has length 0 and null data, which is a valid command consisting of the
    // header alone.
    ASSERT_EQ(buildCommand(cmd, 1, ByteOrder::HighFirst, out, sizeof out), kHeaderSize);
    EXPECT_EQ(out[17], 1);

    auto item = itemParameter(0x0102);
    EXPECT_EQ(item, (std::array<BYTE, 8>{0x64, 0, 0, 0, 0x14, 0x00, 0x02, 0x01}));
    cmd.code = MFPP_CMD_ITEM_QUERY_USB;
    cmd.length = 8;
    cmd.data = item.data();
    ASSERT_EQ(buildCommand(cmd, 1, ByteOrder::HighFirst, out, sizeof out), kHeaderSize + 8);
    // Only the payload is substituted; the header stays readable for the receiver, which needs the
    // flag in it.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(out[kHeaderSize + i], kSubstitution[item[i]]);
    }
}

TEST(Packet, RefusesPayloadsThatDoNotFit) {
    std::vector<BYTE> big(256);
    DEVCMD_RECORD cmd{};
    cmd.length = 256;
    cmd.data = big.data();
    // One byte more than the largest packet: 20 + 256 = 276 would fit, so the refusal can only
    // come from the 255-byte payload limit.
    BYTE out[kMaxPacket + 1];
    EXPECT_EQ(buildCommand(cmd, 1, ByteOrder::HighFirst, out, sizeof out), 0u);
    cmd.length = 10;
    // Here the payload is acceptable and the buffer is the obstacle: 20 + 10 = 30 > 25.
    EXPECT_EQ(buildCommand(cmd, 1, ByteOrder::HighFirst, out, 25), 0u);
}

TEST(Packet, SubstitutionIsItsOwnInverseWithoutFixedPoints) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(kSubstitution[kSubstitution[b]], b);
        // Without fixed points, a substituted byte differs from its plain value, so the copy test
        // below can tell the two apart at every position.
        EXPECT_NE(kSubstitution[b], b);
    }
}

TEST(Packet, SequenceSkipsZeroWhenItWraps) {
    SequenceCounter counter;
    EXPECT_EQ(counter.current(), 1);
    // 0xFFFE steps from the starting value 1 land on 0xFFFF, the last value before the wrap.
    for (int i = 0; i < 0xFFFE; ++i) {
        counter.advance();
    }
    EXPECT_EQ(counter.current(), 0xFFFF);
    counter.advance();
    EXPECT_EQ(counter.current(), 1);
}

TEST(Packet, AnswersAreCopiedAndSubstitutedBackOnlyWhenFlagged) {
    struct Case {
        BYTE application, flag;
        bool substitutedBack;
    } cases[] = {{MFPP_APP_SETTINGS, 1, true},
                 {MFPP_APP_SETTINGS, 0, false},
                 {MFPP_APP_FAX_RECEIVE, 1, false}};
    // Both conditions must hold for substituting back: the settings application and the flag. The
    // second and third case each lack one of them.
    for (const auto& c : cases) {
        std::vector<BYTE> packet = bytes("MFPP0200ML01");
        // Sequence 7 high byte first, application, status 0x80, payload length 4, flag, two zero
        // bytes.
        packet.insert(packet.end(), {0x00, 0x07, c.application, 0x80, 4, c.flag, 0, 0});
        const BYTE payload[] = {1, 2, 3, 4};
        packet.insert(packet.end(), payload, payload + 4);
        Answer parsed;
        ASSERT_TRUE(parseAnswer(packet.data(), packet.size(), ByteOrder::HighFirst, &parsed));
        EXPECT_EQ(parsed.sequence, 7);
        // One byte shorter than the payload, to force a truncated copy.
        BYTE buf[3] = {};
        DEVCMD_RECORD answer{};
        answer.length = 3;
        answer.data = buf;
        EXPECT_EQ(copyAnswer(parsed, &answer), 3u); // at most what the caller wants
        EXPECT_EQ(answer.code, 0x80);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(buf[i], c.substitutedBack ? kSubstitution[payload[i]] : payload[i]);
        }
    }
}

TEST(Packet, MalformedAnswersAreRejected) {
    std::vector<BYTE> good = bytes("MFPP0200ML01");
    good.insert(good.end(), {0, 1, 0x34, 0x80, 2, 0, 0, 0, 9, 9});
    // A valid 22-byte packet: 12 characters, 8 more header bytes and a payload of 2.
    Answer parsed;
    ASSERT_TRUE(parseAnswer(good.data(), good.size(), ByteOrder::HighFirst, &parsed));
    struct Case {
        const char* what;
        size_t offset;
        BYTE value;
        size_t size;
    } cases[] = {
        {"short header", 0, 'M', 19},     {"magic", 0, 'X', 22}, {"version", 5, '3', 22},
        {"sub-version", 7, '1', 22},      {"tag", 11, '2', 22},  {"payload past end", 16, 3, 22},
        {"payload cut short", 16, 2, 21},
    };
    // Each case sets one byte, then cuts the packet to its size. "short header" and "payload cut
    // short" write the value already there, so only the missing byte can cause the rejection.
    for (const auto& c : cases) {
        std::vector<BYTE> bad = good;
        bad[c.offset] = c.value;
        bad.resize(c.size);
        EXPECT_FALSE(parseAnswer(bad.data(), bad.size(), ByteOrder::HighFirst, &parsed)) << c.what;
    }
}

TEST(Packet, StatusCodesBecomeResults) {
    // 0x94 lies just past the accepted range 0x90 to 0x93 and must give the default 10.
    struct Case {
        BYTE status;
        LONG result;
    } cases[] = {{0x80, 0}, {0x90, 0},  {0x93, 0},  {0x81, 2}, {0x82, 7},
                 {0x83, 8}, {0x94, 10}, {0x00, 10}, {0xFF, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(statusResult(c.status), c.result) << int(c.status);
    }
}

TEST(Packet, OperatingSystemCodes) {
    struct Case {
        DWORD major, minor;
        bool nineX;
        const char* sp;
        BYTE code;
    } cases[] = {
        {4, 0, true, "", 1},   {4, 10, true, "", 3}, {4, 10, true, " A ", 4}, {4, 90, true, "", 5},
        {4, 0, false, "", 2},  {5, 0, false, "", 6}, {5, 1, false, "", 7},    {5, 2, false, "", 8},
        {6, 0, false, "", 10}, {6, 1, false, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operatingSystemCode(c.major, c.minor, c.nineX, c.sp), c.code)
            << c.major << "." << c.minor;
    }
    EXPECT_EQ(environmentParameter(6), (std::array<BYTE, 8>{6, 0, 0x28, 0, 0, 0, 0, 0}));
    EXPECT_EQ(environmentParameter(7), (std::array<BYTE, 8>{7, 0, 0, 0, 0, 0, 0, 0}));
}
