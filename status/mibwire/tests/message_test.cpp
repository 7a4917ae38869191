// The BER message encoder and decoder: the byte forms of each value type, the worked
// GetRequest, and refusal of malformed or foreign messages.
#include "status/mibwire/ber.h"
#include "status/mibwire/mibwire.h"
#include "status/mibwire/oid.h"

#include "test_messages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace orvia::mibwire::testing;

namespace {

// Returns the tag, length and content bytes of one encoded value, by building a Set message with a
// single binding and cutting off everything up to the end of its name. An empty result means that
// snmp_build refused the value.
Bytes encodeValue(BYTE type, const void* value, DWORD length) {
    DWORD name[] = {1, 3};
    SNMP_VARBIND vb{};
    vb.name = name;
    vb.nameLength = 2;
    vb.type = type;
    vb.value = const_cast<void*>(value);
    vb.valueLength = length;
    SNMP_PDU pdu{};
    pdu.type = SNMP_PDU_SET;
    pdu.varbinds = &vb;
    Bytes message(1536);
    // size goes in as the buffer's capacity and comes back as the length of the message, which is
    // why the buffer is shrunk to it afterwards.
    int size = static_cast<int>(message.size());
    if (snmp_build(&pdu, message.data(), &size) != 0) {
        return {};
    }
    // The value is the last item of the message; the name 1.3 is 06 01 2B.
    message.resize(static_cast<std::size_t>(size));
    const Bytes nameBytes = {0x06, 0x01, 0x2B};
    auto at = std::search(message.begin(), message.end(), nameBytes.begin(), nameBytes.end());
    // The three bytes skipped are the name's tag, length and content. Nothing in the header fields
    // before it matches them, as the community is empty and the numbers are zero.
    return Bytes(at + 3, message.end());
}

} // namespace

