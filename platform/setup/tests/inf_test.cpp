// The INF reader: fields, keys, quotes, substitutions, comments and continued lines as a
// printer class INF writes them, and the files it refuses.
#include "platform/base/errors.h"
#include "platform/setup/inf.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These tests write INF text to disk, open it through the Setup API and compare what the reader
// gives back with expected fields, counts and error codes. A find call or an index call fills an
// INFCONTEXT, and the field readers and the helpers here then work from that context. One test
// takes an ordinary printer INF, one takes signature styles, encodings and refused files, and one
// takes long lines, repeated sections and runaway substitutions. The temporary directory is made
// once and shared by every call, so a repeated file name overwrites the earlier file.
fs::path writeInf(const std::string& name, const std::string& text) {
    static fs::path dir = orvia::testing::makeTempDirectory("inf");
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

// Field 0 is the key, and SetupGetFieldCount does not count it, so the loop runs up to and
// including the count. A line without a key gives its first value at index 0 and again as field 1
// only when it has a single value, as "second" does below.
std::vector<std::string> fieldsOf(const INFCONTEXT& c) {
    std::vector<std::string> out;
    for (DWORD i = 0; i <= SetupGetFieldCount(&c); ++i) {
        char text[256] = {};
        EXPECT_TRUE(SetupGetStringField(&c, i, text, sizeof text, nullptr));
        out.emplace_back(text);
    }
    return out;
}

std::string multiSz(const INFCONTEXT& c, DWORD index) {
    char buffer[512];
    DWORD need = 0;
    if (!SetupGetMultiSzField(&c, index, buffer, sizeof buffer, &need)) {
        return "<none>";
    }
    return std::string(buffer, need);
}

// Each line serves a check in the first test: the byte order mark and leading comment must be
// skipped, the backslash joins two physical lines into one, and the comma inside the quoted
// monitor value must not split it. The %Maker% and %Plain% strings are defined after their use, so
// substitution cannot depend on the order of sections.
const char* kPrinterInf = "\xEF\xBB\xBF"
                          "; a printer class INF\n"
                          "[Version]\n"
                          "Signature=\"$Windows NT$\"\n"
                          "Class=Printer\n"
                          "[Manufacturer]\n"
                          "%Maker% = Models ; the models section\n"
                          "[Models]\n"
                          "\"Orv MF 4250\" = MF4250, USBPRINT\\OrvMF4250, \\\n"
                          "    LPTENUM\\OrvMF4250\n"
                          "%Plain% = PLAIN.GPD\n"
                          "[MF4250]\n"
                          "CopyFiles = @drv.dll, Files\n"
                          "LanguageMonitor = \"Orv Monitor,portwatch.dll\"\n"
                          "Attributes = 0x40\n"
                          "Count = 12\n"
                          "Name = \"He said \"\"hi\"\"\", 100%%\n"
                          "[Strings]\n"
                          "Maker = \"Arventa\"\n"
                          "Plain = \"Plain Model\"\n";

} // namespace

