// The locale's country, the shell's documents folder, the folder maker and the memory status.
#include "platform/base/errors.h"
#include "platform/base/known_folders.h"
#include "platform/base/locale.h"
#include "platform/base/make_folders.h"
#include "platform/base/memory_status.h"
#include "platform/base/sysroot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Fixture for tests that change the process's locale variables. They outlive a test body, so
// TearDown clears them even after a failed assertion has returned early. Values that were set
// before the test are not put back.
class LocaleVariables : public ::testing::Test {
protected:
    void TearDown() override {
        // These are the names that set() writes; a variable added there has to be cleared here
        // too.
        for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
            unsetenv(name);
    }
    // The last argument of setenv, 1, replaces a value that is already there. An empty string
    // leaves a variable set but empty, which the tests use to let the next variable decide.
    static void set(const char* all, const char* paper, const char* lang) {
        setenv("LC_ALL", all, 1);
        setenv("LC_PAPER", paper, 1);
        setenv("LANG", lang, 1);
    }
};

TEST_F(LocaleVariables, CountryIsWhatWindowsAnswersForTheTerritory) {
    struct Case {
        const char* locale;
        int country; // 0: the locale cannot be read
    } cases[] = {
        {"en_US.UTF-8", 1},
        {"en_CA.UTF-8", 2},
        {"fr_CA", 2},
        {"de_DE.UTF-8@euro", 49},
        {"ja_JP.UTF-8", 81},
        {"es_MX", 52},
        {"es_GT.UTF-8", 502},
        {"pt_BR", 55},
        {"en_GB.ISO-8859-1", 44},
        {"de_ch.utf8", 41},
        {"C", 1},
        {"POSIX", 1},
        {"C.UTF-8", 1},
        {"", 1},
        {"de", 0},
        {"xx_ZZ.UTF-8", 0},
        {"en_", 0},
        {"en_U", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Each name is tried twice: passed straight to the helper, then placed in LC_ALL and asked
        // for through GetLocaleInfoA.
        EXPECT_EQ(orvia::base::windowsCountryOfLocale(c.locale), c.country);
        set(c.locale, "", "");
        // Seven marks and a NUL. A failed call has to leave the first mark in place, and the
        // longest answer, "502", needs only four bytes.
        char text[8] = "#######";
        // A null buffer of size 0 asks for the size needed, with the NUL counted: "49" gives 3.
        int needed = GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
        if (c.country == 0) {
            EXPECT_EQ(needed, 0);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            continue;
        }
        std::string expected = std::to_string(c.country);
        // Stops the test on a wrong size, because needed - 1 is used as a buffer size below. The
        // shortest answer, "1", needs 2, so needed - 1 stays above 0 and is not taken as another
        // size query.
        ASSERT_EQ(needed, int(expected.size() + 1));
        // One byte short: nothing written, the buffer error.
        EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text, needed - 1), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(text[0], '#');
        EXPECT_EQ(GetLocaleInfo(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text, needed), needed);
        EXPECT_EQ(std::string(text), expected);
    }
}

// The first variable that is not empty decides. "C" counts as a value, so the fourth case gives 1
// although both other variables name Germany; with all three empty the answer is 1 as well.
TEST_F(LocaleVariables, AllBeforePaperBeforeLang) {
    struct Case {
        const char *all, *paper, *lang;
        int country;
    } cases[] = {
        {"de_DE.UTF-8", "en_US", "fr_FR", 49},
        {"", "en_CA.UTF-8", "fr_FR", 2},
        {"", "", "fr_FR.UTF-8", 33},
        {"C", "de_DE", "de_DE", 1},
        {"", "", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.all << "/" << c.paper << "/" << c.lang);
        set(c.all, c.paper, c.lang);
        char text[8] = {};
        ASSERT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text, sizeof text), 0);
        EXPECT_EQ(std::atoi(text), c.country);
    }
}

