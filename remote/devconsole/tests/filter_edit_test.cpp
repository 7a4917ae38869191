// The filtered edit fields' rules as a table of fields, typed characters and pastes.
#include "remote/devconsole/filter_edit.h"

#include <gtest/gtest.h>

namespace {

CFilterEdit field(int kind, int grouped, int maximum, int codeType = 13) {
    CFilterEdit f;
    f.m_nKind = kind;
    f.m_bGroupedLength = grouped;
    f.m_nMaximum = maximum;
    f.charList = [] { return std::string("ABC abc\xC3\xA9"); }; // the device shows these
    f.codeType = [codeType] { return codeType; };
    return f;
}

TEST(FilterEdit, TypedCharacters) {
    struct Case {
        const char* name;
        CFilterEdit f;
        const char* text;
        int selStart, selEnd;
        char32_t typed;
        bool accepted;
    };
    const Case cases[] = {
        {"12-34- then 5, grouped: 9 of 8", field(11, 1, 8), "12-34-", 6, 6, U'5', false},
        {"12-34- then 5, plain: 7 of 8", field(11, 0, 8), "12-34-", 6, 6, U'5', true},
        {"a selected middle is replaced", field(22, 0, 4), "1234", 1, 3, U'9', true},
        {"nothing selected, full", field(22, 0, 4), "1234", 4, 4, U'9', false},
        {"x in a number", field(11, 1, 20), "", 0, 0, U'x', false},
        {"backspace always", field(22, 0, 0), "1234", 4, 4, U'\b', true},
        {"+ in a signed number", field(12, 0, 5), "1", 1, 1, U'+', true},
        {"# in a code", field(21, 0, 5), "", 0, 0, U'#', true},
        {"# in a star code", field(31, 0, 5), "", 0, 0, U'#', false},
        {"tilde in free text", field(41, 0, 5), "", 0, 0, U'~', false},
        {"brace in free text", field(41, 0, 5), "", 0, 0, U'}', true},
        {"a device character", field(1, 0, 5), "", 0, 0, U'\u00E9', true},
        {"not a device character", field(1, 0, 5), "", 0, 0, U'z', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f.AcceptChar(c.f.TranslateChar(c.typed), c.text, c.selStart, c.selEnd),
                  c.accepted);
    }
}

TEST(FilterEdit, UpperCasingAndPastes) {
    CFilterEdit phone = field(11, 1, 8);
    EXPECT_EQ(phone.TranslateChar(U'p'), U'P');
    EXPECT_TRUE(phone.AcceptChar(phone.TranslateChar(U'p'), "", 0, 0));
    CFilterEdit cyrillic = field(1, 0, 8, 28);
    EXPECT_EQ(cyrillic.TranslateChar(U'\u0431'), U'\u0411'); // б to Б
    EXPECT_EQ(cyrillic.TranslateChar(U'\u0457'), U'\u0407'); // ї to Ї
    EXPECT_EQ(field(1, 0, 8, 13).TranslateChar(U'\u0431'), U'\u0431');

    CFilterEdit digits = field(22, 0, 4);
    EXPECT_FALSE(digits.IsValidText("12a"));
    EXPECT_FALSE(digits.IsValidText("12345")); // every character allowed, too long
    EXPECT_TRUE(digits.IsValidText("1234"));
    EXPECT_TRUE(digits.IsValidText(""));
    // Hyphens count one in a whole text.
    EXPECT_TRUE(field(11, 1, 7).IsValidText("12-34-5"));
}

} // namespace
