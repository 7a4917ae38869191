// CString operations, against the results MFC gives.
#include "platform/mfc/cstring.h"
#include "platform/mfc/resources.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Each test takes a string through a chain of calls and checks what the calls return and what they
// leave behind. Extraction and search leave the string as it was, with positions counted from zero
// and -1 for no match. The editing calls build on each other, so a step moved or dropped changes
// the values expected after it.
TEST(CStringTest, ExtractionAndSearch) {
    CString s("Hello, World");
    EXPECT_EQ(s.GetLength(), 12);
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Mid(7), "World");
    EXPECT_EQ(s.Mid(7, 3), "Wor");
    EXPECT_EQ(s.Right(5), "World");
    EXPECT_EQ(s.Left(50), "Hello, World");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Right(-1), "");
    EXPECT_EQ(s.Find('o'), 4);
    EXPECT_EQ(s.Find('o', 5), 8);
    EXPECT_EQ(s.Find("World"), 7);
    EXPECT_EQ(s.Find("xyz"), -1);
    EXPECT_EQ(s.ReverseFind('o'), 8);
    EXPECT_EQ(s.FindOneOf(",!"), 5);
    EXPECT_EQ(s.SpanExcluding(","), "Hello");
}

TEST(CStringTest, EditingAndCase) {
    CString s("  a-b-c  ");
    EXPECT_EQ(s.Trim(), "a-b-c");
    // The two hyphens already there are counted and the inserted ones are not searched again, so
    // Remove then finds four.
    EXPECT_EQ(s.Replace("-", "--"), 2);
    EXPECT_EQ(s, "a--b--c");
    EXPECT_EQ(s.Remove('-'), 4);
    EXPECT_EQ(s, "abc");
    s.MakeUpper();
    EXPECT_EQ(s, "ABC");
    EXPECT_EQ(s.CompareNoCase("abc"), 0);
    EXPECT_LT(s.Compare("ABD"), 0);
    CString umlaut("grüße");
    umlaut.MakeUpper(); // bytes of other characters stay as they are
    EXPECT_EQ(umlaut, "GRüßE");
    CString t("xxhixx");
    EXPECT_EQ(t.Trim('x'), "hi");
    t.Insert(0, "oh ");
    EXPECT_EQ(t, "oh hi");
    t.Delete(0, 3);
    EXPECT_EQ(t, "hi");
}

TEST(CStringTest, FormatBufferAndStrings) {
    CString s;
    s.Format("%s=%05d", "id", 42);
    EXPECT_EQ(s, "id=00042");
    s.AppendFormat(" %.1f", 2.5);
    EXPECT_EQ(s, "id=00042 2.5");
    char* buf = s.GetBuffer(64);
    std::strcpy(buf, "rewritten");
    // With no argument the length is taken from the terminator that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 9);
    s.GetBufferSetLength(3);
    // An explicit length cuts the three characters "rew" to "re".
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "re");

    static const StringResource strings[] = {{7001, "Scan complete"}, {7002, "Größe"}};
    AfxRegisterStringTable(strings);
    CString loaded;
    EXPECT_TRUE(loaded.LoadString(7001));
    EXPECT_EQ(loaded, "Scan complete");
    EXPECT_FALSE(loaded.LoadString(9999));
    // Five bytes take G, r, the two bytes of "ö" and the terminator.
    char small[5];
    EXPECT_EQ(LoadString(nullptr, 7002, small, sizeof small), 4); // "Grö" and no half of "ß"
    EXPECT_STREQ(small, "Gr\xc3\xb6");
}

} // namespace
