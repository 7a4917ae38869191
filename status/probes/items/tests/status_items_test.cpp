// The shared item lookups over a model's XML file read through markupcfg: pattern filters,
// item OIDs, value maps with language texts, and hexadecimal elements.
#include "status/probes/items/status_items.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace st = orvia::status;
namespace fs = std::filesystem;

namespace {

// Checks the lookups against small files written for each test. The pattern cases need no files
// and call the matchers directly. The ItemConfig tests share a fixture that writes an XML document
// and a language INI, opens the document and hangs both on a module object, which the OID, value
// map and hexadecimal tests then pass to the functions. The last test looks at the markupcfg
// library itself, its export ordinals and its answer to unreadable documents.
TEST(Pattern, MatchesAsFilterTextsExpect) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // Two empty texts do not match, because an empty text is accepted only by "*"; a null pattern
    // accepts everything.
    const Case cases[] = {
        {"*", "", true},          {"", "", false},           {"A?C", "abc", true},
        {"ABC", "ABCD", false},   {"AB*", "ABXYZ", true},    {"*YZ", "ABXYZ", true},
        {"AB*YZ", "ABXYZ", true}, {"AB*YZ", "ABXYQ", false}, {"2", "2", true},
        {"2", "20", false},       {"*", "anything", true},   {nullptr, "x", true},
        {"A?C", "AC", false},     {"x", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern ? c.pattern : "(null)") + " ~ " +
                     (c.text ? c.text : "(null)"));
        // Combines the directions as MatchAttribute does. "*YZ" against "ABXYQ" would pass forward
        // at once, so one direction alone proves little.
        bool both = st::MatchPatternForward(c.pattern, c.text) == 0 &&
                    st::MatchPatternBackward(c.pattern, c.text) == 0;
        EXPECT_EQ(both, c.match);
    }
}

// The module object only points at the document and the language path, so the fixture owns both
// for the length of a test.
class ItemConfig : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("items");
        // The order of elements matters: FIRST precedes first, the exchange with key2 precedes the
        // plain one, and the longer tagDef precedes "ff", so each test can tell that the earliest
        // match wins.
        std::ofstream(m_dir / "items.xml") << R"(<?xml version="1.0"?>
<root>
  <oid def="FIRST">1.3.6.1.2.1.1.1</oid>
  <oid def="EMPTY"/>
  <oid def="first">1.3.6.1.9</oid>
  <oid def="TWICE">1.3.6.1.2.1.1.5</oid>
  <oid def="TWICE">1.3.6.1.2.1.1.6</oid>
  <keyword name="MAP">
    <exchange key1="1" key2="1">only with key2</exchange>
    <exchange key1="1">plain</exchange>
    <exchange key1="2">#LANG</exchange>
    <exchange key1="3">#MISSING</exchange>
    <exchange key1="4"/>
  </keyword>
  <tagDef>2b0601zz4</tagDef>
  <tagDef>ff</tagDef>
  <emptyDef/>
</root>)";
        // The INI key keeps its '#', since the lookup passes the exchange text on unchanged.
        std::ofstream(m_dir / "lang.ini") << "[STRING]\r\n#LANG=Translated\r\n";
        m_language = (m_dir / "lang.ini").string();
        // Points into m_language's own buffer, so that string must not be changed or destroyed
        // while the module is in use.
        m_module.language = m_language.data();
        m_module.document = MARKUPCFG_Open((m_dir / "items.xml").c_str());
        ASSERT_NE(m_module.document, nullptr);
    }
    void TearDown() override { MARKUPCFG_Free(static_cast<MARKUP_DOCUMENT*>(m_module.document)); }

    // Runs one query on the map MAP with key3 left empty, which passes because no exchange there
    // has a key3.
    int lookup(const char* key1, const char* key2, std::string& out) {
        st::VALUE_MAP_QUERY query{
            "keyword",
            {"name", "MAP", "", 0},
            "exchange",
            {{"key1", key1, "", 0}, {"key2", key2, "", 0}, {"key3", "", "", 0}}};
        // A marker that shows whether the lookup wrote to the buffer at all.
        char text[64] = "untouched";
        int found = st::LookupValueMap(&m_module, query, text, sizeof text);
        out = text;
        return found;
    }

    fs::path m_dir;
    std::string m_language;
    STATAPI_MODULE m_module{};
};

