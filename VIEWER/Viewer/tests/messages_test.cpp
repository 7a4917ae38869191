/*
 * Checks the path from a message's category and code to the box the user sees. FindMessageEntry
 * picks an entry from the table, MessageBoxType turns that entry into the box's type, and
 * ViewerMessages loads the text and hands both to a MessageOutput, replaced here by one that
 * records. The lookup cases also fix what an unknown category or code falls back to. FillText,
 * which puts values into a message pattern, is tested apart from the table.
 */
#include "VIEWER/Viewer/message_table.h"
#include "VIEWER/Viewer/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvia::viewer {
namespace {

TEST(MessageTable, LookupByCategoryAndCode) {
    struct Case {
        int category, code;
        // The type holds Win32 MessageBox flags: 0x144 is Yes/No (4), the information icon (0x40)
        // and the second button as default (0x100).
        UINT id, type;
    } cases[] = {
        {1, 1, 2000, 0x24},     {1, 2001, 2001, 0x44},  {1, 2003, 2003, 0x24},
        {1, 2004, 2004, 0x21},  {1, 2008, 2008, 0x20},  {1, 2017, 2017, 0x24},
        {1, 5, 2018, 0x40},     {2, 2, 2082, 0x40},     {2, 1060, 2087, 0x40},
        {2, 2002, 2088, 0x40},  {2, 2022, 2108, 0x40},  {2, 9999, 2109, 0x40},
        {4, 1001, 2020, 0x40},  {4, 2009, 22011, 0x40}, {4, 3001, 2032, 0x40},
        {4, 42, 2019, 0x40},    {5, 1, 20000, 0x144},   {5, 2, 20001, 0x144},
        {5, 1007, 20004, 0x40}, {5, 2008, 20015, 0x45}, {5, 2009, 20016, 0x40},
        {5, 2011, 20020, 0x45}, {5, 7002, 20025, 0x40}, {5, 3, 2019, 0x40},
        {9, 2001, 2065, 0x40},  {9, 2016, 2080, 0x40},  {9, 1, 2081, 0x40},
        {7, 2001, 2019, 0x40},  {0, 0, 2019, 0x40},     {3, 1, 2019, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.code));
        const MSGENTRY* e = FindMessageEntry(ViewerMessageTable(), c.category, c.code, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->nStringId, c.id);
        EXPECT_EQ(MessageBoxType(*e), c.type);
    }
}

TEST(MessageTable, SubcodeMustMatchTooAndCategoriesEndWithFallback) {
    // With subcode 0 the same pair finds 22011; subcode 1 misses it and ends at 2019, like the
    // unknown code 4/42.
    EXPECT_EQ(FindMessageEntry(ViewerMessageTable(), 4, 2009, 1)->nStringId, 2019u);
    for (const auto& category : ViewerMessageTable()) {
        // The closing entry with code 0 catches codes that no other entry of its category has:
        // 2/9999 gives 2109.
        EXPECT_EQ(category.pEntries[category.nCount - 1].nCode, 0);
    }
    // Only the first five categories are searched by number: a sixth with a number never
    // matches as such.
    MSGENTRY a{1, 1, 0, 0, 0, 0, {}}, b{2, 0, 0, 0, 0, 0, {}}, catchAll{3, 0, 0, 0x40, 0, 0, {}};
    // Category 1 fills four places so that 2 stands in the fifth, the last one searched by number.
    MSGCATEGORY table[] = {{1, &a, 1}, {1, &a, 1}, {1, &a, 1},
                           {1, &a, 1}, {2, &b, 1}, {6, &catchAll, 1}};
    EXPECT_EQ(FindMessageEntry(table, 2, 0, 0)->nStringId, 2u);
    EXPECT_EQ(FindMessageEntry(table, 6, 0, 0)->nStringId, 3u);
}

class RecordingOutput : public MessageOutput {
public:
    std::string LoadText(UINT id) override {
        // The text spells out its id, so a recorded box shows which string was loaded.
        return id == 3000 ? "Viewer" : "text " + std::to_string(id);
    }
    int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        boxes.push_back({owner, text, caption, type});
        // ReportMessage must pass this answer back to its caller unchanged.
        return 7;
    }
    struct Shown {
        HWND owner;
        std::string text, caption;
        UINT type;
    };
    std::vector<Shown> boxes;
};

TEST(ViewerMessages, BoxesCarryTitleTypeAndOwner) {
    RecordingOutput out;
    ViewerMessages messages(out);
    EXPECT_EQ(messages.ReportMessage(5, 1), 7);
    messages.m_owner = reinterpret_cast<HWND>(0x1234);
    // The caller's text replaces the table's, but the type still comes from entry 1/2004.
    messages.ReportText("built text", 1, 2004);
    messages.ReportMessage(7, 5);
    ASSERT_EQ(out.boxes.size(), 3u);
    EXPECT_EQ(out.boxes[0].owner, nullptr); // before the frame: the desktop
    EXPECT_EQ(out.boxes[0].text, "text 20000");
    EXPECT_EQ(out.boxes[0].caption, "Viewer");
    EXPECT_EQ(out.boxes[0].type, 0x144u);
    EXPECT_EQ(out.boxes[1].owner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(out.boxes[1].text, "built text");
    EXPECT_EQ(out.boxes[1].type, 0x21u);
    EXPECT_EQ(out.boxes[2].text, "text 2019");
}

TEST(FillText, ReplacesConversionsAsPlainText) {
    // Inserted values are not scanned again, widths and flags are dropped (%5d with 200 gives 200
    // unpadded), and a missing value leaves nothing.
    struct Case {
        const char* pattern;
        std::initializer_list<std::string> values;
        const char* expected;
    } cases[] = {
        {"Save %s?", {"a%n%s.tif"}, "Save a%n%s.tif?"},
        {"Page %d of %d", {"3", "12"}, "Page 3 of 12"},
        {"%5d dpi x %-3u", {"200", "100"}, "200 dpi x 100"},
        {"100%% %s", {"done"}, "100% done"},
        {"%s and %s", {"one"}, "one and "},
        {"%n %p %", {"x"}, "%n %p %"},
        {"no conversions", {"x"}, "no conversions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FillText(c.pattern, c.values), c.expected);
    }
}

} // namespace
} // namespace orvia::viewer
