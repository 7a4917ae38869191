// The relay's reading of traps and control messages, and the datagram it forwards.
#include "monitor/alertsvc/relay_wire.h"
#include "trap_bytes.h"

#include <gtest/gtest.h>

using namespace orvia::monitor::relay;
using namespace relaytest;

namespace {

// Only the first count entries of the fixed array carry meaning; cutting there lets the tests
// compare with plain vectors.
std::vector<std::uint32_t> numbers(const Enterprise& e) {
    return {e.numbers.begin(), e.numbers.begin() + std::ptrdiff_t(e.count)};
}

std::vector<std::uint32_t> numbers(const Filter& f) {
    return {f.numbers.begin(), f.numbers.begin() + std::ptrdiff_t(f.count)};
}

Bytes withCommunity(std::size_t length) {
    TrapParts p;
    p.community.assign(length, 'c');
    return trap(p);
}

// A trap whose enterprise content is cut inside its last sub-identifier: 9999 is 0xCE 0x0F.
Bytes cutOid() {
    // 9999 is 78 * 128 + 15. Its first byte, 0xCE, has the continuation bit set, but the content
    // ends there. The lengths around it are computed after the cut and agree with the bytes
    // present, so the OID itself is what has to be refused.
    Bytes oid = oidContent({1, 3, 6, 1, 4, 1});
    oid.push_back(0xCE);
    Bytes pdu = tlv(0x06, oid);
    return tlv(0x30, [&] {
        Bytes b = tlv(0x02, {0});
        Bytes c = tlv(0x04, {'p'});
        Bytes d = tlv(0xA4, pdu);
        b.insert(b.end(), c.begin(), c.end());
        b.insert(b.end(), d.begin(), d.end());
        return b;
    }());
}

// The message's outer length in a form the relay refuses or accepts.
Bytes outerLength(int lengthBytes) {
    // The default trap has 42 content bytes. Four length bytes give 84 00 00 00 2A and five give
    // 85 00 00 00 00 2A: the same value, yet only the first is expected to pass.
    Bytes t = trap({});
    Bytes content(t.begin() + 2, t.end()); // the short-form header is two bytes here
    return tlvLong(0x30, content, lengthBytes);
}

} // namespace

