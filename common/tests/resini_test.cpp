// CResIni without windows: the INI rules, texts with their resource fallback, layout and
// column values, fonts, tooltips and accelerators.
#include "common/ResIni.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// The serial number gives each call its own file name. Binary mode keeps "\r\n" and NUL bytes
// exactly as the test wrote them, which the line-ending and NUL cases rely on.
std::string writeIni(const std::string& content) {
    static int serial = 0;
    auto path =
        orvia::testing::makeTempDirectory("ini") / ("lang" + std::to_string(++serial) + ".ini");
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// Reads a text with "<default>" as the answer for a missing key, so that a missing key and an
// empty value can be told apart. The buffer starts out filled with 0x55. For a size of 0 it is
// returned whole, since no terminator can be expected in it and the caller wants to see whether it
// was touched.
std::string read(CResIni& r, const char* section, const char* key, DWORD size = 518,
                 DWORD* result = nullptr) {
    std::string buffer(size + 1, '\x55');
    DWORD got = r.IniReadString(section, key, "<default>", buffer.data(), size);
    if (result) {
        *result = got;
    }
    return size ? std::string(buffer.c_str()) : buffer;
}

// Each line stands for one lookup rule, with both "\r\n" and "\n" endings. The literal is split
// before the "e" of the UTF-8 text because a hex escape would otherwise take that letter as
// another digit.
const char* const kIni = "IDS_EARLY=before any section\r\n"
                         "[Message]\r\n"
                         "IDS_A = Hello  \r\n"
                         "IDS_A=second\r\n"
                         " IDS_B=indented key\r\n"
                         ";IDS_C=comment\r\n"
                         "IDS_LF=Line1\\nLine2\\tTab\\rCR\r\n"
                         "IDS_EQ=a=b;c\r\n"
                         "IDS_EMPTY=\r\n"
                         "IDS_NUM=12abc\r\n"
                         "IDS_NEG=  -7\r\n"
                         "IDS_WORD=abc\r\n"
                         "IDS_QUOTED=\"  Hi\r\n"
                         "IDS_UTF8=Gr\xC3\xBC\xC3\x9F"
                         "e\r\n"
                         "no equals here\r\n"
                         "[Other] trailing text\n"
                         "IDS_D=other section\n"
                         "[Message]\n"
                         "IDS_D=found further down\n"
                         "IDS_A=third\n"
                         "[Broken\n"
                         "[Broken=value\n";

// The lookup compares section and key names byte for byte and keeps the value as it stands, apart
// from blanks before it and the escapes \n, \t and \r. The first matching line wins: IDS_A is
// "Hello  ", not "second" or "third".
TEST(ResIniEngineTest, KeyLookupRules) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"Message", "IDS_A", "Hello  "},   // trailing blanks kept, first line wins
        {"Message", "idS_a", "<default>"}, // names are exact
        {"Message", "IDS_B", "<default>"}, // a blank before the name
        {"Message", " IDS_B", "indented key"},
        {"Message", ";IDS_C", "<default>"}, // comments never match
        {"Message", "IDS_LF", "Line1\nLine2\tTab\rCR"},
        {"Message", "IDS_EQ", "a=b;c"}, // no inline comments
        {"Message", "IDS_EMPTY", ""},
        {"Message", "IDS_D", "found further down"}, // a later section of the same name
        {"Other", "IDS_D", "other section"},        // text after "]" is ignored
        {"", "IDS_EARLY", "<default>"},             // lines before the first section
        {"Message", "no equals here", "<default>"},
        {"Message", "IDS_UTF8",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"Broken", "x", "<default>"},
        {"Message", "[Broken", "value"}, // "[" without "]" and with "=" is a key
        {"Nowhere", "IDS_A", "<default>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(read(r, c.section, c.key), c.expected);
    }
}

