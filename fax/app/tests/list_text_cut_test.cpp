// Cell texts cut to their column and record fields read as text: each cut keeps whole UTF-8
// characters, checked against iconv's reading of the result.
#include "fax/app/list_text_cut.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace orvia::faxapp {
namespace {

// Whether iconv reads the bytes as UTF-8 without complaint.
bool iconvAcceptsUtf8(const std::string& text) {
    // The bytes go through a file to the iconv program, so the check does not share the tested
    // code's idea of a character. It needs iconv on the path: without it the command fails and
    // each text counts as invalid.
    char name[] = "/tmp/cutXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::string command = std::string("iconv -f UTF-8 -t UTF-32 ") + name + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    std::remove(name);
    return status == 0;
}

// Ten pixels a character, whatever its bytes.
int charExtent(const std::string& text) {
    int n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "ü" is 10 pixels
    // wide although it has two bytes.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n * 10;
}

TEST(ListTextCut, CellsShortenToTheirColumnAtWholeCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        int offset;
        std::string expected;
    };
    // The offset counts against the width: "abcd" needs 12 + 40 = 52. One pixel short, "abcdef"
    // has 59 left; the dots take 30, and 29 hold two characters. The dots are shown even where
    // they do not fit, but empty text stays empty.
    const Case cases[] = {
        {"fits exactly", "abcd", 52, 12, "abcd"},
        {"one pixel short", "abcdef", 12 + 60 - 1, 12, "ab..."},
        {"empty", "", 0, 12, ""},
        {"narrower than the dots", "abcdef", 5, 4, "..."},
        {"room for two", "abcdef", 4 + 20 + 30, 4, "ab..."},
        {"umlauts kept whole", "Müller Grüße", 4 + 50 + 30, 4, "Mülle..."},
        {"three-byte characters", "日本語のテキスト", 12 + 30 + 30, 12, "日本語..."},
        {"four-byte characters", "a😀😀😀😀😀😀", 4 + 30 + 30, 4, "a😀😀..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = MakeShortString(c.text, c.width, c.offset, charExtent);
        EXPECT_EQ(shown, c.expected);
        EXPECT_TRUE(iconvAcceptsUtf8(shown));
    }
}

TEST(ListTextCut, LongTextsAreBoundedByTheColumnNotByABuffer) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "ä";
    std::string shown = MakeShortString(text, 4 + 3000, 4, charExtent);
    // The column has room for 300 characters, so 297 of the 2000 are kept and the dots fill the
    // rest exactly.
    EXPECT_EQ(charExtent(shown), 3000);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_TRUE(iconvAcceptsUtf8(shown));
}

TEST(ListTextCut, FieldsFilledToTheirWidthLoseAHalfCharacter) {
    struct Case {
        const char* name;
        std::string bytes; // the field, width = its size
        std::string expected;
    };
    // A field may fill its width without a terminator, so its size must bound the reading. Strings
    // with a zero inside or a broken last character are built with an explicit length, which keeps
    // the bytes after the zero.
    const Case cases[] = {
        {"terminated", std::string("ab\0cd", 5), "ab"},
        {"full ascii", "abcd", "abcd"},
        {"full, ends in a whole two-byte char", "abü", "abü"},
        {"full, ends in half a two-byte char", std::string("abc\xC3", 4), "abc"},
        {"full, ends in two thirds of a three-byte char", std::string("a\xE6\x97", 3), "a"},
        {"full, ends in a whole three-byte char", "a日", "a日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = FieldText(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(iconvAcceptsUtf8(text));
    }
    // "ü" takes bytes 2 and 3, so a limit of 3 would split it and gives "Gr", while 4 keeps it
    // whole. A limit beyond the text changes nothing.
    EXPECT_EQ(CutAtCharacter("Grüße", 3), "Gr");
    EXPECT_EQ(CutAtCharacter("Grüße", 4), "Grü");
    EXPECT_EQ(CutAtCharacter("ab", 9), "ab");
}

} // namespace
} // namespace orvia::faxapp
