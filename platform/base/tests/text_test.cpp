// Code page conversions with the Windows buffer rules, character stepping over UTF-8, and cuts
// that never split a character.
#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace orvia::base;

namespace {

// "aé€😀": characters of 1, 2, 3 and 4 bytes (4 UTF-16 units for the first three, 2 for the last).
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

// Conversion replaces ill-formed bytes with U+FFFD, so a damaged string does not survive the round
// trip. The search also rejects a string that already holds U+FFFD, even though that is valid
// UTF-8.
bool isWellFormedUtf8(const std::string& s) {
    return utf16ToUtf8(utf8ToUtf16(s)) == s && s.find("\xEF\xBF\xBD") == std::string::npos;
}

// One call and its outcome. A cbMultiByte of -1 means the input ends at its NUL, and a cchWideChar
// of 0 asks for the size needed.
struct MbBufferCase {
    const char* name;
    int cbMultiByte; // of kMixed
    int cchWideChar;
    int expected;
    DWORD error; // when expected is 0
};

// The ten bytes of kMixed become five units, one each for a, é and € and a surrogate pair for the
// emoji, or six with the NUL. Room for four would hold only half of the pair, so the call fails
// instead of splitting it.
TEST(MultiByteToWideChar, FollowsTheBufferRules) {
    const MbBufferCase cases[] = {
        {"nul-terminated counts the NUL", -1, 0, 6, 0},
        {"explicit length has no NUL", int(kMixed.size()), 0, 5, 0},
        {"exact room", -1, 6, 6, 0},
        {"one unit short", -1, 5, 0, ERROR_INSUFFICIENT_BUFFER},
        {"surrogate pair does not fit", int(kMixed.size()), 4, 0, ERROR_INSUFFICIENT_BUFFER},
        {"zero input length", 0, 10, 0, ERROR_INVALID_PARAMETER},
        {"negative output size", -1, -1, 0, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char16_t> out(16, u'#');
        SetLastError(0);
        int r = MultiByteToWideChar(CP_ACP, 0, kMixed.c_str(), c.cbMultiByte,
                                    c.cchWideChar > 0 ? out.data() : nullptr, c.cchWideChar);
        EXPECT_EQ(r, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.expected > 0 && c.cchWideChar > 0) {
            // Five units are compared, which leaves out the NUL that the sixth one holds.
            EXPECT_EQ(std::u16string(out.data(), 5), u"a\u00e9\u20ac\U0001F600");
        }
    }
}

TEST(WideCharToMultiByte, FollowsTheBufferRules) {
    const std::u16string wide = u"a\u00e9\u20ac\U0001F600";
    // Ten bytes and the NUL; with an explicit length, as in the next call, the NUL is neither
    // converted nor counted.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr), 11);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr,
                                  nullptr),
              10);
    char out[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out, 11, nullptr, nullptr), 11);
    EXPECT_STREQ(out, kMixed.c_str());
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out, 10, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // UTF-8 takes no default character.
    BOOL used = FALSE;
    // The default character is null here, so passing the used flag is by itself enough for UTF-8
    // to refuse.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, out, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

struct InvalidUtf8Case {
    const char* name;
    std::string bytes;
    std::u16string lenient; // without MB_ERR_INVALID_CHARS
};