TEST(InfReader, LinesKeysAndFieldsAsAPrinterInfHasThem) {
    fs::path path = writeInf("printer.inf", kPrinterInf);
    HINF inf = SetupOpenInfFile(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf, INVALID_HANDLE_VALUE_HINF);
    struct Case {
        const char* section;
        const char* key;
        std::vector<std::string> fields;
    };
    // A null key takes the first line of the section. The lower-case "models" and "copyfiles" show
    // that lookup ignores case, while field 0 still returns the key as the file spells it. In the
    // Name line a doubled quote becomes one quote, and 100%% becomes 100%.
    const Case cases[] = {
        {"Manufacturer", nullptr, {"Arventa", "Models"}},
        {"models", nullptr, {"Orv MF 4250", "MF4250", "USBPRINT\\OrvMF4250", "LPTENUM\\OrvMF4250"}},
        {"MF4250", "copyfiles", {"CopyFiles", "@drv.dll", "Files"}},
        {"MF4250", "LanguageMonitor", {"LanguageMonitor", "Orv Monitor,portwatch.dll"}},
        {"MF4250", "Name", {"Name", "He said \"hi\"", "100%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        INFCONTEXT ctx{};
        ASSERT_TRUE(SetupFindFirstLine(inf, c.section, c.key, &ctx));
        EXPECT_EQ(fieldsOf(ctx), c.fields);
    }
    INFCONTEXT ctx{};
    ASSERT_TRUE(SetupFindFirstLine(inf, "Models", nullptr, &ctx));
    // The same context is passed as input and output, so the reader has to finish with the old
    // position before it stores the new one.
    ASSERT_TRUE(SetupFindNextLine(&ctx, &ctx));
    EXPECT_EQ(fieldsOf(ctx), (std::vector<std::string>{"Plain Model", "PLAIN.GPD"}));
    EXPECT_FALSE(SetupFindNextLine(&ctx, &ctx));
    // The five lines are CopyFiles, LanguageMonitor, Attributes, Count and Name. A section that
    // does not exist gives -1, which keeps it apart from a count of zero.
    EXPECT_EQ(SetupGetLineCount(inf, "MF4250"), 5);
    EXPECT_EQ(SetupGetLineCount(inf, "Nowhere"), -1);

    ASSERT_TRUE(SetupFindFirstLine(inf, "MF4250", "CopyFiles", &ctx));
    // The explicit length keeps the embedded NULs: "@drv.dll" and its NUL take 9 characters,
    // "Files" and its NUL take 6, and the NUL that ends the list makes 16.
    EXPECT_EQ(multiSz(ctx, 1), std::string("@drv.dll\0Files\0\0", 16));
    ASSERT_TRUE(SetupFindFirstLine(inf, "MF4250", "Attributes", &ctx));
    INT value = 0;
    ASSERT_TRUE(SetupGetIntField(&ctx, 1, &value));
    EXPECT_EQ(value, 0x40);
    ASSERT_TRUE(SetupFindFirstLine(inf, "MF4250", "Count", &ctx));
    ASSERT_TRUE(SetupGetIntField(&ctx, 1, &value));
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(SetupFindFirstLine(inf, "MF4250", "Name", &ctx));
    // The field exists but its text is not a number, so the failure is reported as invalid data
    // and not as a missing line.
    EXPECT_FALSE(SetupGetIntField(&ctx, 1, &value));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    char small[4];
    DWORD need = 0;
    EXPECT_FALSE(SetupGetStringField(&ctx, 1, small, sizeof small, &need));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The needed size counts the terminator: He said "hi" is 12 characters after unquoting, plus
    // one NUL. The size is reported even though the 4-byte buffer is refused.
    EXPECT_EQ(need, 13u);
    EXPECT_FALSE(SetupGetStringField(&ctx, 9, small, sizeof small, &need));
    EXPECT_FALSE(SetupFindFirstLine(inf, "MF4250", "Missing", &ctx));
    EXPECT_EQ(GetLastError(), ERROR_LINE_NOT_FOUND);
    SetupCloseInfFile(inf);
}

TEST(InfReader, StylesEncodingsAndRefusals) {
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[Version]\r\nSignature=$CHICAGO$\r\n[S]\r\nk=v\u00e9\r\n")) {
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    struct Case {
        const char* name;
        std::string text;
        DWORD style;
        bool opens;
        DWORD error;
    };
    // The first two cases hold the same text and differ only in the style asked for: without a
    // signature the Windows 2000 style alone refuses the file, and adding the old style lets it
    // open. The error value matters only in cases that do not open.
    const Case cases[] = {
        {"no signature, Windows 2000 style", "[S]\nk=v\n", INF_STYLE_WIN4, false,
         ERROR_WRONG_INF_STYLE},
        {"no signature, either style", "[S]\nk=v\n", INF_STYLE_WIN4 | INF_STYLE_OLDNT, true, 0},
        {"UTF-16 with its mark", utf16, INF_STYLE_WIN4, true, 0},
        {"an unclosed section name", "[Version\nSignature=$Windows NT$\n", INF_STYLE_OLDNT, false,
         ERROR_BAD_SECTION_NAME_LINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = writeInf("style.inf", c.text);
        HINF inf = SetupOpenInfFile(path.c_str(), nullptr, c.style, nullptr);
        EXPECT_EQ(inf != INVALID_HANDLE_VALUE_HINF, c.opens);
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        INFCONTEXT ctx{};
        ASSERT_TRUE(SetupFindFirstLine(inf, "S", "k", &ctx));
        char text[32] = {};
        ASSERT_TRUE(SetupGetStringField(&ctx, 1, text, sizeof text, nullptr));
        // Text read from a UTF-16 file comes back as UTF-8, so the single unit 00E9 is expected as
        // the two bytes C3 A9.
        EXPECT_STREQ(text, c.text == utf16 ? "v\xC3\xA9" : "v");
        SetupCloseInfFile(inf);
    }
    EXPECT_EQ(SetupOpenInfFile("/nonexistent/x.inf", nullptr, INF_STYLE_WIN4, nullptr),
              INVALID_HANDLE_VALUE_HINF);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    INFCONTEXT ctx{};
    EXPECT_FALSE(SetupFindFirstLine(INVALID_HANDLE_VALUE_HINF, "S", nullptr, &ctx));
}

TEST(InfReader, LongLinesSectionsWrittenTwiceAndStringsKeepTheirPlaces) {
    // Makes 40 values in which every third one, starting with the first, is empty. Value i is
    // field i + 1, because field 0 is the key.
    std::string longLine = "Files=";
    for (int i = 0; i < 40; ++i) {
        longLine += (i ? "," : "") + (i % 3 ? "f" + std::to_string(i) : std::string());
    }
    // Section A appears three times with differing case, and Name is defined twice in [Strings].
    // The expected lines show that the first definition wins, that names match without regard to
    // case, and that an unknown or unclosed %name% stays as written.
    const std::string text = "[Version]\nSignature=$Windows NT$\n"
                             "[A]\nfirst = %NAME%, %name%x, %missing%, 50%%, %unclosed\n" +
                             longLine +
                             "\n[B]\nb=1\n[a]\nsecond\n[Strings]\nName=\"Orv\"\nNAME=later\n"
                             "[A]\nthird=%Name%\n";
    fs::path path = writeInf("shapes.inf", text);
    HINF inf = SetupOpenInfFile(path.c_str(), nullptr, INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf, INVALID_HANDLE_VALUE_HINF);
    // The lines of [A] in the file's order, wherever its headers stand.
    EXPECT_EQ(SetupGetLineCount(inf, "A"), 4);
    // The empty second entry only holds the place of the long line, which the loop checks
    // separately at index 1.
    const std::vector<std::vector<std::string>> lines = {
        {"first", "Orv", "Orvx", "%missing%", "50%", "%unclosed"},
        {},
        {"second", "second"},
        {"third", "Orv"},
    };
    for (DWORD i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        INFCONTEXT ctx{};
        ASSERT_TRUE(SetupGetLineByIndex(inf, "a", i, &ctx));
        if (i == 1) {
            EXPECT_EQ(SetupGetFieldCount(&ctx), 40u);
            char field[16] = {};
            // Field 35 holds value 34, which is "f34"; field 34 holds value 33, which is empty
            // because 33 divides by 3. An empty field inside the line still reads successfully,
            // unlike field 41, which lies past the end.
            ASSERT_TRUE(SetupGetStringField(&ctx, 35, field, sizeof field, nullptr));
            EXPECT_STREQ(field, "f34");
            ASSERT_TRUE(SetupGetStringField(&ctx, 34, field, sizeof field, nullptr));
            EXPECT_STREQ(field, "");
            std::string all;
            for (int n = 0; n < 40; ++n) {
                if (n % 3) {
                    all += "f" + std::to_string(n) + '\0';
                }
            }
            // Field 30 is value 29, so the list starts at "f29". Empty values are left out, as an
            // empty string would end a multi-string list early: after "f29" comes "f31".
            EXPECT_EQ(multiSz(ctx, 30), all.substr(all.find("f29")) + '\0');
            EXPECT_FALSE(SetupGetStringField(&ctx, 41, field, sizeof field, nullptr));
        } else {
            EXPECT_EQ(fieldsOf(ctx), lines[i]);
        }
    }
    INFCONTEXT ctx{};
    ASSERT_TRUE(SetupFindFirstLine(inf, "A", "THIRD", &ctx));
    // Line numbers start at 0 and run across all three parts of the section, so the line under the
    // last header is number 3.
    EXPECT_EQ(ctx.Line, 3u);
    ASSERT_TRUE(SetupFindFirstLine(inf, "A", nullptr, &ctx));
    ASSERT_TRUE(SetupFindNextMatchLine(&ctx, "third", &ctx));
    EXPECT_EQ(ctx.Line, 3u);
    EXPECT_FALSE(SetupGetLineByIndex(inf, "A", 4, &ctx));
    // [Strings] itself stays as written.
    ASSERT_TRUE(SetupFindFirstLine(inf, "Strings", "name", &ctx));
    EXPECT_EQ(fieldsOf(ctx), (std::vector<std::string>{"Name", "Orv"}));
    SetupCloseInfFile(inf);

    // A few strings named many times would make more than a small multiple of the file.
    std::string many = "[Strings]\nbig=\"" + std::string(4000, 'x') + "\"\n[S]\nk=";
    for (int i = 0; i < 2000; ++i) {
        many += "%big%";
    }
    path = writeInf("expands.inf", many + "\n");
    EXPECT_EQ(SetupOpenInfFile(path.c_str(), nullptr, INF_STYLE_OLDNT, nullptr),
              INVALID_HANDLE_VALUE_HINF);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}
