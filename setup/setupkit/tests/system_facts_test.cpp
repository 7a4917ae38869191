// System facts: the rules for the country and the English variant, and the facts handed out as
// the library holds them.
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/system_facts.h"

#include <gtest/gtest.h>
#include <string>

using namespace orvia::setupkit;

namespace {

// Compares two rules, metricCountry and englishVariant, with tables of known answers, then checks
// the script's functions against the facts object that library() returns. The expected version
// numbers and service pack text come from that same object, so the tests do not depend on the
// values of one machine. Output buffers and numbers start with marker values, which shows whether
// a function wrote to them.
TEST(SystemFacts, MetricCountriesAndEnglishVariants) {
    struct Country {
        int code;
        bool metric;
    };
    // The pairs 49 and 50, 59 and 60, 499 and 500, 599 and 600 sit on both sides of the range
    // edges. Code 0 counts as not metric.
    for (const Country& c :
         {Country{1, false}, Country{2, false}, Country{52, false}, Country{50, false},
          Country{59, false}, Country{500, false}, Country{599, false}, Country{0, false},
          Country{49, true}, Country{60, true}, Country{499, true}, Country{600, true},
          Country{44, true}}) {
        EXPECT_EQ(metricCountry(c.code), c.metric) << c.code;
    }
    struct Language {
        LANGID id;
        const char* variant;
    };
    // A LANGID holds the sublanguage above its lower ten bits: 0x0C09 is sublanguage 3 of language
    // 9. It is English but has no variant here, and the answer is the text "NULL", not a null
    // pointer.
    for (const Language& l :
         {Language{0x0409, "SUBLANG_ENGLISH_US"}, Language{0x0809, "SUBLANG_ENGLISH_UK"},
          Language{0x1009, "SUBLANG_ENGLISH_CAN"}, Language{0x0C09, "NULL"}, // Australia
          Language{0x0407, "NULL"}, Language{0x0411, "NULL"}}) {
        EXPECT_STREQ(englishVariant(l.id), l.variant) << std::hex << l.id;
    }
}

TEST(SystemFacts, VersionAndServicePackAsTheLibraryHoldsThem) {
    const LibraryFacts& facts = library();
    char major[MAX_PATH] = "x", minor[MAX_PATH] = "x", build[MAX_PATH] = "x",
         environment[MAX_PATH] = "x", pack[MAX_PATH] = "x";
    EXPECT_EQ(Orv_GetSystemInfo(major, minor, build, environment, pack), 1);
    EXPECT_EQ(std::string(major), std::to_string(facts.majorVersion));
    EXPECT_EQ(std::string(minor), std::to_string(facts.minorVersion));
    EXPECT_EQ(std::string(build), std::to_string(facts.buildNumber));
    EXPECT_EQ(std::string(environment), "Windows x64");
    EXPECT_EQ(std::string(pack), facts.servicePack);

    int number = -7;
    EXPECT_EQ(Orv_GetServicePackInfo(pack, &number), 1);
    EXPECT_EQ(std::string(pack), facts.servicePack);
    // A text without "Service Pack" has no number to read, and the caller's -7 must then stay.
    if (facts.servicePack.find("Service Pack") == std::string::npos) {
        EXPECT_EQ(number, -7);
    }
    EXPECT_EQ(Orv_GetServicePackInfo(nullptr, &number), 0);
    EXPECT_EQ(Orv_MyIsWow64Process(), 0);
    EXPECT_EQ(Orv_Wow64DisableWow64FsRedirection(), 0);
    EXPECT_EQ(Orv_Wow64RevertWow64FsRedirection(), 0);
    EXPECT_EQ(Orv_IsMetricCountry(), metricCountry(Orv_GetCountryCode()) ? 1 : 0);
}

} // namespace