// A number is read from the start of the value up to the first character that does not fit:
// "12abc" gives 12. A value without digits gives 0, while the default of 5 is returned for a
// missing key.
TEST(ResIniEngineTest, IntegersAndBuffers) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    EXPECT_EQ(r.IniReadInt("Message", "IDS_NUM", 5), 12);
    EXPECT_EQ(r.IniReadInt("Message", "IDS_WORD", 5), 0);
    EXPECT_EQ(r.IniReadInt("Message", "IDS_NEG", 5), -7);
    EXPECT_EQ(r.IniReadInt("Message", "IDS_MISSING", 5), 5);

    std::string big = "[Message]\nIDS_BIG=" + std::string(600, 'x') + "\n";
    ASSERT_EQ(r.InitIniFile(writeIni(big).c_str()), 0);
    DWORD result = 0;
    // With a size of 518 there is room for 517 characters and the NUL. The result is the size the
    // whole text needs, 600 + 1 = 601, so a caller can detect the cut by comparing it with its
    // buffer size.
    EXPECT_EQ(read(r, "Message", "IDS_BIG", 518, &result), std::string(517, 'x'));
    EXPECT_EQ(result, 601u);
    // A size of 0 writes nothing, not even a NUL, yet still reports the needed 601 bytes.
    std::string untouched = read(r, "Message", "IDS_BIG", 0, &result);
    EXPECT_EQ(untouched[0], '\x55');
    EXPECT_EQ(result, 601u);
    // A cut never splits a character: 3 bytes of room for "ü" (2) + "ß" (2) gives "ü".
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    EXPECT_EQ(read(r, "Message", "IDS_UTF8", 5), "Gr\xC3\xBC");
}

// A failed load returns -1 and leaves the object usable: lookups simply give their defaults. The
// NUL case at the end passes an explicit length, because a std::string built from the bare literal
// would stop at the NUL and repeat the empty-file case.
TEST(ResIniEngineTest, MissingOrEmptyFileAnswersWithDefaults) {
    CResIni r;
    // A good file is loaded first, so the defaults below also show that a failed load drops the
    // earlier content.
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    for (const std::string& path :
         {std::string(), std::string("/no/such/file.ini"), writeIni("")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(r.InitIniFile(path.c_str()), -1);
        EXPECT_EQ(read(r, "Message", "IDS_A"), "<default>");
    }
    EXPECT_EQ(r.InitIniFile(nullptr), -1);
    // A file of one NUL has no line either.
    EXPECT_EQ(r.InitIniFile(writeIni(std::string("\0[Message]\nIDS_A=x\n", 18)).c_str()), -1);
}

TEST(ResIniEngineTest, EnumSections) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni("[One]\n[Second]\n[Three]\n").c_str()), 0);
    char buffer[32];
    std::memset(buffer, '\x55', sizeof buffer);
    // The names are written one after another, each with its NUL: 4 + 7 + 6 = 17 bytes.
    EXPECT_EQ(r.IniEnumSections(buffer, sizeof buffer), 17u);
    EXPECT_EQ(std::string(buffer, 17), std::string("One\0Second\0Three\0", 17));
    // Room for "One" only: "Second" needs 6 + 4 + 2 < size, which 11 is not.
    std::memset(buffer, '\x55', sizeof buffer);
    // The result is the space all names need, not what was written, so it stays 17 for the short
    // buffer.
    EXPECT_EQ(r.IniEnumSections(buffer, 11), 17u);
    // The fifth byte still holds the fill value: a name that does not fit is left out as a whole,
    // with nothing of it written after "One".
    EXPECT_EQ(std::string(buffer, 5), std::string("One\0\x55", 5));
}

// Gives each test a resource table and an INI file that overlap in part: 100 has text in the INI
// only, 101 is empty there, 102 is missing there, and 300 and 301 exist as resources only.
class ResIniTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both objects are static because the table holds bare text pointers, and the lookups
        // happen in the test body after SetUp has returned.
        static const std::string longResource(300, 'r');
        static const StringResource strings[] = {
            {101, "Resource 101"},
            {102, "Resource 102"},
            {300, "Outside the table"},
            {301, longResource.c_str()},
        };
        AfxRegisterStringTable(strings);
        ASSERT_EQ(r.InitIniFile(writeIni("[Message]\n"
                                         "IDS_ONE=From INI\n"
                                         "IDS_TWO=\n"
                                         "IDS_LONG=" +
                                         std::string(600, 'y') +
                                         "\n"
                                         "IDS_THIRTY=" +
                                         std::string(30, 'z') + "\n")
                                    .c_str()),
                  0);
    }
    CResIni r;
    // Each entry ties a resource ID to the section and key of its INI text. 300 and 301 are left
    // out on purpose, to test IDs that the table does not know.
    _res_def defs[5] = {
        {100, "Message", "IDS_ONE"},  {101, "Message", "IDS_TWO"},    {102, "Message", "IDS_NONE"},
        {103, "Message", "IDS_LONG"}, {104, "Message", "IDS_THIRTY"},
    };
};

