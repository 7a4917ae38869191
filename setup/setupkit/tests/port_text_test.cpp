// Port names and address texts.
#include "setup/setupkit/port_text.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::setupkit;

namespace {

// Runs tables of texts through two address checks and two functions that rewrite a port name in
// the caller's buffer. IsValidIpAddress wants a complete address, while IsIpAddressText also
// passes an unfinished one such as "1.". The name functions return 1 after their work; for blank,
// empty or null text they return 0 and change nothing.
TEST(PortText, AddressesAreFourPartsOfAtMost255WithoutLeadingZeros) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c :
         {Case{"192.168.0.10", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true},
          Case{"192.168.00.1", false}, Case{"256.1.1.1", false}, Case{"1.2.3", false},
          Case{"1.2.3.4.5", false}, Case{"1.2.3.", false}, Case{".1.2.3", false},
          Case{"1..2.3", false}, Case{"1.2.3.1000", false}, Case{"1.2.3.a", false},
          Case{"01.2.3.4", false}, Case{"", false}, Case{"1.2.3.4 ", false}}) {
        EXPECT_EQ(IsValidIpAddress(c.text), c.valid) << c.text;
    }
    for (const Case& c :
         {Case{"192.168.100.100", true}, Case{"1.", true}, Case{"192.168.100.1000", false},
          Case{"10.0.0.a", false}, Case{"10 0", false}}) {
        EXPECT_EQ(IsIpAddressText(c.text), c.valid) << c.text;
    }
}

TEST(PortText, PortNamesAreTrimmedAndMadeSafeInPlace) {
    struct Case {
        int (*fn)(char*);
        const char* in;
        int result;
        const char* out;
    };
    // The two trim opposite ends: Orv_RemoveLastSpace keeps leading blanks, Orv_CheckNWPortName
    // keeps trailing ones and turns both kinds of slash into underscores.
    for (const Case& c :
         {Case{Orv_RemoveLastSpace, "USB001   ", 1, "USB001"},
          Case{Orv_RemoveLastSpace, "  IP 1  ", 1, "  IP 1"},
          Case{Orv_RemoveLastSpace, "   ", 0, "   "}, Case{Orv_RemoveLastSpace, "", 0, ""},
          Case{Orv_CheckNWPortName, "  IP_10.0.0.5/lp", 1, "IP_10.0.0.5_lp"},
          Case{Orv_CheckNWPortName, "a\\b/c ", 1, "a_b_c "},
          Case{Orv_CheckNWPortName, "  ", 0, "  "}, Case{Orv_CheckNWPortName, "", 0, ""}}) {
        // The functions write in place, so each case works on its own copy; the table's literals
        // must not be written to.
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(c.fn(buffer), c.result) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    EXPECT_EQ(Orv_RemoveLastSpace(nullptr), 0);
    EXPECT_EQ(Orv_CheckNWPortName(nullptr), 0);
}

} // namespace
