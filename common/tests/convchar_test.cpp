// CConvChar: ANSI (UTF-8) text to and from a device's one-byte code through its table.
#include "common/ConvChar.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A device table: codes 0x20-0x7E are ASCII, 0x80 is e-acute, 0x81 the euro sign, 0x82 an
// unpaired surrogate, 0x90 a second 'A', 0x91 Greek alpha, 0x92 a character outside the BMP
// cannot be in the table at all.
std::array<unsigned short, 256> deviceTable() {
    std::array<unsigned short, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) {
        t[size_t(c)] = static_cast<unsigned short>(c);
    }
    t[0x80] = 0x00E9;
    t[0x81] = 0x20AC;
    t[0x82] = 0xD800;
    t[0x90] = 'A';
    t[0x91] = 0x03B1;
    return t;
}

class SpecialConvProbe : public CConvChar {
public:
    using CConvChar::SpecialConv;
};

TEST(ConvCharTest, AnsiToDeviceCodes) {
    auto table = deviceTable();
    CConvChar conv(table.data());
    struct Case {
        std::string text;
        int result;
        std::string codes;
    } cases[] = {
        {"AB", 1, "\x41\x42"},
        {"A", 1, "\x41"}, // the lower of two codes for 'A'
        {"caf\xC3\xA9", 1, "caf\x80"},
        {"\xE2\x82\xAC 5", 1, "\x81 5"},
        {"\xCE\xB1", 1, "\x91"},
        {"\xE6\x97\xA5!", 0, "?!"},     // not in the table
        {"\xF0\x9F\x98\x80x", 0, "?x"}, // outside the BMP: two UTF-16 units
        {"\xC3x", 0, "?x"},             // an ill-formed byte
        {"", 1, ""},
        {std::string("a\0b", 3), 1, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string in = c.text;
        std::string out(in.size() + 1, '\x55');
        EXPECT_EQ(conv.MBCStoWKTCS(reinterpret_cast<unsigned char*>(in.data()), unsigned(in.size()),
                                   reinterpret_cast<unsigned char*>(out.data())),
                  c.result);
        EXPECT_EQ(out.substr(0, c.codes.size() + 1), c.codes + '\0');
    }
}

TEST(ConvCharTest, DeviceCodesToAnsi) {
    auto table = deviceTable();
    CConvChar conv(table.data());
    struct Case {
        std::string codes;
        int result;
        std::string text;
    } cases[] = {
        {"\x41\x42", 1, "AB"},
        {"caf\x80", 1, "caf\xC3\xA9"},
        {"\x81\x91", 1, "\xE2\x82\xAC\xCE\xB1"},
        {std::string("a\0b", 3), 1, std::string("a\0b", 3)}, // a 0 does not end it
        {"\x05x", 0, "?x"},                                  // empty table entry
        {"\x82x", 0, "?x"},                                  // no UTF-8 form
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string in = c.codes;
        std::string out(3 * in.size() + 1, '\x55');
        EXPECT_EQ(conv.WKTCStoMBCS(reinterpret_cast<unsigned char*>(in.data()), unsigned(in.size()),
                                   reinterpret_cast<unsigned char*>(out.data())),
                  c.result);
        EXPECT_EQ(out.substr(0, c.text.size() + 1), c.text + '\0');
    }
}

TEST(ConvCharTest, DeviceCodesToAnsiStayInsideTheGivenSize) {
    auto table = deviceTable();
    CConvChar conv(table.data());
    // Buffers on the heap of exactly the size given, so that a byte written past it is caught.
    struct Case {
        std::string codes;
        std::size_t size;
        int result;
        std::string text;
    } cases[] = {
        {"\x81\x81", 7, 1, "\xE2\x82\xAC\xE2\x82\xAC"}, // 3 * length + 1, all of it used
        {"\x81\x81", 6, 0, "\xE2\x82\xAC"},             // one short: the second euro is left out
        {"\x81\x91", 6, 1, "\xE2\x82\xAC\xCE\xB1"},
        {"\x81\x91", 5, 0, "\xE2\x82\xAC"},
        {"ab", 3, 1, "ab"},
        {"ab", 2, 0, "a"},
        {std::string("a\0b", 3), 3, 0, std::string("a\0", 2)},
        {"\x05x", 2, 0, "?"},
        {"x", 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.codes.size() << " codes into " << c.size);
        std::string in = c.codes;
        auto out = std::make_unique<unsigned char[]>(c.size);
        EXPECT_EQ(conv.WKTCStoMBCS(reinterpret_cast<unsigned char*>(in.data()), unsigned(in.size()),
                                   out.get(), c.size),
                  c.result);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), c.text.size() + 1),
                  c.text + '\0');
    }
    // The form without a size writes at most 3 * length + 1 bytes, the size its callers give.
    std::string worst(40, '\x81');
    auto out = std::make_unique<unsigned char[]>(3 * worst.size() + 1);
    EXPECT_EQ(conv.WKTCStoMBCS(reinterpret_cast<unsigned char*>(worst.data()),
                               unsigned(worst.size()), out.get()),
              1);
    unsigned char in[] = {'A'};
    unsigned char none[1] = {0x55};
    EXPECT_EQ(conv.WKTCStoMBCS(in, 1, none, 0), 0);
    EXPECT_EQ(none[0], 0x55);
}

TEST(ConvCharTest, NoTableAndNullPointers) {
    CConvChar none;
    unsigned char in[] = {'A', 0, 'B'};
    unsigned char out[16];
    EXPECT_EQ(none.WKTCStoMBCS(in, 3, out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("?\0?\0", 4));
    EXPECT_EQ(none.MBCStoWKTCS(in, 1, out), 0);
    EXPECT_EQ(out[0], '?');
    EXPECT_EQ(none.MBCStoWKTCS(nullptr, 1, out), 0);
    EXPECT_EQ(none.WKTCStoMBCS(in, 1, nullptr), 0);
}

TEST(ConvCharTest, CyrillicLookAlikes) {
    SpecialConvProbe probe;
    EXPECT_EQ(probe.SpecialConv(0x0410), 'A');
    EXPECT_EQ(probe.SpecialConv(0x0401), 0x00A2);
    EXPECT_EQ(probe.SpecialConv(0x042C), 'b');
    EXPECT_EQ(probe.SpecialConv(0x0411), 0x0411);
}

} // namespace
