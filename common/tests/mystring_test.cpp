// CMyString: sharing and copy-before-write, the shared empty block, whole-character searches
// in UTF-8 text, and the substring replace over zero-separated segments.
#include "common/MyString.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Exposes the block header for the tests.
class Probe : public CMyString {
public:
    using CMyString::CMyString;
    // The inherited constructors do not include the one that copies the base class, and Left and
    // Right results have to be turned into a Probe to see their block.
    Probe(const CMyString& s) : CMyString(s) {}
    // Counts the strings sharing the block; -1 marks the static empty block, which is not counted.
    int refs() const { return GetData()->nRefs; }
    int alloc() const { return GetData()->nAllocLength; }
    const void* block() const { return GetData(); }
};

// Copies by length, so zero bytes inside the text are compared too, where EXPECT_STREQ would stop
// at the first.
std::string bytes(const CMyString& s) {
    return std::string(static_cast<const char*>(s), size_t(s.GetLength()));
}

TEST(MyStringTest, EmptyStringsShareTheStaticBlockAndNeverAllocate) {
    // The value 0x1234 has the form of a resource id passed as a pointer, with its high bits zero.
    // It must give an empty string and not be read as an address.
    Probe a, b(static_cast<const char*>(nullptr)), c(reinterpret_cast<const char*>(0x1234)),
        d("", 0), e(u""), f(static_cast<const WCHAR*>(nullptr));
    for (const Probe* s : {&a, &b, &c, &d, &e, &f}) {
        EXPECT_EQ(s->refs(), -1);
        EXPECT_EQ(s->block(), a.block());
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_STREQ(*s, "");
    }
    Probe copy(a);
    EXPECT_EQ(copy.refs(), -1);
}

TEST(MyStringTest, ExactBlocksAndCountedTextWithZeros) {
    Probe s("hello");
    EXPECT_EQ(s.refs(), 1);
    EXPECT_EQ(s.GetLength(), 5);
    // The allocation equals the text length, with no spare room.
    EXPECT_EQ(s.alloc(), 5);
    Probe z("a\0b\0c", 5);
    EXPECT_EQ(z.GetLength(), 5);
    EXPECT_EQ(bytes(z), std::string("a\0b\0c", 5));
    EXPECT_EQ(z.GetAt(2), 'b');
}

TEST(MyStringTest, CopiesShareUntilOneChanges) {
    Probe first("Hello World");
    Probe second;
    second = first;
    EXPECT_EQ(first.block(), second.block());
    EXPECT_EQ(first.refs(), 2);
    // The first write to a shared block moves the writer to its own copy, so both counts drop from
    // 2 to 1 and the other string keeps its text.
    second.MakeLower();
    EXPECT_STREQ(first, "Hello World");
    EXPECT_STREQ(second, "hello world");
    EXPECT_EQ(first.refs(), 1);
    EXPECT_EQ(second.refs(), 1);
    second = first;
    second = "other";
    EXPECT_STREQ(first, "Hello World");
    // Assigning an empty string copies its (empty) text rather than sharing.
    Probe empty;
    second = empty;
    EXPECT_TRUE(second.IsEmpty());
}

TEST(MyStringTest, LeftAndRight) {
    Probe s("0123456789");
    EXPECT_TRUE(s.Left(-5).IsEmpty());
    EXPECT_TRUE(s.Right(-5).IsEmpty());
    // Asking for at least the whole length shares the block instead of copying it, as Right(10)
    // does further down.
    Probe whole = s.Left(100);
    EXPECT_EQ(whole.block(), s.block());
    EXPECT_EQ(s.refs(), 2);
    EXPECT_STREQ(s.Left(3), "012");
    EXPECT_STREQ(s.Right(3), "789");
    EXPECT_EQ(Probe(s.Right(10)).block(), s.block());
    EXPECT_TRUE(s.Left(0).IsEmpty());
}

TEST(MyStringTest, ReplaceByText) {
    // Matches do not overlap: "aaaa" holds "aa" at 0 and 2, which counts 2 and not 3. An empty or
    // null search text changes nothing, while a null replacement deletes the matches.
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        int count;
        const char* result;
    } cases[] = {
        {"aaaa", "aa", "b", 2, "bb"},
        {"aaa", "a", "aa", 3, "aaaaaa"}, // inserted text is not searched again
        {"abc", "", "x", 0, "abc"},
        {"abc", nullptr, "x", 0, "abc"},
        {"abc", "d", "x", 0, "abc"},
        {"a-b-c", "-", nullptr, 2, "abc"},
        {"x=1,y=2", "=", " := ", 2, "x := 1,y := 2"},
        {"caf\xC3\xA9 \xC3\xA9", "\xC3\xA9", "e", 2, "cafe e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMyString s(c.text);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count);
        EXPECT_STREQ(s, c.result);
        EXPECT_EQ(s.GetLength(), int(std::strlen(c.result)));
    }
}