// One U+FFFD stands for the longest run that could still have begun a character. E2 82 is such a
// beginning and gives one mark. C0 can begin nothing, so C0 AF gives two. ED may not be followed
// by A0, so ED A0 80 gives three.
TEST(MultiByteToWideChar, ReplacesEachIllFormedSubpart) {
    const InvalidUtf8Case cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated 3-byte before ASCII", "\xE2\x82z", u"\uFFFDz"},
        {"truncated at end", "ab\xF0\x9F\x98", u"ab\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong 3-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead FF", "\xFFx", u"\uFFFDx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t out[16];
        int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), int(c.bytes.size()), out, 16);
        // The max keeps a negative result from turning into a huge unsigned length.
        EXPECT_EQ(std::u16string(out, std::size_t(std::max(n, 0))), c.lenient);
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                      int(c.bytes.size()), out, 16),
                  0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(WideCharToMultiByte, UnpairedSurrogateBecomesReplacementOrFails) {
    // Built from numbers, since a lone surrogate cannot be written as a character in a string
    // literal.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    char out[16];
    int n = WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, 16, nullptr, nullptr);
    // Six bytes: a, three for U+FFFD, b, and the NUL that the length -1 includes. The literal is
    // split because "\xBDb" would read the b as another hex digit.
    EXPECT_EQ(std::string(out, std::size_t(n)), std::string("a\xEF\xBF\xBD"
                                                            "b",
                                                            6));
    SetLastError(0);
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage1252, EveryByteRoundTrips) {
    std::string all;
    // Starts at 1, so byte b ends up at index b - 1 in wide and the total is 255.
    for (int b = 1; b < 256; ++b) {
        all += char(b);
    }
    char16_t wide[300];
    int n = MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, all.data(), int(all.size()), wide, 300);
    ASSERT_EQ(n, 255);
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC'); // euro sign
    EXPECT_EQ(wide[0x81 - 1], u'\u0081'); // undefined byte keeps its value
    EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
    char back[300];
    // Starts as TRUE so that the check at the end proves the call cleared it.
    BOOL used = TRUE;
    int m = WideCharToMultiByte(1252, 0, wide, n, back, 300, nullptr, &used);
    EXPECT_EQ(std::string(back, std::size_t(m)), all);
    EXPECT_FALSE(used);
}

TEST(CodePage932, JapaneseRoundTrips) {
    // "日本語", half-width katakana A, and the yen-less backslash of this code page.
    const std::string sjis = "\x93\xFA\x96\x7B\x8C\xEA\xB1\x5C";
    // Eight bytes become five characters: three pairs, then B1 and 5C as single bytes.
    const std::u16string expected = u"\u65E5\u672C\u8A9E\uFF71\\";
    char16_t wide[16];
    int n = MultiByteToWideChar(932, 0, sjis.data(), int(sjis.size()), wide, 16);
    EXPECT_EQ(std::u16string(wide, std::size_t(n)), expected);
    char back[16];
    int m = WideCharToMultiByte(932, 0, wide, n, back, 16, nullptr, nullptr);
    EXPECT_EQ(std::string(back, std::size_t(m)), sjis);
    EXPECT_EQ(codePageToUtf8(932, sjis), utf16ToUtf8(expected));
    EXPECT_EQ(utf8ToCodePage(932, utf16ToUtf8(expected)), sjis);
    // 0x93 opens a two-byte character, while 0xB1 is a complete half-width katakana.
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB1));
}

// A lead byte at the end of the input has no second byte: it becomes one U+FFFD, or an error when
// invalid characters are to be reported.
TEST(CodePage932, IllFormedInput) {
    const std::string lonelyLead = "a\x93";
    char16_t wide[8];
    int n = MultiByteToWideChar(932, 0, lonelyLead.data(), int(lonelyLead.size()), wide, 8);
    EXPECT_EQ(std::u16string(wide, std::size_t(n)), u"a\uFFFD");
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, lonelyLead.data(),
                                  int(lonelyLead.size()), wide, 8),
              0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WideCharToMultiByte, DefaultCharForMissingCharacters) {
    const std::u16string wide = u"x\u4E00y";
    char out[8];
    BOOL used = FALSE;
    // U+4E00 is not in code page 1252. With a null default character "?" takes its place, and used
    // reports the substitution.
    int n = WideCharToMultiByte(1252, 0, wide.data(), int(wide.size()), out, 8, nullptr, &used);
    EXPECT_EQ(std::string(out, std::size_t(n)), "x?y");
    EXPECT_TRUE(used);
    n = WideCharToMultiByte(1252, 0, wide.data(), int(wide.size()), out, 8, "*", &used);
    EXPECT_EQ(std::string(out, std::size_t(n)), "x*y");
    // The three bytes are one character, so a single "_" replaces them.
    EXPECT_EQ(utf8ToCodePage(1252, "\xE4\xB8\x80", '_'), "_");
}