TEST_F(ItemConfig, ItemOidsTakeTheFirstMatchingElementAndLeaveGaps) {
    // One item for each outcome: a match with suffix, an element without text, no element, and two
    // elements of the same name.
    const st::STATUS_ITEM items[] = {{"def", "FIRST", ".0", 1},
                                     {"def", "EMPTY", "", 1},
                                     {"def", "ABSENT", "", 1},
                                     {"def", "TWICE", ".7", 2}};
    const st::STATUS_ITEM_GROUP group{"oid", 4, items};
    char** oids = st::BuildItemOids(&m_module, group);
    char** bases = st::BuildItemBaseOids(&m_module, group);
    ASSERT_NE(oids, nullptr);
    ASSERT_NE(bases, nullptr);
    EXPECT_STREQ(oids[0], "1.3.6.1.2.1.1.1.0") << "the first in document order, any case";
    EXPECT_STREQ(bases[0], "1.3.6.1.2.1.1.1");
    EXPECT_EQ(oids[1], nullptr) << "an element without text is like none";
    EXPECT_EQ(oids[2], nullptr);
    EXPECT_STREQ(oids[3], "1.3.6.1.2.1.1.5.7");
    st::FreeTextArray(oids, 4);
    st::FreeTextArray(bases, 4);
    EXPECT_EQ(st::FindItemIndex(items, 4, "twice"), 3);
    EXPECT_EQ(st::FindItemIndex(items, 4, "none"), -1);

    // Without a document the array still comes back, with null slots, so callers can tell missing
    // configuration from lack of memory.
    STATAPI_MODULE noDocument{};
    char** none = st::BuildItemOids(&noDocument, group);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    st::FreeTextArray(none, 4);
}

TEST_F(ItemConfig, ValueMapsMatchKeysAndReadLanguageTexts) {
    struct Case {
        const char* key1;
        const char* key2;
        int found;
        const char* text;
    };
    // For key1 "1" with key2 "1" both the first and the second exchange pass, and the first is
    // taken.
    const Case cases[] = {
        {"1", "", 1, "plain"}, // an empty key2 passes only elements without key2
        {"1", "1", 1, "only with key2"},
        {"2", "", 1, "Translated"},
        {"3", "", 1, ""},          // a missing language key gives an empty text
        {"4", "", 1, "untouched"}, // found without text: out stays
        {"9", "", 0, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key1) + "/" + c.key2);
        std::string text;
        EXPECT_EQ(lookup(c.key1, c.key2, text), c.found);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ItemConfig, HexElementsDecodePairs) {
    unsigned char bytes[8] = {};
    // Starts at a value no decoding can produce, so the 5 below must have been written by the
    // call.
    int count = -1;
    EXPECT_EQ(st::ReadHexElement("tagDef", bytes, 8, &count, &m_module), 0);
    EXPECT_EQ(count, 5);
    // Nine digits split as 2b, 06, 01, zz and 4: zz gives 0x00, and the lone 4 is padded to 0x40,
    // which makes (9 + 1) / 2 = 5 bytes.
    const unsigned char expected[] = {0x2b, 0x06, 0x01, 0x00, 0x40};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0)
        << "other characters count as 0, an odd digit is a high half";
    // Four bytes hold eight digits, one fewer than the text has.
    EXPECT_EQ(st::ReadHexElement("tagDef", bytes, 4, &count, &m_module), -1) << "too long";
    count = 7;
    EXPECT_EQ(st::ReadHexElement("emptyDef", bytes, 8, &count, &m_module), 0);
    EXPECT_EQ(count, 7) << "no text leaves the count";
    // A missing element is an error, unlike the present but empty one above.
    EXPECT_EQ(st::ReadHexElement("absentDef", bytes, 8, &count, &m_module), -1);
}

TEST(Markupcfg, OrdinalsBindTheFourOperations) {
    HMODULE library = LoadLibrary("markupcfg.dll");
    ASSERT_NE(library, nullptr);
    // MAKEINTRESOURCE passes the ordinal in place of a name, so equal addresses show that callers
    // binding by number reach the same function as those binding by name.
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(1)),
              GetProcAddress(library, "MARKUPCFG_Open"));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(2)),
              GetProcAddress(library, "MARKUPCFG_Free"));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(3)),
              GetProcAddress(library, "MARKUPCFG_ListChildren"));
    EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCE(4)),
              GetProcAddress(library, "MARKUPCFG_FreeList"));
    fs::path dir = orvia::testing::makeTempDirectory("markup");
    // The elements are never closed, so the document is not well formed and opening it must give
    // null, as for a file that does not exist.
    std::ofstream(dir / "broken.xml") << "<root><oid>";
    EXPECT_EQ(MARKUPCFG_Open((dir / "broken.xml").c_str()), nullptr);
    EXPECT_EQ(MARKUPCFG_Open((dir / "absent.xml").c_str()), nullptr);
    FreeLibrary(library);
}

} // namespace