// C library time formats as pictures: every field, flags and widths ignored, literal letters
// quoted, fields without a picture left out; the C locale's time and date pictures.
TEST_F(LocaleVariables, TimeFormatsBecomePictures) {
    // A literal letter is quoted because the picture would otherwise read it as a field: the "h"
    // in "%k h %M" becomes 'h', while 年 stays bare. An apostrophe is doubled. When %Z is left out,
    // the blank before it goes too, so "%H:%M:%S %Z" ends at "ss". A lone % stays as it is.
    const struct {
        const char* format;
        const char* picture;
    } cases[] = {
        {"%H:%M:%S", "HH:mm:ss"},
        {"%I:%M:%S %p", "hh:mm:ss tt"},
        {"%l.%M %P", "h.mm tt"},
        {"%T", "HH:mm:ss"},
        {"%R", "HH:mm"},
        {"%r", "hh:mm:ss tt"},
        {"%k h %M", "H 'h' mm"},
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%-d/%-m/%y", "d/M/yy"},
        {"%e %b %Y", "d MMM yyyy"},
        {"%A, %B %d", "dddd, MMMM dd"},
        {"%D", "MM/dd/yy"},
        {"%F", "yyyy-MM-dd"},
        {"%H:%M:%S %Z", "HH:mm:ss"},
        {"%Y年%m月%d日", "yyyy年MM月dd日"},
        {"%H'%M", "HH''mm"},
        {"100%%", "100%"},
        {"%", "%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(orvia::base::pictureOfStrftime(c.format), c.picture);
    }
    set("C", "", "");
    char text[32] = {};
    ASSERT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_STIMEFORMAT, text, sizeof text), 0);
    EXPECT_STREQ(text, "HH:mm:ss");
    ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, text, sizeof text), 0);
    EXPECT_STREQ(text, "MM/dd/yy");
    // "HH:mm:ss" needs nine bytes with its NUL, so a size of 4 is refused rather than filled with
    // a shortened picture.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, text, 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

// Refusals cover a locale number other than the two defaults, a field that is not served, and a
// null buffer given with a size other than 0.
TEST(Locale, OtherQuestionsAreRefused) {
    char text[8] = {};
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_ICOUNTRY, text, sizeof text), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, 0x0002, text, sizeof text), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, nullptr, 8), 0);
}

// Number texts in a given form: grouping from the right (three, or three then twos), rounding
// half up on the digits, leading zero, the five minus forms; values that are not numbers and
// short buffers are refused.
TEST(NumberFormat, FormsRoundingAndRefusals) {
    // Writable arrays, because the separator members of NUMBERFMTA are pointers to non-const
    // characters.
    char dot[] = ".", comma[] = ",", blank[] = " ";
    // The members are fraction digits, leading zero, grouping, decimal separator, thousands
    // separator and minus form.
    const NUMBERFMTA english{2, 1, 3, dot, comma, 1};
    const NUMBERFMTA german{2, 1, 3, comma, dot, 1};
    // Grouping 32 means three digits and then twos. With one fraction digit, -1234567.25 rounds to
    // 1234567.3, is grouped as 12,34,567.3 and gets parentheses from minus form 0.
    const NUMBERFMTA indian{1, 0, 32, dot, comma, 0};
    // Grouping 0 leaves the digits together. No fraction digits turn 12.5 into 13, and minus form
    // 4 puts a blank and the sign behind it: "13 -".
    const NUMBERFMTA plain{0, 1, 0, dot, blank, 4};
    struct Case {
        const char* value;
        const NUMBERFMTA* form;
        const char* text; // null: refused
    } cases[] = {
        {"1234567.891", &english, "1,234,567.89"},
        {"1234567.891", &german, "1.234.567,89"},
        {"-1234567.25", &indian, "(12,34,567.3)"},
        {"9.995", &english, "10.00"},
        {"-0.004", &english, "0.00"},
        {".5", &english, "0.50"},
        {".5", &indian, ".5"},
        {"-12.5", &plain, "13 -"},
        {"999", &english, "999.00"},
        {"007", &plain, "7"},
        {"", &english, nullptr},
        {"1.2.3", &english, nullptr},
        {"1e5", &english, nullptr},
        {"--1", &english, nullptr},
        {"-", &english, nullptr},
    };
    // Two rows guard the rounding: 9.995 carries through every digit to 10.00, and -0.004 rounds
    // to zero and loses its minus sign.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        char out[64] = {};
        const int n = GetNumberFormatA(0, 0, c.value, c.form, out, sizeof out);
        if (!c.text) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            continue;
        }
        EXPECT_EQ(std::string(out), c.text);
        // The result counts the NUL, so "10.00" returns 6, and a size query with a null buffer has
        // to return the same number.
        EXPECT_EQ(n, int(std::strlen(c.text) + 1));
        EXPECT_EQ(GetNumberFormatA(0, 0, c.value, c.form, nullptr, 0), n);
        char shorter[64] = "#";
        // One byte short must leave the buffer untouched. The shortest text, "7", gives n = 2, so
        // the size passed is never 0, which would ask for the size instead.
        EXPECT_EQ(GetNumberFormatA(0, 0, c.value, c.form, shorter, n - 1), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(shorter[0], '#');
    }
    // The user's form: the C library's numeric locale with two fraction digits.
    ::setenv("LC_ALL", "C", 1);
    char out[32] = {};
    ASSERT_GT(GetNumberFormatA(LOCALE_USER_DEFAULT, 0, "1234.5", nullptr, out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "1234.50") << "no grouping in the C locale";
    ::unsetenv("LC_ALL");
    // A null form is not enough by itself: the locale 0x0409 and the flags value 1 are each
    // refused.
    EXPECT_EQ(GetNumberFormatA(0x0409, 0, "1", nullptr, out, sizeof out), 0);
    EXPECT_EQ(GetNumberFormatA(0, 1, "1", nullptr, out, sizeof out), 0);
}