// InitStringTable reads the INI texts into a table. GetString and LoadStringEX look there first
// and turn to the resource when the table has no text for the ID, so both must give the same
// answer in each row.
TEST_F(ResIniTextTest, TableFromTheIniWithResourceFallback) {
    ASSERT_EQ(r.InitStringTable(defs, 5, nullptr), 1);
    struct Case {
        UINT id;
        std::string expected;
    } cases[] = {
        {100, "From INI"},
        {101, "Resource 101"},        // empty INI text: the resource
        {102, "Resource 102"},        // missing INI text: the resource
        {103, std::string(517, 'y')}, // at most 517 bytes from the INI
        {300, "Outside the table"},   // not in the table: the resource
        {999, ""},                    // neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The buffer is larger than the 518 bytes the table allows, so the cut of text 103 to 517
        // characters comes from the table and not from the caller.
        char buffer[600];
        r.GetString(c.id, buffer, sizeof buffer, nullptr);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(std::string(r.LoadStringEX(c.id, nullptr)), c.expected);
    }
    // Here the caller's buffer is the limit: 9 of the 30 characters fit beside the NUL.
    char small[10];
    r.GetString(104, small, sizeof small, nullptr);
    EXPECT_EQ(std::string(small), std::string(9, 'z'));
}

TEST_F(ResIniTextTest, FallbackLimitsAndReloads) {
    ASSERT_EQ(r.InitStringTable(defs, 2, GetModuleHandle(nullptr)), 1);
    char buffer[400];
    r.GetString(101, buffer, sizeof buffer, GetModuleHandle(nullptr));
    EXPECT_STREQ(buffer, "Resource 101");
    // The resource text is limited by the caller's buffer alone, so all 300 characters arrive.
    r.GetString(301, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer), std::string(300, 'r'));
    // LoadStringEX takes no buffer size and cuts a resource text to 259 characters. Table texts
    // are not held to this limit, as text 103 keeps 517 in the test above.
    EXPECT_EQ(std::string(r.LoadStringEX(301, nullptr)), std::string(259, 'r'));
    // A reload of the INI does not rebuild the table.
    ASSERT_EQ(r.InitIniFile(writeIni("[Message]\nIDS_ONE=New\n").c_str()), 0);
    r.GetString(100, buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "From INI");
}