TEST(MyStringTest, ReplaceByTextGoesThroughEverySegment) {
    // The search runs over the full length and not to the first zero. Three matches each grow by
    // two bytes, so 8 becomes 14 and the zeros stay between the segments.
    CMyString s("ab\0cab\0b", 8);
    EXPECT_EQ(s.Replace("b", "XYZ"), 3);
    EXPECT_EQ(bytes(s), std::string("aXYZ\0caXYZ\0XYZ", 14));
    CMyString shrink("xx\0xx", 5);
    EXPECT_EQ(shrink.Replace("xx", "y"), 2);
    EXPECT_EQ(bytes(shrink), std::string("y\0y", 3));
}

TEST(MyStringTest, ReplaceLeavesASharedBlockAlone) {
    Probe a("one two");
    Probe b(a);
    EXPECT_EQ(b.Replace("two", "three"), 1);
    EXPECT_STREQ(a, "one two");
    EXPECT_STREQ(b, "one three");
}

TEST(MyStringTest, CharacterOperationsStepByWholeCharacters) {
    // U+00E9 is C3 A9 and U+20AC is E2 82 AC: none of their bytes stands for itself.
    CMyString s("a\xC3\xA9"
                "b\xE2\x82\xAC"
                "a");
    EXPECT_EQ(s.Replace('\xA9', 'x'), 0);
    EXPECT_EQ(s.Replace('\xC3', 'x'), 0);
    EXPECT_STREQ(s, "a\xC3\xA9"
                    "b\xE2\x82\xAC"
                    "a");
    EXPECT_EQ(s.Replace('a', 'A'), 2);
    EXPECT_EQ(s.Replace('z', 'z'), 0);
    // Positions are byte offsets: 1 for the A, 2 for U+00E9, 1 for b and 3 for U+20AC put the last
    // A at 7.
    EXPECT_EQ(s.ReverseFind('A'), 7);
    EXPECT_EQ(s.ReverseFind('\xAC'), -1);
    EXPECT_EQ(s.ReverseFind('q'), -1);
    EXPECT_STREQ(s.SpanExcluding("b"), "A\xC3\xA9");
    EXPECT_STREQ(s.SpanExcluding("\xE2\x82\xAC"), "A\xC3\xA9"
                                                  "b");
    EXPECT_STREQ(s.SpanExcluding("\xA9"), s); // a lone continuation byte is no character here
    EXPECT_STREQ(s.SpanExcluding(""), s);
}

TEST(MyStringTest, MakeLowerKeepsMultibyteCharacters) {
    CMyString s("ABC \xC3\x89T\xC3\x89");
    s.MakeLower();
    EXPECT_STREQ(s, "abc \xC3\x89t\xC3\x89");
}

TEST(MyStringTest, ReleaseBuffer) {
    Probe s("abcdef");
    Probe shared(s);
    // Write through a private copy, as a caller of a buffer would.
    shared.ReleaseBuffer(3);
    EXPECT_STREQ(shared, "abc");
    EXPECT_STREQ(s, "abcdef");
    Probe t("abc\0def", 7);
    // Without a length the text is measured up to its first zero, so 7 bytes become 3.
    t.ReleaseBuffer();
    EXPECT_EQ(t.GetLength(), 3);
    Probe empty;
    empty.ReleaseBuffer();
    EXPECT_EQ(empty.refs(), -1);
}

TEST(MyStringTest, WideText) {
    CMyString word(u"Gr\u00FC\u00DFe \u65E5\u672C");
    EXPECT_STREQ(word, "Gr\xC3\xBC\xC3\x9F"
                       "e \xE6\x97\xA5\xE6\x9C\xAC");
    // The length is in UTF-8 bytes: 8 for the first word and the blank, then 3 for each of the two
    // characters after it.
    EXPECT_EQ(word.GetLength(), 14);
    // The count is in wide units, not bytes, so 2 takes two characters and gives 6 bytes.
    CMyString counted(u"\u65E5\u672C\u8A9E", 2);
    EXPECT_STREQ(counted, "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(counted.GetLength(), 6);
    CMyString pair(u"\U0001F600");
    EXPECT_STREQ(pair, "\xF0\x9F\x98\x80");
    EXPECT_TRUE(CMyString(u"x", 0).IsEmpty());
}

TEST(MyStringTest, WideToAnsiRoutine) {
    char buffer[8];
    EXPECT_EQ(MyWideToAnsi(buffer, u"abc", 0), 0);
    // The result includes the terminating zero: 3 + 1 = 4. Ten letters need 11 bytes and do not
    // fit in 8, which gives 0.
    EXPECT_EQ(MyWideToAnsi(buffer, u"abc", sizeof buffer), 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(MyWideToAnsi(buffer, u"abcdefghij", sizeof buffer), 0); // does not fit
}

TEST(MyStringTest, LastOwnerFreesTheBlockOnce) {
    // Run under the address sanitizer: a double free or a leak fails the test.
    auto* a = new CMyString("shared text");
    auto* b = new CMyString(*a);
    auto* c = new CMyString;
    *c = *b;
    // Three strings share one block by now; the text must survive until the last of them goes.
    delete a;
    delete b;
    EXPECT_STREQ(*c, "shared text");
    delete c;
}

} // namespace