TEST(CodePages, AnsiAndOemAreUtf8AndUnknownPagesFail) {
    EXPECT_EQ(GetACP(), 65001u);
    EXPECT_EQ(GetOEMCP(), 65001u);
    char16_t wide[4];
    // The result 2 is é and the NUL, as the length is given as -1.
    EXPECT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\xC3\xA9", -1, wide, 4), 2);
    EXPECT_EQ(wide[0], u'\u00E9');
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(4242, 0, "a", -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// A length of 0 marks a byte that cannot begin a character: 80 to BF only continue one, C0 and C1
// could only start overlong forms, and F5 upwards would lie beyond U+10FFFF.
TEST(Utf8, SequenceLengthOfLeadBytes) {
    const std::pair<unsigned char, int> cases[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
        {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
    };
    for (auto [byte, length] : cases) {
        EXPECT_EQ(utf8SequenceLength(byte), length) << int(byte);
    }
    // UTF-8 is the ANSI code page here, so even a byte that opens a three-byte sequence is not a
    // double-byte lead.
    EXPECT_FALSE(IsDBCSLeadByte(0xE2));
}

TEST(Utf8, CharNextAndCharPrevStepByWholeCharacters) {
    const char* s = kMixed.c_str();
    std::vector<const char*> stops{s};
    for (const char* p = s; *p;) {
        p = CharNext(p);
        stops.push_back(p);
    }
    // Five stops, at offsets 0, 1, 3, 6 and 10. The assertion comes first because the lines below
    // index them directly.
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[1] - s, 1);
    EXPECT_EQ(stops[2] - s, 3);
    EXPECT_EQ(stops[3] - s, 6);
    EXPECT_EQ(stops[4] - s, 10);
    EXPECT_EQ(CharNext(stops[4]), stops[4]); // stays on the NUL
    for (std::size_t i = stops.size() - 1; i > 0; --i) {
        EXPECT_EQ(CharPrev(s, stops[i]), stops[i - 1]);
    }
    EXPECT_EQ(CharPrev(s, s), s);
    // An ill-formed byte is one step either way.
    const char* bad = "a\x80\xE2\x82z";
    // The offsets in bad are a at 0, the stray byte at 1, the truncated sequence at 2 and 3, z at
    // 4 and the NUL at 5.
    EXPECT_EQ(CharNext(bad + 1), bad + 2);
    EXPECT_EQ(CharNext(bad + 2), bad + 4); // a truncated sequence is one step
    EXPECT_EQ(CharPrev(bad, bad + 5), bad + 4);
    EXPECT_EQ(CharPrev(bad, bad + 4), bad + 2);
    EXPECT_EQ(CharPrev(bad, bad + 2), bad + 1);
}

struct CutCase {
    int maxLength;
    const char* expected;
};

// The length counts the NUL. A length of 3 leaves two bytes, enough for a and half of é, so only a
// is copied; the emoji first fits at 11.
TEST(Utf8, LstrcpynNeverSplitsACharacter) {
    const CutCase cases[] = {
        {1, ""},
        {2, "a"},
        {3, "a"},
        {4, "a\xC3\xA9"},
        {6, "a\xC3\xA9"},
        {7, "a\xC3\xA9\xE2\x82\xAC"},
        {10, "a\xC3\xA9\xE2\x82\xAC"},
        {11, kMixed.c_str()},
        {40, kMixed.c_str()},
    };
    for (const auto& c : cases) {
        char out[64];
        // Filled with marks so that a missing NUL shows up in the comparison.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(lstrcpyn(out, kMixed.c_str(), c.maxLength), out);
        EXPECT_STREQ(out, c.expected) << c.maxLength;
    }
}

TEST(Utf8, EveryCutIsAWellFormedPrefix) {
    const std::string text = kMixed + "x\xE6\x97\xA5\xE6\x9C\xAC" + kMixed;
    // The text has 27 bytes, so the sizes run from 0 to 28, where everything fits with its NUL.
    for (std::size_t size = 0; size <= text.size() + 1; ++size) {
        char field[64];
        std::size_t n = copyTruncatedUtf8(field, size, text);
        if (size == 0) {
            // With size 0 there is no room even for a NUL, so field is not read.
            EXPECT_EQ(n, 0u);
            continue;
        }
        std::string got(field);
        EXPECT_EQ(got.size(), n);
        EXPECT_LT(n, size);
        // A cut gives up at most three bytes of a four-byte character. For size 10 there is room
        // for 9; the copy stops at 6, and 6 + 3 just reaches 9.
        EXPECT_GE(n + 3, std::min(size - 1, text.size())) << "cut more than one character";
        EXPECT_EQ(text.compare(0, n, got), 0);
        EXPECT_TRUE(isWellFormedUtf8(got)) << size;
    }
}

TEST(Utf8, ConversionsRoundTrip) {
    EXPECT_EQ(utf8ToUtf16(kMixed), u"a\u00e9\u20ac\U0001F600");
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(kMixed)), kMixed);
    EXPECT_EQ(utf8ToUtf16("\xFF"), u"\uFFFD");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

struct CompareCase {
    const char* a;
    const char* b;
    int cmpi;
    int cmp;
};

// The expected results show lstrcmp ordering by letter first and using case only to break a tie,
// lower case first: "a" comes before "B", and "abc" before "ABC". lstrcmpi calls such a tie equal.
TEST(Utf8, Comparisons) {
    const CompareCase cases[] = {
        {"abc", "ABC", 0, -1},
        {"abc", "abd", -1, -1},
        {"a", "B", -1, -1},
        {"Z", "a", 1, 1},
        {"\xC3\x89"
         "cole",
         "\xC3\xA9"
         "COLE",
         0, 1},
        {"ab", "abc", -1, -1},
        {"", "", 0, 0},
        {"Setup.INI", "setup.ini", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi) << c.a << " " << c.b;
        // Swapping the arguments must give exactly the negated result, so the order does not
        // depend on the side.
        EXPECT_EQ(lstrcmpi(c.b, c.a), -c.cmpi) << c.b << " " << c.a;
        EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(lstrcmp(c.b, c.a), -c.cmp) << c.b << " " << c.a;
    }
}

TEST(Utf8, CaseMappingBeyondAscii) {
    char text[] = "stra\xC3\x9F"
                  "e \xC3\xA9t\xC3\xA9 \xCE\xB1 \xC4\xB1";
    // The mapping works in place, which suits é and α because their capitals take two bytes as
    // well.
    CharUpper(text);
    // ß has no one-character uppercase; the dotless i would shrink to "I": both stay.
    EXPECT_STREQ(text, "STRA\xC3\x9F"
                       "E \xC3\x89T\xC3\x89 \xCE\x91 \xC4\xB1");
    CharLower(text);
    EXPECT_STREQ(text, "stra\xC3\x9F"
                       "e \xC3\xA9t\xC3\xA9 \xCE\xB1 \xC4\xB1");
    // A character value passed in place of a pointer asks for that one character to be mapped, and
    // the result comes back in the pointer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(CharUpper(reinterpret_cast<LPSTR>('q'))),
              std::uintptr_t('Q'));
    char buffer[] = "abcdef";
    EXPECT_EQ(CharUpperBuff(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "ABCdef");
}

TEST(Utf8, WsprintfStopsAt1024BytesOnACharacterBoundary) {
    char out[1100];
    EXPECT_EQ(wsprintf(out, "%s-%d", "x", 42), 4);
    EXPECT_STREQ(out, "x-42");
    std::string longText(1023, 'a');
    longText += "\xC3\xA9";
    // 1023 letters and the two bytes of é make 1025. Stopping at 1024 would split é, so it is
    // dropped whole and 1023 is returned.
    EXPECT_EQ(wsprintf(out, "%s", longText.c_str()), 1023);
    EXPECT_EQ(std::strlen(out), 1023u);
}

} // namespace