// A leading quote is dropped, which lets a value begin with blanks, and the result counts the
// characters stored without the NUL: "  Hi" gives 4. The default text is treated the same way, so
// "\"dflt" gives "dflt".
TEST(ResIniValueTest, GetIniString) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni(kIni).c_str()), 0);
    char buffer[16] = "untouched";
    EXPECT_EQ(r.GetIniString("Message", "IDS_QUOTED", "", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "  Hi");
    std::strcpy(buffer, "untouched");
    // An empty value returns 0 and leaves the buffer alone, so a caller must not take the buffer
    // content as the answer without checking the result.
    EXPECT_EQ(r.GetIniString("Message", "IDS_EMPTY", "", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(r.GetIniString("Message", "IDS_MISSING", "\"dflt", buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "dflt");
    // A buffer of 4 takes 3 characters and the NUL, and the result is the shortened length.
    EXPECT_EQ(r.GetIniString("Message", "IDS_A", "", buffer, 4), 3);
    EXPECT_STREQ(buffer, "Hel");
}

// Makes the two parsers of CResIni callable from the tests without going through a window.
class Layout : public CResIni {
public:
    using CResIni::GetFontInfo;
    using CResIni::GetWndInfo;
};

// The four numbers are taken off the end of the value, last one first, and what remains is the
// text. This is why the text may contain commas: "Hello, world,10,20,30,40" gives cy 40, cx 30, y
// 20, x 10 and then "Hello, world". Parsing stops at an empty number, so "Text,10,20,,40" fails
// with cy already set to 40.
TEST(ResIniValueTest, LayoutValues) {
    struct Case {
        const char* value;
        int result;
        int x, y, cx, cy;
        const char* text;
    } cases[] = {
        {"Hello, world,10,20,30,40", 1, 10, 20, 30, 40, "Hello, world"},
        {"10,20,30,40", 1, 10, 20, 30, 40, ""},
        {"Print settings,0,0,260,180", 1, 0, 0, 260, 180, "Print settings"},
        {"Text,-5, 7,+3,4x", 1, -5, 7, 3, 4, "Text"},
        {"Text,10,20,,40", 0, 0, 0, 0, 40, nullptr},
        {"20,30,40", 0, 0, 0, 30, 40, nullptr},
        {"Text,10,20,30,", 0, 0, 0, 0, 0, nullptr},
        {"", 0, 0, 0, 0, 0, nullptr},
    };
    Layout layout;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        _wnd_info info{};
        // A marker other than the empty string separates a text left untouched by a failure from
        // one set to empty, as for "10,20,30,40".
        std::strcpy(info.text, "unset");
        EXPECT_EQ(layout.GetWndInfo(c.value, &info), c.result);
        EXPECT_EQ(info.cy, c.cy);
        EXPECT_EQ(info.cx, c.cx);
        // On failure x and y are not compared. cx and cy are, because they show how far the parser
        // came from the right.
        if (c.result) {
            EXPECT_EQ(info.x, c.x);
            EXPECT_EQ(info.y, c.y);
        }
        EXPECT_STREQ(info.text, c.text ? c.text : "unset");
    }
}

// The last comma separates the column text from its width, so "Last, first,80" keeps its inner
// comma. A value without a comma succeeds with an empty text and width 0, whereas a comma with
// nothing after it fails.
TEST(ResIniValueTest, ListColumnsAndControlTexts) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni("[IDD_LIST]\n"
                                     "IDC_NAME=Name,120\n"
                                     "IDC_PLAIN=Name\n"
                                     "IDC_OPEN=Name,\n"
                                     "IDC_COMMA=Last, first,80\n"
                                     "IDC_CTRL=&OK,10,20,50,14\n"
                                     "IDC_BAD=&OK,10,20,,14\n")
                                .c_str()),
              0);
    struct Case {
        const char* key;
        int result, width;
        const char* text;
    } cases[] = {
        {"IDC_NAME", 1, 120, "Name"},        {"IDC_PLAIN", 1, 0, ""},    {"IDC_OPEN", 0, 0, "x"},
        {"IDC_COMMA", 1, 80, "Last, first"}, {"IDC_MISSING", 0, 0, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        _column_info info{};
        // The "x" must survive a failed call, which shows that the caller's text is changed only
        // on success.
        info.text[0] = 'x';
        EXPECT_EQ(r.SetListColumn({1, "IDD_LIST", c.key}, &info), c.result);
        EXPECT_EQ(info.width, c.width);
        EXPECT_STREQ(info.text, c.text);
    }
    EXPECT_EQ(r.SetListColumn({1, "IDD_LIST", "IDC_NAME"}, nullptr), 0);
    EXPECT_STREQ(r.LoadCtrlStringEX("IDD_LIST", "IDC_CTRL"), "&OK");
    // The control text comes from the same layout format, so a missing number makes the whole
    // value invalid and the text is empty. NULL for the section or the key gives an empty text
    // too.
    EXPECT_STREQ(r.LoadCtrlStringEX("IDD_LIST", "IDC_BAD"), "");
    EXPECT_STREQ(r.LoadCtrlStringEX("IDD_LIST", nullptr), "");
    EXPECT_STREQ(r.LoadCtrlStringEX(nullptr, "IDC_CTRL"), "");
}

// A description is the face name followed by the 13 numbers of LOGFONT in the order of its fields.
// They are stored from left to right as they are read, so a description that fails halfway keeps
// the earlier fields: with the second number empty, the height is -12 and the weight is still 0.
// Fields after the thirteenth are ignored.
TEST(ResIniValueTest, FontDescriptions) {
    struct Case {
        const char* value;
        int result;
        const char* face;
        LONG height, weight;
        BYTE italic, charSet, pitch;
    } cases[] = {
        {"Arial,-12,0,0,0,400,0,0,0,0,0,0,0,0", 1, "Arial", -12, 400, 0, 0, 0},
        {"\"Face, with comma\",-9,0,0,0,700,257,0,0,128,0,0,0,34", 1, "Face, with comma", -9, 700,
         1, 128, 34},
        {",-12,0,0,0,400,0,0,0,0,0,0,0,0,extra,ignored", 1, "", -12, 400, 0, 0, 0},
        {"Arial,-12,0,0,0,400,0,0,0,0,0,0,0", 0, "Arial", -12, 400, 0, 0, 0}, // twelve numbers
        {"Arial,-12,,0,0,400,0,0,0,0,0,0,0,0", 0, "Arial", -12, 0, 0, 0, 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij,1,0,0,0,0,0,0,0,0,0,0,0,0", 1,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 1, 0, 0, 0, 0},
    };
    Layout layout;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The structure is zeroed so that fields the parser never reached compare as 0.
        LOGFONT font{};
        EXPECT_EQ(layout.GetFontInfo(c.value, &font), c.result);
        EXPECT_STREQ(font.lfFaceName, c.face);
        EXPECT_EQ(font.lfHeight, c.height);
        EXPECT_EQ(font.lfWeight, c.weight);
        // The byte fields keep the low 8 bits of the number: 257 becomes 1.
        EXPECT_EQ(font.lfItalic, c.italic);
        EXPECT_EQ(font.lfCharSet, c.charSet);
        EXPECT_EQ(font.lfPitchAndFamily, c.pitch);
    }
}

