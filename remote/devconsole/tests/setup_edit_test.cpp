// The rules of the Modify Feature dialog and the Setup page as tables: editors by item, the
// clock's picture without seconds, address and range texts, and the access-code overlap check.
#include "remote/devconsole/setup_edit.h"

#include <gtest/gtest.h>
#include <map>

using namespace orvia::devconsole;

// The item number, not only the type, decides the spec: 103 and 155 are both type 1, but one gets
// a Text editor with kind 12 and room for 20, the other a Password editor with room for 4. The
// trace in the loop names the item when a row fails.
TEST(SetupEdit, EditorsByItem) {
    const struct {
        int n, type;
        SetupEditor editor;
        int kind, maximum;
    } cases[] = {
        {102, 1, SetupEditor::Text, 1, 30},       {103, 1, SetupEditor::Text, 12, 20},
        {443, 1, SetupEditor::Text, 1, 15},       {507, 1, SetupEditor::Text, 41, 15},
        {155, 1, SetupEditor::Password, 22, 4},   {501, 3, SetupEditor::Address, 0, 0},
        {505, 3, SetupEditor::Address, 0, 0},     {306, 0, SetupEditor::CodeChoice, 21, 5},
        {322, 0, SetupEditor::CodeChoice, 21, 5}, {434, 0, SetupEditor::CodeChoice, 21, 4},
        {435, 0, SetupEditor::CodeChoice, 31, 4}, {300, 4, SetupEditor::Number, 22, 0},
        {201, 0, SetupEditor::Choice, 0, 0},      {506, 0, SetupEditor::Choice, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        SetupEditorSpec spec = EditorForItem(c.n, c.type);
        EXPECT_EQ(spec.editor, c.editor);
        EXPECT_EQ(spec.filterKind, c.kind);
        EXPECT_EQ(spec.maximum, c.maximum);
    }
    // An address that belongs to no item, or to a sub-item, gives -1, so callers can tell it from
    // a real number. The number need not run on from the neighbouring block: 0xE020 gives 0x408,
    // which is 1032.
    EXPECT_EQ(SetupItemOf(0xD194), 101);
    EXPECT_EQ(SetupItemOf(0xD195), -1); // a sub-item
    EXPECT_EQ(SetupItemOf(0xE020), 0x408);
    EXPECT_EQ(SetupItemOf(0x1000), -1);
}

// The seconds go together with the separator just before them, while text after them stays:
// "h:mm:ss tt" loses ":ss" and keeps " tt". A picture without seconds, or an empty one, comes back
// unchanged.
TEST(SetupEdit, ClockPictureWithoutSeconds) {
    const struct {
        const char *picture, *shown;
    } cases[] = {
        {"HH:mm:ss", "HH:mm"},
        {"H:mm:ss", "H:mm"},
        {"h:mm:ss tt", "h:mm tt"},
        {"tt h:mm:ss", "tt h:mm"},
        {"HH.mm.ss", "HH.mm"},
        {"HH' h 'mm' m 'ss", "HH' h 'mm' m '"}, // the separator " h " is not before the seconds
        {"ss:HH:mm", ":HH:mm"},                 // seconds first: only the "s"s go
        {"HH:mm", "HH:mm"},
        {"HH:mm:s", "HH:mm"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(TimePictureWithoutSeconds(c.picture), c.shown);
    }
}

// Addresses never fail to parse: missing or non-numeric parts become 0 and a fifth part is
// dropped. In "0010.00020.00003.4" the 16th character is the 3, so the final ".4" is cut off and
// the last byte stays 0.
TEST(SetupEdit, AddressAndRangeTexts) {
    const struct {
        const char* text;
        std::array<BYTE, 4> address;
    } addresses[] =
        {
            {"192.168.1.20", {192, 168, 1, 20}},
            {"10.0.0", {10, 0, 0, 0}},
            {"", {0, 0, 0, 0}},
            {"1.2.3.4.5", {1, 2, 3, 4}},
            {"0010.00020.00003.4", {10, 20, 3, 0}}, // only the first 16 characters are read
            {"a.b.7.8", {0, 0, 7, 8}},
        };
    for (const auto& c : addresses) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAddressText(c.text), c.address);
    }
    const struct {
        const char* text;
        bool ok;
        int lowest, highest;
        const char* highestText;
        const char* label;
    } ranges[] = {
        {"1...99", true, 1, 99, "99", "Range : 1 - 99"},
        {"0...32767", true, 0, 32767, "32767", "Range : 0 - 32767"},
        {"-5...5", true, -5, 5, "5", "Range : -5 - 5"},
        {"1-99", false, 0, 0, "", "Range : 1-99"},
        {"%s%n...9", true, 0, 9, "9", "Range : %s%n - 9"},
    };
    // The outputs are compared only when the parse succeeds; a refused text is still tried as a
    // label and appears there unchanged. The "%s%n" row shows that the range text is inserted as
    // data and never read as a format, and that a lower bound without digits counts as 0.
    for (const auto& c : ranges) {
        SCOPED_TRACE(c.text);
        int lowest = 0, highest = 0;
        std::string highestText;
        EXPECT_EQ(ParseNumberRange(c.text, lowest, highest, highestText), c.ok);
        if (c.ok) {
            EXPECT_EQ(lowest, c.lowest);
            EXPECT_EQ(highest, c.highest);
            EXPECT_EQ(highestText, c.highestText);
        }
        EXPECT_EQ(RangeLabel("Range : %s", c.text), c.label);
    }
    // With two placeholders the range still appears just once, and nothing is left over from the
    // second.
    EXPECT_EQ(RangeLabel("%s %s", "1...2"), "1 - 2");
    EXPECT_EQ(RangeLabel("Von %s", "1...2"), "Von 1 - 2");
}

TEST(SetupEdit, AccessCodesMayNotContainEachOther) {
    std::map<int, std::string> codes = {{306, "12"}, {322, ""}, {435, "9*9"}};
    // A null pointer means the item does not exist on this device, which is different from an item
    // whose code is empty. Item 434 is absent from the map throughout, although its own new codes
    // are tested.
    auto codeOf = [&](int n) -> const std::string* {
        auto it = codes.find(n);
        return it == codes.end() ? nullptr : &it->second;
    };
    // The stored codes are 306 "12", 322 empty and 435 "9*9". Containment counts in both
    // directions and needs neighbouring characters, so "99" passes beside "9*9". The shortest
    // length depends on the item: one character is enough for 306 ("7") but not for 434 ("2").
    const struct {
        int n;
        const char* code;
        bool accepted;
    } cases[] = {
        {434, "512", false},                       // contains 306's code
        {434, "1", false},                         // too short, and in 306's code
        {434, "2", false},                         // too short
        {434, "34", true},    {434, "9*9", false}, // equals 435's
        {434, "99", true},    {306, "", false},    {306, "9", false}, // in 435's code
        {306, "7", true},     {322, "12", true},                    // 306 is not compared with 322
        {435, "1234", false}, {435, "3*", true},   {201, "", true}, // not a code item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " " + c.code);
        EXPECT_EQ(AccessCodeAccepted(c.n, c.code, codeOf), c.accepted);
    }
    // Without item 434, and with 435's code empty, a short 306 code is taken.
    codes[435] = "";
    // The lookup captured the map by reference, so it now sees the emptied code; the same "9" was
    // refused above while 435 held "9*9".
    EXPECT_TRUE(AccessCodeAccepted(306, "9", codeOf));
    EXPECT_TRUE(AccessCodeAccepted(434, "99", codeOf));
}