TEST(RelayWire, TrapEnterpriseIsReadOnlyFromWellFormedV1Traps) {
    // Only the tag differs here and in the next case; the body keeps the v1 layout, so the refusal
    // must come from the tag.
    TrapParts v2;
    v2.pduTag = 0xA7;
    TrapParts response;
    response.pduTag = 0xA2;
    TrapParts wide; // X.690: a first sub-identifier above 127 spans bytes (2.999)
    // 2 * 40 + 999 = 1079 is encoded as 0x88 0x37. The reader has to join both bytes before it
    // splits the value into 2 and 999 again.
    wide.enterprise = {2, 999, 3};
    TrapParts deep;
    deep.enterprise.assign(70, 7);
    // The first two arcs share one number. A leading 7, 7 would encode as 287 and read back as 2,
    // 207, so the start is set to 1, 3.
    deep.enterprise[0] = 1;
    deep.enterprise[1] = 3;
    std::vector<std::uint32_t> first64(deep.enterprise.begin(), deep.enterprise.begin() + 64);
    Bytes garbageAfter = trap({});
    // The outer length still says 42 while 39 content bytes remain.
    garbageAfter.resize(garbageAfter.size() - 3); // cut inside the variables

    struct Case {
        const char* name;
        Bytes datagram;
        bool accepted;
        std::vector<std::uint32_t> enterprise;
    } cases[] = {
        {"v1 trap", trap({}), true, {1, 3, 6, 1, 4, 1, 3471, 405}},
        {"v2 trap", trap(v2), false, {}},
        {"get-response", trap(response), false, {}},
        {"community 128", withCommunity(128), true, {1, 3, 6, 1, 4, 1, 3471, 405}},
        {"community 129", withCommunity(129), false, {}},
        {"first arc spans bytes", trap(wide), true, {2, 999, 3}},
        {"70 arcs keep 64", trap(deep), true, first64},
        {"cut OID", cutOid(), false, {}},
        {"length form 0x80", outerLength(0), false, {}},
        {"length form 0x84", outerLength(4), true, {1, 3, 6, 1, 4, 1, 3471, 405}},
        {"length form 0x85", outerLength(5), false, {}},
        {"cut message", garbageAfter, false, {}},
        {"empty", {}, false, {}},
        {"one byte", {0x30}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = parseTrapEnterprise(c.datagram.data(), c.datagram.size());
        ASSERT_EQ(e.has_value(), c.accepted);
        if (e) {
            EXPECT_EQ(numbers(*e), c.enterprise);
        }
    }
}

TEST(RelayWire, FilterTextAndPrefixMatch) {
    std::string seventy;
    for (int i = 1; i <= 70; ++i) {
        seventy += std::to_string(i) + ".";
    }
    std::vector<std::uint32_t> first64;
    for (std::uint32_t i = 1; i <= 64; ++i) {
        first64.push_back(i);
    }
    // A leading dot yields no numbers at all, while a space, a comma, a doubled comma and an x
    // each act as one separator. 4294967297 is 2^32 + 1 and wraps to 1. Beyond 64 numbers the rest
    // is dropped and the filter is kept.
    struct Case {
        std::string text;
        std::vector<std::uint32_t> numbers;
    } texts[] = {
        {"1.3.6.1.4.1.9999", {1, 3, 6, 1, 4, 1, 9999}},
        {".1.3.6.1", {}},
        {"", {}},
        {"1 3,,6x1", {1, 3, 6, 1}},
        {"4294967297", {1}}, // 32-bit arithmetic
        {seventy, first64},
    };
    for (const Case& c : texts) {
        SCOPED_TRACE(c.text);
        auto f =
            parseFilterText(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
        EXPECT_EQ(numbers(f), c.numbers);
    }

    std::string text = "1.3.6.1.4.1.9999";
    Filter filter =
        parseFilterText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // An enterprise matches when it begins with all seven numbers of the filter, itself included.
    // Six numbers are too few, and 999 differs from 9999 in the seventh place.
    struct Match {
        std::vector<std::uint32_t> enterprise;
        bool matches;
    } matches[] = {
        {{1, 3, 6, 1, 4, 1, 9999, 1, 2}, true},
        {{1, 3, 6, 1, 4, 1, 9999}, true},
        {{1, 3, 6, 1, 4, 1, 999}, false},
        {{1, 3, 6, 1, 4, 1}, false},
    };
    for (const Match& m : matches) {
        Enterprise e;
        e.count = m.enterprise.size();
        std::copy(m.enterprise.begin(), m.enterprise.end(), e.numbers.begin());
        EXPECT_EQ(filterMatches(filter, e), m.matches);
        EXPECT_TRUE(filterMatches(Filter{}, e)); // the empty filter takes every trap
    }
}

TEST(RelayWire, ForwardedDatagramCarriesLengthAndSender) {
    Bytes trap100(100, 0x5A);
    const std::uint32_t sender = 0x1401A8C0; // 192.168.1.20 in network order
    Bytes out = buildForward(sender, trap100.data(), trap100.size());
    ASSERT_EQ(out.size(), 108u);
    // The first two bytes are big-endian and count what follows them: 0x6A = 106 = 2 zeros + 4
    // address bytes + 100 trap bytes. The address bytes appear in the order they have in memory.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8),
              (Bytes{0x00, 0x6A, 0x00, 0x00, 0xC0, 0xA8, 0x01, 0x14}));
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), trap100);
}

TEST(RelayWire, ControlMessagesAreReassembledFromAnyPieces) {
    Bytes stream = buildControl(kCmdRegister, {'1', '.', '3'});
    // Neither this nor noCommand may produce a message, but the reader must skip exactly their two
    // and three bytes, or the close behind them would be read from the wrong offset.
    Bytes empty{0x00, 0x00};        // L = 0: nothing
    Bytes noCommand{0x00, 0x01, 7}; // L = 1: no command
    stream.insert(stream.end(), empty.begin(), empty.end());
    stream.insert(stream.end(), noCommand.begin(), noCommand.end());
    Bytes close = buildControl(kCmdClose, {});
    stream.insert(stream.end(), close.begin(), close.end());

    // Small pieces split the length field and the data at different places; the last size delivers
    // the whole stream in one feed. Each size gets a fresh reader, so no leftover bytes carry
    // over.
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), stream.size()}) {
        SCOPED_TRACE(piece);
        ControlReader reader;
        std::vector<ControlReader::Message> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
            // One feed can complete several messages, as the whole stream does, so next() is
            // called until it returns nothing.
            while (auto m = reader.next()) {
                got.push_back(*m);
            }
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].command, kCmdRegister);
        EXPECT_EQ(got[0].data, (Bytes{'1', '.', '3'}));
        EXPECT_EQ(got[1].command, kCmdClose);
        EXPECT_TRUE(got[1].data.empty());
    }
}