// The result says whether the ID is in the tooltip table, not whether it has a text. IDs 11 and 12
// return 1 with an empty text, one for an empty value and one for a missing key.
TEST(ResIniValueTest, Tooltips) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni("[IDD_MAIN]\nTIP_SAVE=Save the file\nTIP_EMPTY=\n").c_str()),
              0);
    _res_def tips[] = {
        {10, "IDD_MAIN", "TIP_SAVE"}, {11, "IDD_MAIN", "TIP_EMPTY"}, {12, "IDD_MAIN", "TIP_NONE"}};
    ASSERT_EQ(r.InitToolTipString(tips, 3), 1);
    char buffer[8] = "keep";
    EXPECT_EQ(r.GetToolTipString(10, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Save th");
    EXPECT_EQ(r.GetToolTipString(11, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(r.GetToolTipString(12, buffer, sizeof buffer), 1); // no resource fallback
    // The call before this one emptied the buffer, so it is refilled to show that an unknown ID
    // returns 0 and writes nothing.
    std::strcpy(buffer, "keep");
    EXPECT_EQ(r.GetToolTipString(99, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "keep");
}

// A value is a modifier name in any letter case, a comma and a key. Letters become upper case, ";"
// becomes its virtual-key code 0xBA, and of "F1" the first character is taken. An unknown modifier
// such as "Meta" leaves the key without a modifier flag.
TEST(ResIniValueTest, Accelerators) {
    CResIni r;
    ASSERT_EQ(r.InitIniFile(writeIni("[Accel]\n"
                                     "A1=alt,X\n"
                                     "A2=CONTROL,s\n"
                                     "A3=Shift,F1\n"
                                     "A4=X\n"
                                     "A5=\n"
                                     "A6=,x\n"
                                     "A7=ALT,\n"
                                     "A8=Meta,q\n"
                                     "A9=control,;\n")
                                .c_str()),
              0);
    _res_def defs[10];
    for (int i = 0; i < 10; ++i) {
        // The strings are static because each entry of defs points into them, and
        // InitAcceleratorTable reads them after the loop has ended.
        static std::string keys[10];
        keys[i] = "A" + std::to_string(i + 1);
        // The IDs go beyond 16 bits on purpose: cmd is a WORD, so 0x18000 becomes 0x8000.
        defs[i] = {UINT(0x18000 + i), "Accel", keys[i].c_str()};
    }
    ACCEL* table = r.InitAcceleratorTable(defs, 10);
    ASSERT_NE(table, nullptr);
    // The flags combine FVIRTKEY 0x01 with FSHIFT 0x04, FCONTROL 0x08 or FALT 0x10, so Alt gives
    // 0x11 and Control gives 0x09. A value without a modifier, comma or key gives an entry of
    // zeros, command included, and so does the missing A10. The entry keeps its place, so table[i]
    // still belongs to defs[i].
    struct Case {
        BYTE flags;
        WORD key, cmd;
    } expected[10] = {
        {0x11, 'X', 0x8000}, {0x09, 'S', 0x8001}, {0x05, 'F', 0x8002},
        {0, 0, 0},           {0, 0, 0},           {0, 0, 0},
        {0, 0, 0},           {0x01, 'Q', 0x8007}, {0x09, 0xBA, 0x8008},
        {0, 0, 0},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(table[i].fVirt, expected[i].flags);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].cmd);
    }
    // The table is allocated with new[] and handed over to the caller, who has to release it.
    delete[] table;
}

} // namespace