// The expected paths are built from the current sysroot, so the test depends on no fixed location.
// The common folder lies under "All Users", not in the current user's profile.
TEST(KnownFolders, EachFolderIsInTheSysrootsProfiles) {
    const struct {
        int folder;
        fs::path expected;
    } cases[] = {
        {CSIDL_PERSONAL, orvia::base::userProfileDirectory() / "Documents"},
        {CSIDL_APPDATA, orvia::base::userProfileDirectory() / "AppData"},
        {CSIDL_COMMON_APPDATA, orvia::base::sysroot() / "users" / "All Users" / "AppData"},
    };
    // SHGetFolderPath takes no buffer size; its contract is that the caller provides MAX_PATH
    // characters.
    char path[MAX_PATH] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(SHGetFolderPath(nullptr, c.folder, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(fs::path(path), c.expected);
    }
    // An unsupported folder number and a null output buffer both give E_INVALIDARG.
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x0027, nullptr, SHGFP_TYPE_CURRENT, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, nullptr),
              E_INVALIDARG);
}

TEST(MakeFolders, MakesEveryFolderUpToTheLastSeparator) {
    // ORVIA_TEST_TMP has to be set before the run, since a path cannot be built from the null that
    // getenv returns otherwise.
    const fs::path root = fs::path(std::getenv("ORVIA_TEST_TMP")) / "mkpath";
    const std::string base = root.string();
    // Windows separators, a trailing name that is not made, a folder that exists already.
    EXPECT_TRUE(MakeSureDirectoryPathExists((base + "\\a\\b\\c\\").c_str()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    // a/b is left from the first call, so only d is new. The text after the last separator is
    // taken as a file name and is not created.
    EXPECT_TRUE(MakeSureDirectoryPathExists((base + "/a/b/d/file.txt").c_str()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/d"));
    EXPECT_FALSE(fs::exists(root / "a/b/d/file.txt"));
    // Without a separator there is no folder to make, and that counts as success.
    EXPECT_TRUE(MakeSureDirectoryPathExists("no-separator"));
    // A file in the way of a folder fails.
    std::ofstream(root / "a/plain") << "x";
    // The temporary stream above is closed at the end of its statement, so the file "plain"
    // already exists when the call needs a folder of that name.
    EXPECT_FALSE(MakeSureDirectoryPathExists((base + "/a/plain/sub/").c_str()));
    EXPECT_FALSE(MakeSureDirectoryPathExists(nullptr));
}

TEST(MemoryStatus, ReportsThisMachine) {
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    // The structure starts zeroed, so the call itself has to fill in its length.
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    // 16 shifted left by 20 is 16,777,216 bytes, a low bound that only rules out zero or a wrong
    // unit.
    EXPECT_GT(status.dwTotalPhys, SIZE_T(16) << 20);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
    GlobalMemoryStatus(nullptr); // no crash
}

} // namespace