TEST(MessageEncoding, ValuesTakeTheirShortestForms) {
    // Numbers are given as 32-bit patterns, so 0xFFFFFF7F as an INTEGER is -129 and needs FF 7F.
    // The top bit of the first content byte is the sign: 128 is 00 80, because 80 alone would read
    // as -128. Unsigned types follow the same rule, so a counter of 0xFFFFFFFF takes five bytes.
    struct Case {
        BYTE type;
        std::uint32_t number;
        Bytes expected;
    } cases[] = {
        {SNMP_TYPE_INTEGER, 0, {0x02, 0x01, 0x00}},
        {SNMP_TYPE_INTEGER, 0xFFFFFFFF, {0x02, 0x01, 0xFF}},
        {SNMP_TYPE_INTEGER, 127, {0x02, 0x01, 0x7F}},
        {SNMP_TYPE_INTEGER, 128, {0x02, 0x02, 0x00, 0x80}},
        {SNMP_TYPE_INTEGER, 0xFFFFFF80, {0x02, 0x01, 0x80}},
        {SNMP_TYPE_INTEGER, 0xFFFFFF7F, {0x02, 0x02, 0xFF, 0x7F}},
        {SNMP_TYPE_INTEGER, 0x80000000, {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {SNMP_TYPE_INTEGER, 0x7FFFFFFF, {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {SNMP_TYPE_COUNTER, 0xFFFFFFFF, {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {SNMP_TYPE_GAUGE, 0, {0x42, 0x01, 0x00}},
        {SNMP_TYPE_GAUGE, 0x80, {0x42, 0x02, 0x00, 0x80}},
        {SNMP_TYPE_TIMETICKS, 0x7FFF, {0x43, 0x02, 0x7F, 0xFF}},
        {SNMP_TYPE_TIMETICKS, 0x123456, {0x43, 0x03, 0x12, 0x34, 0x56}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeValue(c.type, &c.number, 4), c.expected)
            << "type " << int(c.type) << " value " << c.number;
    }
}

TEST(MessageEncoding, IdentifierArcsUseSevenBitGroups) {
    // The arcs 1 and 3 share one byte, 40 * 1 + 3 = 43 = 0x2B. Later arcs are split into groups of
    // seven bits with the top bit set on all but the last: 128 is 1 * 128 + 0, so 81 00. A lone
    // arc 1 and an empty identifier both encode as a single zero byte.
    struct Case {
        std::vector<DWORD> arcs;
        Bytes expected;
    } cases[] = {
        {{1, 3, 127}, {0x06, 0x02, 0x2B, 0x7F}},
        {{1, 3, 128}, {0x06, 0x03, 0x2B, 0x81, 0x00}},
        {{1, 3, 16384}, {0x06, 0x04, 0x2B, 0x81, 0x80, 0x00}},
        {{1, 3, 0xFFFFFFFF}, {0x06, 0x06, 0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {{1}, {0x06, 0x01, 0x00}},
        {{}, {0x06, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        // valueLength counts bytes, not arcs, so three arcs are passed as 12.
        EXPECT_EQ(encodeValue(SNMP_TYPE_OID, c.arcs.data(), DWORD(c.arcs.size() * 4)), c.expected);
    }
}

TEST(MessageEncoding, WorkedGetRequest) {
    DWORD name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    SNMP_VARBIND vb{};
    vb.name = name;
    vb.nameLength = 9;
    vb.type = SNMP_TYPE_NULL;
    char community[] = "zadado";
    SNMP_PDU pdu{};
    pdu.type = SNMP_PDU_GET;
    pdu.community = community;
    pdu.communityLength = 6;
    pdu.requestId = 41;
    pdu.varbinds = &vb;
    unsigned char buffer[64];
    int size = sizeof buffer;
    ASSERT_EQ(snmp_build(&pdu, buffer, &size), 0);
    // The message and the binding use the three-byte length form, the PDU and the binding list the
    // one-byte form. The lengths nest: the binding holds 10 + 2 = 12 bytes (0x0C), the list 16
    // (0x10), the PDU 9 + 2 + 16 = 27 (0x1B) and the message 3 + 8 + 29 = 40 (0x28). With its own
    // four header bytes it is 44 long. Request id 41 is 0x29.
    const Bytes expected = {0x30, 0x82, 0x00, 0x28, 0x02, 0x01, 0x00, 0x04, 0x06, 'z',  'a',
                            'd',  'a',  'd',  'o',  0xA0, 0x1B, 0x02, 0x01, 0x29, 0x02, 0x01,
                            0x00, 0x02, 0x01, 0x00, 0x30, 0x10, 0x30, 0x82, 0x00, 0x0C, 0x06,
                            0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00};
    EXPECT_EQ(Bytes(buffer, buffer + size), expected);

    // Every capacity below the message length fails; the exact length succeeds.
    for (int capacity = 1; capacity < 44; ++capacity) {
        // A fresh copy for each round, because snmp_build takes the capacity and returns the
        // length through the same variable.
        int length = capacity;
        EXPECT_EQ(snmp_build(&pdu, buffer, &length), -1) << capacity;
    }
    int exact = 44;
    EXPECT_EQ(snmp_build(&pdu, buffer, &exact), 0);
}

TEST(MessageEncoding, RefusesWhatItCannotExpress) {
    std::uint32_t number = 5;
    std::uint16_t shortNumber = 5;
    // Number types must be handed over as exactly four bytes, even when the value would fit in
    // fewer. An empty result from encodeValue stands for a refusal.
    EXPECT_TRUE(encodeValue(SNMP_TYPE_INTEGER, &shortNumber, 2).empty());
    EXPECT_TRUE(encodeValue(SNMP_TYPE_COUNTER, &number, 3).empty());
    EXPECT_TRUE(encodeValue(SNMP_TYPE_IPADDRESS, &number, 3).empty());
    EXPECT_TRUE(encodeValue(0x44, &number, 4).empty()) << "type outside the value table";
    // A null pointer is refused here because the length says that there are four bytes to read.
    EXPECT_TRUE(encodeValue(SNMP_TYPE_OCTETS, nullptr, 4).empty());

    SNMP_PDU pdu{};
    pdu.type = SNMP_PDU_GET;
    pdu.version = 1;
    unsigned char buffer[64];
    int size = sizeof buffer;
    EXPECT_EQ(snmp_build(&pdu, buffer, &size), -1) << "only version 0 is built";
    // The version goes back to 0, so it cannot be the reason for the refusals that follow.
    pdu.version = 0;
    std::string longCommunity(128, 'c');
    pdu.community = longCommunity.data();
    pdu.communityLength = 128;
    size = sizeof buffer;
    EXPECT_EQ(snmp_build(&pdu, buffer, &size), -1) << "community of 128 bytes";
    size = 0;
    // Without a community, and with version 0, the missing capacity is what remains to be refused.
    pdu.community = nullptr;
    EXPECT_EQ(snmp_build(&pdu, buffer, &size), -1) << "capacity 0";
}

TEST(MessageEncoding, LongBindingsAndValuesRoundTrip) {
    std::string text(1400, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The repeating alphabet makes a shifted or shortened copy differ from the original, which
        // a run of equal letters could hide.
        text[i] = char('a' + i % 26);
    }
    Bytes message =
        buildMessage(SNMP_PDU_SET, 7,
                     {{"1.3.6.1.2.1.1.4.0", SNMP_TYPE_OCTETS, Bytes(text.begin(), text.end())}});
    ASSERT_FALSE(message.empty());
    SNMP_PDU* pdu = snmp_parse(message.data(), int(message.size()), 0);
    ASSERT_NE(pdu, nullptr);
    ASSERT_NE(pdu->varbinds, nullptr);
    EXPECT_EQ(pdu->varbinds->valueLength, 1400u);
    // Reading the value as a C string relies on the NUL that the decoder puts after the 1400
    // bytes; the text itself holds none.
    EXPECT_EQ(std::string(static_cast<char*>(pdu->varbinds->value)), text);
    free_snmp_pdu(pdu);
}

TEST(MessageDecoding, RoundTripsEveryValueType) {
    // The numbers sit at the edges of the signed and unsigned ranges: 0xFFFFFFFE is -2 as an
    // INTEGER, while the counter and the gauge have their top bit set and must not come back as
    // negative or cut.
    const std::uint32_t integer = 0xFFFFFFFE, counter = 0xFFFFFFFF, gauge = 0x80000000,
                        ticks = 123456;
    const DWORD oid[] = {1, 3, 6, 1, 4, 1, 99999, 0};
    const Bytes ip = {192, 168, 1, 20};
    Bytes message =
        buildMessage(SNMP_PDU_RESPONSE, 0x12345678,
                     {{"1.3.6.1.2.1.1.1.0", SNMP_TYPE_OCTETS, Bytes{'a', 0, 'b'}},
                      {"1.3.6.1.2.1.1.2.0", SNMP_TYPE_OID, bytesOf(oid, sizeof oid)},
                      {"1.3.6.1.2.1.1.3.0", SNMP_TYPE_TIMETICKS, bytesOf(&ticks, 4)},
                      {"1.3.6.1.2.1.2.2.1.10.1", SNMP_TYPE_COUNTER, bytesOf(&counter, 4)},
                      {"1.3.6.1.2.1.2.2.1.5.1", SNMP_TYPE_GAUGE, bytesOf(&gauge, 4)},
                      {"1.3.6.1.2.1.4.20.1.1.1", SNMP_TYPE_IPADDRESS, ip},
                      {"1.3.6.1.2.1.1.7.0", SNMP_TYPE_INTEGER, bytesOf(&integer, 4)},
                      {"1.3.6.1.2.1.1.8.0", SNMP_TYPE_NULL, {}}});
    SNMP_PDU* pdu = snmp_parse(message.data(), int(message.size()), 0x0100007F);
    ASSERT_NE(pdu, nullptr);
    // The peer is not part of the message: it is the third argument of snmp_parse, handed through
    // to the PDU.
    EXPECT_EQ(pdu->peer, 0x0100007Fu);
    EXPECT_EQ(pdu->type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(pdu->requestId, 0x12345678);
    EXPECT_STREQ(pdu->community, "public");
    EXPECT_EQ(pdu->communityLength, 6u);
    auto bindings = bindingsOf(pdu);
    ASSERT_EQ(bindings.size(), 8u);
    EXPECT_EQ(bindings[0].oid, "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(bindings[0].value, (Bytes{'a', 0, 'b'}));
    // Index 3 is one past the three bytes of the value, so the closing NUL is there but not
    // counted in the length.
    EXPECT_EQ(static_cast<char*>(pdu->varbinds->value)[3], 0) << "strings end in a NUL";
    EXPECT_EQ(bindings[1].value, bytesOf(oid, sizeof oid));
    EXPECT_EQ(bindings[2].value, bytesOf(&ticks, 4));
    EXPECT_EQ(bindings[3].value, bytesOf(&counter, 4));
    EXPECT_EQ(bindings[4].value, bytesOf(&gauge, 4));
    EXPECT_EQ(bindings[5].value, ip);
    EXPECT_EQ(bindings[6].value, bytesOf(&integer, 4));
    EXPECT_EQ(bindings[7].type, SNMP_TYPE_NULL);
    EXPECT_TRUE(bindings[7].value.empty());
    free_snmp_pdu(pdu);
}

TEST(MessageDecoding, TrapFields) {
    const DWORD enterprise[] = {1, 3, 6, 1, 4, 1, 2435, 2, 3, 9};
    SNMP_PDU trap{};
    trap.type = SNMP_PDU_TRAP;
    trap.enterprise = const_cast<DWORD*>(enterprise);
    trap.enterpriseLength = 10;
    trap.agentAddress = 0x0A01A8C0; // 192.168.1.10
    trap.genericTrap = 6;
    trap.specificTrap = 1234;
    // Above 0x7FFFFFFF, so a time stamp treated as signed on the way would show.
    trap.timeStamp = 0xFFFFFFF0;
    unsigned char buffer[256];
    int size = sizeof buffer;
    ASSERT_EQ(snmp_build(&trap, buffer, &size), 0);
    SNMP_PDU* pdu = snmp_parse(buffer, size, 0);
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->type, SNMP_PDU_TRAP);
    ASSERT_EQ(pdu->enterpriseLength, 10u);
    EXPECT_EQ(std::memcmp(pdu->enterprise, enterprise, sizeof enterprise), 0);
    EXPECT_EQ(pdu->agentAddress, 0x0A01A8C0u);
    EXPECT_EQ(pdu->genericTrap, 6);
    EXPECT_EQ(pdu->specificTrap, 1234);
    EXPECT_EQ(pdu->timeStamp, 0xFFFFFFF0u);
    // A message without bindings gives a null list, so code that walks varbinds must expect null.
    EXPECT_EQ(pdu->varbinds, nullptr);
    free_snmp_pdu(pdu);
}

TEST(MessageDecoding, LengthForms) {
    // The worked GetRequest with its message length in other forms.
    const Bytes body = {0x02, 0x01, 0x00, 0x04, 0x01, 'p',  0xA0, 0x0B, 0x02, 0x01,
                        0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x00};
    struct Case {
        Bytes lengthField;
        bool accepted;
    } cases[] = {
        {{0x13}, true},
        {{0x81, 0x13}, true},
        {{0x82, 0x00, 0x13}, true},
        {{0x84, 0x00, 0x00, 0x00, 0x13}, true},
        {{0x85, 0x00, 0x00, 0x00, 0x00, 0x13}, false},
        {{0x80}, false},
        {{0x14}, false}, // longer than the datagram
    };
    for (const auto& c : cases) {
        Bytes message = {0x30};
        message.insert(message.end(), c.lengthField.begin(), c.lengthField.end());
        message.insert(message.end(), body.begin(), body.end());
        SNMP_PDU* pdu = snmp_parse(message.data(), int(message.size()), 0);
        EXPECT_EQ(pdu != nullptr, c.accepted) << int(c.lengthField[0]);
        // Also reached with a null pointer for each refused form, so free_snmp_pdu has to accept
        // null.
        free_snmp_pdu(pdu);
    }
}

TEST(MessageDecoding, RefusesMalformedAndForeignMessages) {
    const Bytes good = buildMessage(SNMP_PDU_RESPONSE, 1, {{"1.3.6.1", SNMP_TYPE_NULL, {}}});
    // Changes one byte and leaves all lengths intact. The offsets count on the four-byte message
    // header: 4 is the version's tag, 6 its value and 7 the community's tag.
    auto patched = [&](std::size_t at, std::uint8_t byte) {
        Bytes copy = good;
        copy[at] = byte;
        return copy;
    };
    ASSERT_NE(good[4], 0); // 30 82 LL LL 02 01 00 04 06 ...
    struct Case {
        const char* what;
        Bytes message;
    } cases[] = {
        {"version 1 (SNMPv2c)", patched(6, 0x01)},
        {"version 3", patched(6, 0x03)},
        {"not a sequence", patched(0, 0x31)},
        {"high tag number", patched(0, 0x3F)},
        {"version not an INTEGER", patched(4, 0x04)},
        {"community not a string", patched(7, 0x02)},
        {"cut short", Bytes(good.begin(), good.end() - 1)},
        {"empty", {}},
        {"integer of five bytes",
         {0x30, 0x0B, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0xA0, 0x00}},
        {"community of 129 bytes",
         [] {
             // The lengths are consistent, so the community's size is the fault: 3 bytes of
             // version, 3 of community header, 129 of text and 2 of PDU make 137, which is 0x89.
             Bytes m = {0x30, 0x81, 0x89, 0x02, 0x01, 0x00, 0x04, 0x81, 0x81};
             m.resize(m.size() + 129, 'c');
             m.insert(m.end(), {0xA2, 0x00});
             return m;
         }()},
    };
    for (const auto& c : cases) {
        SNMP_PDU* pdu = snmp_parse(c.message.data(), int(c.message.size()), 0);
        EXPECT_EQ(pdu, nullptr) << c.what;
        free_snmp_pdu(pdu);
    }
    // Neither a null buffer with a positive size nor a real buffer with a negative size may be
    // read.
    EXPECT_EQ(snmp_parse(nullptr, 10, 0), nullptr);
    EXPECT_EQ(snmp_parse(good.data(), -1, 0), nullptr);
}

TEST(MessageDecoding, BindingLevelFaults) {
    // Messages built by hand around one binding: 30 LL 02 01 00 04 00 A2 LL <fields> 30 LL <b>
    auto wrap = [](const Bytes& binding) {
        Bytes list = {0x30, std::uint8_t(binding.size())};
        list.insert(list.end(), binding.begin(), binding.end());
        Bytes pdu = {
            0xA2, std::uint8_t(9 + list.size()), 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01,
            0x00};
        pdu.insert(pdu.end(), list.begin(), list.end());
        Bytes message = {0x30, std::uint8_t(5 + pdu.size()), 0x02, 0x01, 0x00, 0x04, 0x00};
        message.insert(message.end(), pdu.begin(), pdu.end());
        return message;
    };
    // Two of the refusals sit just past a limit. The arc 90 80 80 80 00 is 16 * 2^28 = 2^32, one
    // more than a DWORD holds. Five bytes are too many for an INTEGER, whereas a counter may have
    // five if the first is zero, and here it is 01.
    struct Case {
        const char* what;
        Bytes binding;
        bool accepted;
    } cases[] = {
        {"plain", {0x30, 0x05, 0x06, 0x01, 0x2B, 0x05, 0x00}, true},
        {"unknown type keeps its length", {0x30, 0x07, 0x06, 0x01, 0x2B, 0x44, 0x02, 1, 2}, true},
        {"binding not a sequence", {0x31, 0x05, 0x06, 0x01, 0x2B, 0x05, 0x00}, false},
        {"name not an identifier", {0x30, 0x05, 0x04, 0x01, 0x2B, 0x05, 0x00}, false},
        {"value missing", {0x30, 0x03, 0x06, 0x01, 0x2B}, false},
        {"identifier cut in an arc", {0x30, 0x06, 0x06, 0x02, 0x2B, 0x81, 0x05, 0x00}, false},
        {"arc above 32 bits",
         {0x30, 0x0A, 0x06, 0x06, 0x2B, 0x90, 0x80, 0x80, 0x80, 0x00, 0x05, 0x00},
         false},
        {"integer of 5 bytes",
         {0x30, 0x0A, 0x06, 0x01, 0x2B, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01},
         false},
        {"counter of 5 bytes without leading zero",
         {0x30, 0x0A, 0x06, 0x01, 0x2B, 0x41, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01},
         false},
        {"empty integer", {0x30, 0x05, 0x06, 0x01, 0x2B, 0x02, 0x00}, false},
        {"value longer than its binding", {0x30, 0x05, 0x06, 0x01, 0x2B, 0x04, 0x02}, false},
    };
    for (const auto& c : cases) {
        Bytes message = wrap(c.binding);
        SNMP_PDU* pdu = snmp_parse(message.data(), int(message.size()), 0);
        EXPECT_EQ(pdu != nullptr, c.accepted) << c.what;
        // The case is picked by the start of its label, so renaming the label would silently drop
        // these checks.
        if (pdu && std::string(c.what).starts_with("unknown")) {
            EXPECT_EQ(pdu->varbinds->type, 0x44u);
            // The content of an unknown type is not kept, only its type and length. Code reading a
            // value must therefore test the pointer and not rely on valueLength.
            EXPECT_EQ(pdu->varbinds->value, nullptr);
            EXPECT_EQ(pdu->varbinds->valueLength, 2u);
        }
        free_snmp_pdu(pdu);
    }
}

TEST(MessageDecoding, IdentifierSplitOfTheFirstArc) {
    // The first number holds two arcs as 40 * first + second. 0x27 is 39, so 0.39, and 0x28 is 40,
    // so 1.0. From 80 on the first arc is 2 and the rest is the second: 81 00 is 128, and 128 - 80
    // gives 2.48. Empty content decodes to the single arc 0.
    struct Case {
        Bytes content;
        std::string text;
    } cases[] = {
        {{0x2B, 0x06}, "1.3.6"}, {{0x00}, "0.0"},        {{0x27}, "0.39"}, {{0x28}, "1.0"},
        {{0x50}, "2.0"},         {{0x81, 0x00}, "2.48"}, {{}, "0"},
    };
    for (const auto& c : cases) {
        orvia::mibwire::ber::Oid oid;
        ASSERT_TRUE(orvia::mibwire::ber::decodeOid({c.content.data(), c.content.size()}, oid));
        char text[256];
        ASSERT_TRUE(orvia::mibwire::oidToText(oid.subIds, oid.count, text, sizeof text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(MessageDecoding, AtMost128SubIdentifiers) {
    auto identifier = [](std::size_t arcs) {
        Bytes content = {0x2B};
        // The byte 0x2B already yields two arcs, so arcs - 1 bytes are enough: 127 bytes make 128
        // arcs.
        content.resize(arcs - 1, 0x01);
        return content;
    };
    orvia::mibwire::ber::Oid oid;
    Bytes ok = identifier(128), tooLong = identifier(129);
    EXPECT_TRUE(orvia::mibwire::ber::decodeOid({ok.data(), ok.size()}, oid));
    EXPECT_EQ(oid.count, 128u);
    EXPECT_FALSE(orvia::mibwire::ber::decodeOid({tooLong.data(), tooLong.size()}, oid));
}

TEST(OidText, ConvertsBothWays) {
    // count is the number of arcs returned, or -1 for a refusal. An empty arc in the middle is let
    // through while a leading dot is not. 4294967295 is the largest arc that fits in 32 bits, and
    // one more is refused.
    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"1.3.6.1", 4},
        {".1.3.6.1", -1},
        {"", -1},
        {"x1.3", -1},
        {"1..3", 2},
        {"1.3.6.1.4294967295", 5},
        {"1.3.6.1.4294967296", -1},
    };
    for (const auto& c : cases) {
        DWORD arcs[128];
        EXPECT_EQ(orvia::mibwire::oidFromText(c.text, arcs, 128), c.count) << c.text;
    }
    std::string many = "1";
    // One arc is there before the loop and 128 are added, which makes one more than the array can
    // take.
    for (int i = 1; i < 129; ++i) {
        many += ".1";
    }
    DWORD arcs[128];
    EXPECT_EQ(orvia::mibwire::oidFromText(many.c_str(), arcs, 128), -1) << "129 arcs";

    DWORD big[128];
    std::fill(std::begin(big), std::end(big), 4000000000u);
    char text[256];
    // Each arc has ten digits, plus a dot between arcs. 23 arcs need 252 characters and a NUL,
    // which fits in 256; 24 arcs need 263 and do not.
    EXPECT_TRUE(orvia::mibwire::oidToText(big, 23, text, sizeof text)); // 23 * 11 - 1 = 252
    EXPECT_FALSE(orvia::mibwire::oidToText(big, 24, text, sizeof text));
}

TEST(OidText, SubtreeComparesWholeArcs) {
    const DWORD root[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
    const DWORD inside[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 4};
    // Arc 10 against arc 1: as text the root would be a prefix of this identifier, so comparing
    // characters would wrongly place it inside.
    const DWORD sibling[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1};
    const DWORD itself[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
    EXPECT_TRUE(orvia::mibwire::oidInSubtree(inside, 11, root, 10));
    EXPECT_FALSE(orvia::mibwire::oidInSubtree(sibling, 11, root, 10));
    // The root is not part of its own subtree; at least one more arc is needed.
    EXPECT_FALSE(orvia::mibwire::oidInSubtree(itself, 10, root, 10));
}
