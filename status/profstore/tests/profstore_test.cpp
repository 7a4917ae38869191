// profstore's own INI rules: a table of files and what each read gives, the buffer and result
// conventions, where writes put their lines, hostile text refused, and that a write that dies
// half-way leaves the old file whole and concurrent writers lose nothing.
#include "status/profstore/profstore.h"

#include "platform/base/module.h"
#include "platform/testing/module_exports.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exercises the exported profstore functions on small INI files in a temporary folder that is
// removed after each test. The helper file writes exact bytes and returns the path, read asks the
// string reader for one value, and contentOf fetches the raw bytes for comparison after a write.
// Tables of cases pin down the read, write and refusal rules. The last tests fork child processes,
// because a failing, killed or competing writer can only be shown with a process of its own.
class Profstore : public ::testing::Test {
protected:
    void SetUp() override { m_dir = orvia::testing::makeTempDirectory("profstore"); }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string file(const std::string& content, const std::string& name = "support.ini") {
        fs::path path = m_dir / name;
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the path is returned. An earlier file of that name is overwritten.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    static std::string contentOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string read(const std::string& path, const char* section, const char* key,
                            const char* def = "<default>") {
        // Room for 255 characters; a test with a longer value needs its own buffer or it compares
        // a cut text.
        char buffer[256];
        PROFSTORE_IniReadString(section, key, def, buffer, sizeof buffer, path.c_str());
        return buffer;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(Profstore, ReadsFollowProfstoresOwnRules) {
    // Each row is read twice, once as text and once as a number. A number of 55 is the default
    // passed below and marks a key that was not found, while 0 stands for a key whose value does
    // not start with an integer.
    struct Case {
        const char* what;
        const char* content;
        const char* section;
        const char* key;
        const char* text;
        int number;
    } cases[] = {
        {"blanks around the equals sign", "[Model]\r\nName = R7Q \r\n", "Model", "Name", "R7Q ", 0},
        {"tab before the equals sign", "[S]\r\nK\t=\t v\r\n", "S", "K", "v", 0},
        {"leading blanks stay part of the key", "[Model]\r\n  Name=x\r\n", "Model", "  Name", "x",
         0},
        {"a key with leading blanks is not found without them", "[Model]\r\n  Name=x\r\n", "Model",
         "Name", "<default>", 55},
        {"section names are case-sensitive", "[MODEL]\r\nName=y\r\n", "model", "Name", "<default>",
         55},
        {"keys are case-sensitive", "[S]\r\nNAME=y\r\n", "S", "name", "<default>", 55},
        {"blanks inside the brackets stay", "[ Model ] tail\r\nName=z\r\n", " Model ", "Name", "z",
         0},
        {"a section with blanks is not found without them", "[ Model ]\r\nName=z\r\n", "Model",
         "Name", "<default>", 55},
        {"a section line must start with its bracket", " [S]\r\nK=1\r\n", "S", "K", "<default>",
         55},
        {"digit and three blanks", "[S]\r\nCount=7   \r\n", "S", "Count", "7   ", 7},
        {"quotes are part of the value", "[S]\r\nText=\"a b\"\r\n", "S", "Text", "\"a b\"", 0},
        {"equals sign inside the value", "[S]\r\nK=a=b\r\n", "S", "K", "a=b", 0},
        {"LF line ends", "[S]\nK=lf\nL=2\n", "S", "L", "2", 2},
        {"CR CR LF line ends", "[S]\r\r\nK=crcr\r\r\n", "S", "K", "crcr", 0},
        {"three CRs keep one", "[S]\r\nK=v\r\r\r\n", "S", "K", "v\r", 0},
        {"last line without a break", "[S]\r\nK=-12abc", "S", "K", "-12abc", -12},
        {"plus sign", "[S]\r\nK=+9", "S", "K", "+9", 9},
        {"no digits", "[S]\r\nK=abc", "S", "K", "abc", 0},
        {"empty value", "[S]\r\nK=\r\n", "S", "K", "", 0},
        {"bytes above 127 are no blanks", "[S]\r\nK\xC2\xA0=\xC2\xA0v\r\n", "S", "K\xC2\xA0",
         "\xC2\xA0v", 0},
        {"first of two equal keys", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "1", 1},
        {"comment is no key", "[S]\r\n;K=1\r\n", "S", "K", "<default>", 55},
        {"key above the first section", "K=1\r\n[S]\r\n", "S", "K", "<default>", 55},
        {"key of another section", "[S]\r\n[T]\r\nK=1\r\n", "S", "K", "<default>", 55},
        {"second section of a name when the first lacks the key",
         "[S]\r\nA=1\r\n[T]\r\nK=3\r\n[S]\r\nK=2\r\n", "S", "K", "2", 2},
        {"first section of a name wins", "[S]\r\nK=1\r\n[S]\r\nK=2\r\n", "S", "K", "1", 1},
        {"open bracket without a close is a key line", "[S]\r\n[K=v\r\n", "S", "[K", "v", 0},
        {"a line without an equals sign is no key", "[S]\r\nK\r\n", "S", "K", "<default>", 55},
        {"empty file", "", "S", "K", "<default>", 55},
    };
    for (const auto& c : cases) {
        // All rows reuse the same path, so this also relies on each call reading the file anew; a
        // kept copy would answer with the row before.
        std::string path = file(c.content);
        EXPECT_EQ(read(path, c.section, c.key), c.text) << c.what;
        EXPECT_EQ(PROFSTORE_IniReadInt(c.section, c.key, 55, path.c_str()), c.number) << c.what;
    }
}

// statapi binds ordinals 2 and 3 and the status modules ordinal 2: each ordinal is its export.
TEST_F(Profstore, OrdinalsBindTheExports) {
    HMODULE module = LoadLibrary("profstore.dll");
    // Stops the test here, since the lookups below need a loaded module.
    ASSERT_NE(module, nullptr);
    const char* names[] = {"PROFSTORE_IniEnumSections", "PROFSTORE_IniReadString",
                           "PROFSTORE_IniReadInt", "PROFSTORE_IniWriteString",
                           "PROFSTORE_IniWriteInt"};
    for (WORD ordinal = 1; ordinal <= 5; ++ordinal) {
        SCOPED_TRACE(names[ordinal - 1]);
        FARPROC byName = GetProcAddress(module, names[ordinal - 1]);
        ASSERT_NE(byName, nullptr);
        // The same address from both lookups proves that the position in the face table matches
        // the name. Swapping two table entries would break callers that bind by number, and fails
        // here.
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(ordinal)), byName);
    }
    std::string path = file("[MODEL]\r\nDEVICETRAP=1.3.6\r\nWAIT=7\r\n");
    // The pointer takes its type from the declaration, so the call through the ordinal uses the
    // same signature as the header.
    auto readString = reinterpret_cast<decltype(&PROFSTORE_IniReadString)>(
        GetProcAddress(module, MAKEINTRESOURCE(2)));
    auto readInt = reinterpret_cast<decltype(&PROFSTORE_IniReadInt)>(
        GetProcAddress(module, MAKEINTRESOURCE(3)));
    char buffer[32];
    // Five characters of "1.3.6" plus the NUL.
    EXPECT_EQ(readString("MODEL", "DEVICETRAP", "", buffer, sizeof buffer, path.c_str()), 6);
    EXPECT_STREQ(buffer, "1.3.6");
    EXPECT_EQ(readInt("MODEL", "WAIT", 0, path.c_str()), 7);
    // One past the last ordinal; a sixth export has to be added to this test as well.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(6)), nullptr);
    // The table is the module's whole face: nothing else is exported.
    EXPECT_EQ(orvia::testing::dynamicExports(orvia::testing::binDirectory() / "libprofstore.so"),
              orvia::testing::faceExports(module));
    // Comes last because the function pointers above point into the module.
    FreeLibrary(module);
}

TEST_F(Profstore, MissingFilesAndNamesGiveTheDefault) {
    std::string missing = (m_dir / "none.ini").string();
    // The trailing blanks show that a default is not trimmed.
    EXPECT_EQ(read(missing, "S", "K", "fallback  "), "fallback  ") << "the default as given";
    EXPECT_EQ(read("", "S", "K"), "<default>");
    // A null default counts as an empty text.
    EXPECT_EQ(read(missing, "S", "K", nullptr), "");
    EXPECT_EQ(PROFSTORE_IniReadInt("S", "K", -3, ""), -3);
    std::string path = file("[S]\r\nK=1\r\n");
    // A null section or key is answered like a missing one instead of being searched for.
    EXPECT_EQ(read(path, nullptr, "K"), "<default>");
    EXPECT_EQ(read(path, "S", nullptr), "<default>");
}

TEST_F(Profstore, ReadResultTellsTheFullLength) {
    std::string path = file("[S]\r\nK=0123456789\r\n");
    char buffer[8];
    // The fill makes bytes the call did not touch visible.
    std::memset(buffer, 'X', sizeof buffer);
    // Size 5 leaves room for four characters and the NUL at index 4. The result still counts all
    // ten characters plus the NUL, which gives 11.
    EXPECT_EQ(PROFSTORE_IniReadString("S", "K", "", buffer, 5, path.c_str()), 11);
    EXPECT_STREQ(buffer, "0123");
    // The first byte past the given size still has the fill.
    EXPECT_EQ(buffer[5], 'X');
    EXPECT_EQ(PROFSTORE_IniReadString("S", "K", "", buffer, 0, path.c_str()), 11);
    // The buffer still starts with the text of the call before.
    EXPECT_EQ(buffer[0], '0') << "size 0 writes nothing";
    // The default follows the same rule as a value: 14 characters give 15, and size 8 keeps the
    // first seven.
    EXPECT_EQ(PROFSTORE_IniReadString("S", "Missing", "defaultdefault", buffer, 8, path.c_str()),
              15);
    EXPECT_STREQ(buffer, "default");

    std::string longValue(5000, 'v');
    path = file("[S]\r\nK=" + longValue + "\r\n");
    std::vector<char> big(6000);
    // A value far longer than the other tests use must come back uncut: 5000 characters plus the
    // NUL.
    EXPECT_EQ(PROFSTORE_IniReadString("S", "K", "", big.data(), 6000, path.c_str()), 5001);
    EXPECT_EQ(std::string(big.data()), longValue);
}

TEST_F(Profstore, EnumeratesSectionsInFileOrder) {
    // The bracket in the comment line must not count as a section, and Alpha and alpha are two
    // different names.
    std::string path = file("[Alpha]\r\nK=1\r\n[Beta]\r\n[alpha]\r\n; [Gamma]\r\n[Delta]\r\n");
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    int total = PROFSTORE_IniEnumSections(buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(total, 23); // Alpha Beta alpha Delta, each with its NUL
    // The compared length of 24 is the total of 23 plus the closing NUL.
    EXPECT_EQ(std::string(buffer, 24), std::string("Alpha\0Beta\0alpha\0Delta\0\0", 24));

    // Names that do not fit are left out but counted.
    std::memset(buffer, 'X', sizeof buffer);
    // A name is copied when its length plus the total so far plus 2 is below the size. Alpha gives
    // 7 and Beta 12, both below 14, but alpha gives 5 + 11 + 2 = 18. The total also grows by names
    // left out, so no later name can slip in after a gap.
    EXPECT_EQ(PROFSTORE_IniEnumSections(buffer, 14, path.c_str()), 23);
    EXPECT_EQ(std::string(buffer, 12), std::string("Alpha\0Beta\0\0", 12));
    // A missing file gives an empty list, and the buffer is still terminated.
    EXPECT_EQ(PROFSTORE_IniEnumSections(buffer, sizeof buffer, (m_dir / "none").c_str()), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(Profstore, WritesPutLinesWhereProfstoresRulesPutThem) {
    // A null before means that no file exists, which differs from an empty file. The text in after
    // is the whole file, so a change to a neighbouring line fails the row too.
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"empty file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
        {"replace loses the blanks around the equals sign", "[S]\r\nK = old \r\nX=1\r\n", "S", "K",
         "new", "[S]\r\nK=new\r\nX=1\r\n"},
        {"names differing in case are other names", "[S]\r\nKey=old\r\n", "s", "KEY", "new",
         "[S]\r\nKey=old\r\n[s]\r\nKEY=new\r\n"},
        {"into a section on the last line", "[A]\r\nX=1\r\n[S]", "S", "K", "v",
         "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
        {"directly before the next section line", "[S]\r\nX=1\r\n\r\n; note\r\n[T]\r\n", "S", "K",
         "v", "[S]\r\nX=1\r\n\r\n; note\r\nK=v\r\n[T]\r\n"},
        {"into the first of two sections", "[S]\r\nX=1\r\n[S]\r\nY=2\r\n", "S", "K", "v",
         "[S]\r\nX=1\r\nK=v\r\n[S]\r\nY=2\r\n"},
        {"replaced in the second of two sections", "[S]\r\nX=1\r\n[S]\r\nK=2\r\n", "S", "K", "v",
         "[S]\r\nX=1\r\n[S]\r\nK=v\r\n"},
        {"new section at the end", "; comment\r\n[A]\r\nX=1\r\n", "B", "K", "v",
         "; comment\r\n[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
        {"every line ends in CR LF", "[A]\nX=1\r\r\nY=2", "A", "K", "v",
         "[A]\r\nX=1\r\nY=2\r\nK=v\r\n"},
        {"section lines lose what follows the bracket", "[A] tail\r\n", "A", "K", "v",
         "[A]\r\nK=v\r\n"},
        {"a key above the first section stays and is not used", "K=1\r\n[S]\r\n", "S", "K", "v",
         "K=1\r\n[S]\r\nK=v\r\n"},
        {"quotes are written as they are", nullptr, "S", "K", "\"q\"", "[S]\r\nK=\"q\"\r\n"},
    };
    for (const auto& c : cases) {
        std::string path = (m_dir / "write.ini").string();
        // Clears the result of the row before, so that a row with a null before really starts
        // without a file.
        fs::remove(path);
        if (c.before) {
            file(c.before, "write.ini");
        }
        EXPECT_EQ(PROFSTORE_IniWriteString(c.section, c.key, c.value, path.c_str()), 0) << c.what;
        EXPECT_EQ(contentOf(path), c.after) << c.what;
        // Reads back under the same names: a write that succeeds must leave a value the reader
        // finds unchanged.
        EXPECT_EQ(read(path, c.section, c.key), c.value) << c.what;
    }
}

TEST_F(Profstore, WriteIntAndRefusedWrites) {
    std::string path = file("[S]\r\nK=1\r\n");
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no plain
    // int literal.
    EXPECT_EQ(PROFSTORE_IniWriteInt("S", "N", -2147483647 - 1, path.c_str()), 0);
    // The digits exceed the largest positive int, so this checks that the parser's unsigned
    // arithmetic brings the minimum back.
    EXPECT_EQ(PROFSTORE_IniReadInt("S", "N", 0, path.c_str()), -2147483647 - 1);
    EXPECT_EQ(read(path, "S", "N"), "-2147483648");

    // Taken after the write above, so the file with N in it is the state that the refused writes
    // must keep.
    const std::string before = contentOf(path);
    const std::string noFolder = (m_dir / "no" / "such" / "dir" / "x.ini").string();
    // The rows hold bare pointers into path and noFolder, so neither string may change while the
    // table is in use.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* file;
    } refused[] = {
        {"S", "K", "v", ""},
        {"S", "K", "v", nullptr},
        {"S", "K", "line\r\n[Injected]", path.c_str()},
        {"S", "K", "bare\nX=1", path.c_str()},
        {"S", "K", "cr\rX=1", path.c_str()},
        {"S", "K=x", "v", path.c_str()},
        {"S", "K\nX", "v", path.c_str()},
        {"S]x", "K", "v", path.c_str()},
        {"S\r\n[T", "K", "v", path.c_str()},
        {"S", "", "v", path.c_str()},
        {"S", "[Injected", "]", path.c_str()},
        {"S", ";K", "v", path.c_str()},
        {"S", " K", "v", path.c_str()},
        {"S", "\tK", "v", path.c_str()},
        {"S", "K ", "v", path.c_str()},
        {"S", "K", "v", noFolder.c_str()},
        {nullptr, "K", "v", path.c_str()},
        {"S", "K", nullptr, path.c_str()},
    };
    // Each row differs from an acceptable write in its file name, section, key or value, so
    // dropping one of the checks lets its row through.
    for (const auto& c : refused) {
        EXPECT_EQ(PROFSTORE_IniWriteString(c.section, c.key, c.value, c.file), -1)
            << (c.key ? c.key : "(null)") << " / " << (c.value ? c.value : "(null)");
    }
    // One comparison serves the whole table, because the rows with a usable path share this file.
    EXPECT_EQ(contentOf(path), before);
    EXPECT_FALSE(fs::exists(m_dir / "no")) << "a write makes no folders";

    // A file that exists but cannot be read is not replaced by a file of one key.
    if (::geteuid() != 0) {
        // Mode 0200 allows writing but not reading. Root can read the file regardless of its mode,
        // hence the condition around this block.
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
        EXPECT_EQ(PROFSTORE_IniWriteString("S", "New", "v", path.c_str()), -1);
        // Read permission has to return before contentOf can open the file.
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(contentOf(path), before);
    }
}

TEST_F(Profstore, EdgeCasesOfTheFormat) {
    // A key, a blank, the equals sign, a blank and a value.
    std::string path = file("[S]\r\nKey = Value\r\n");
    // The blanks next to the equals sign belong to neither the key nor the value.
    EXPECT_EQ(read(path, "S", "Key"), "Value");
    // A key line that begins with two blanks is not found without them.
    path = file("[S]\r\n  Key=1\r\n");
    // The stored key is "  Key", and names compare exactly.
    EXPECT_EQ(read(path, "S", "Key"), "<default>");
    // A digit and three blanks: the string keeps them, the integer is the digit.
    path = file("[S]\r\nN=5   \r\n");
    EXPECT_EQ(read(path, "S", "N"), "5   ");
    // Parsing stops at the first blank after the digit.
    EXPECT_EQ(PROFSTORE_IniReadInt("S", "N", 0, path.c_str()), 5);
    // A key written into a section on the last line follows the section line.
    path = file("[S]");
    // The list has one line and the walk ends inside the section, so the key is inserted at index
    // 1, the end of the list.
    ASSERT_EQ(PROFSTORE_IniWriteString("S", "K", "v", path.c_str()), 0);
    EXPECT_EQ(contentOf(path), "[S]\r\nK=v\r\n");
    // A value longer than the buffer.
    path = file("[S]\r\nK=abcdefghij\r\n");
    char buffer[4];
    // Three characters fit, yet the result is ten plus the NUL; a result above the size of 4 tells
    // the caller that the text was cut.
    EXPECT_EQ(PROFSTORE_IniReadString("S", "K", "", buffer, sizeof buffer, path.c_str()), 11);
    EXPECT_STREQ(buffer, "abc");
    // A section twice: read from the second, written into the first.
    path = file("[S]\r\nA=1\r\n[S]\r\nB=2\r\n");
    // The first [S] has no B, so the search carries on into the second.
    EXPECT_EQ(read(path, "S", "B"), "2");
    ASSERT_EQ(PROFSTORE_IniWriteString("S", "C", "3", path.c_str()), 0);
    // C ends up before the second [S] line, the end of the first section, and not at the end of
    // the file.
    EXPECT_EQ(contentOf(path), "[S]\r\nA=1\r\nC=3\r\n[S]\r\nB=2\r\n");
    // A file that does not exist.
    path = (m_dir / "fresh.ini").string();
    // A missing file is treated as an empty list, so the section line is written as well.
    ASSERT_EQ(PROFSTORE_IniWriteString("S", "K", "v", path.c_str()), 0);
    EXPECT_EQ(contentOf(path), "[S]\r\nK=v\r\n");
}

TEST_F(Profstore, SectionsOfTheSameNameAreListedAsOftenAsTheyOccur) {
    std::string path = file("[S]\r\n[T]\r\n[S]\r\n[ S ]\r\n");
    char buffer[32];
    std::memset(buffer, 'X', sizeof buffer);
    // Each name counts with its NUL: 2 + 2 + 2 + 4 = 10, the last being " S " with its blanks.
    EXPECT_EQ(PROFSTORE_IniEnumSections(buffer, sizeof buffer, path.c_str()), 10);
    EXPECT_EQ(std::string(buffer, 11), std::string("S\0T\0S\0 S \0\0", 11));
    // A null buffer only measures. To receive all names a caller then needs the result plus 2,
    // here 12, because the fit check is a strict comparison.
    EXPECT_EQ(PROFSTORE_IniEnumSections(nullptr, 0, path.c_str()), 10);
}

TEST_F(Profstore, SettingsFilesAreTheUsersAlone) {
    std::string path = (m_dir / "new.ini").string();
    ASSERT_EQ(PROFSTORE_IniWriteString("S", "K", "v", path.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A mode other than the one new files get; with 0600 the check below could not tell a kept
    // mode from a fresh one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(PROFSTORE_IniWriteString("S", "K", "w", path.c_str()), 0);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an existing file keeps its mode";
}

TEST_F(Profstore, WriteThatFailsHalfWayLeavesTheOldFileWhole) {
    // The new file needs more room than the process may write: the write stops half-way.
    std::string path = file("[S]\r\nK=" + std::string(100000, 'o') + "\r\n");
    const std::string before = contentOf(path);
    pid_t child = fork();
    if (child == 0) {
        // Going over the file size limit raises SIGXFSZ, which would end the child. Ignored, it
        // lets the write call fail with an error that the export can report.
        signal(SIGXFSZ, SIG_IGN);
        // Below the 150000 bytes of the new value, so the replacement cannot be completed. The
        // limit is set in the child alone and the parent stays unrestricted.
        rlimit limit{60000, 60000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string value(150000, 'n');
        // The exit code is 0 when the write reported -1, the outcome wanted here. _exit leaves
        // without running the exit handlers and stream flushes inherited from the test process.
        _exit(PROFSTORE_IniWriteString("S", "K", value.c_str(), path.c_str()) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reports failure";
    // Checks the old bytes themselves, since a reported failure alone would not show that the file
    // survived.
    EXPECT_EQ(contentOf(path), before);
}

TEST_F(Profstore, WriterKilledAtAnyMomentLeavesOldOrNewFile) {
    // A large value makes the write take longer, which gives the kill a better chance to land
    // inside it.
    std::string path = file("[S]\r\nK=" + std::string(2000000, 'o') + "\r\n");
    const std::string before = contentOf(path);
    std::string after;
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        if (child == 0) {
            // Each round writes its own letter, 'a' to 'l', and none is the 'o' of the first file,
            // so the content tells which write it came from.
            std::string value(2000000, char('a' + round));
            _exit(PROFSTORE_IniWriteString("S", "K", value.c_str(), path.c_str()) == 0 ? 0 : 1);
        }
        // The delay grows from 0 to 27.5 ms, so the kill falls at a different point of the write
        // in each round.
        usleep(static_cast<useconds_t>(round * 2500));
        // A child that has already finished is not reaped until the next line, so its process id
        // cannot belong to another process yet.
        kill(child, SIGKILL);
        // Waits until the writer is gone, so the file cannot change while it is read.
        waitpid(child, nullptr, 0);
        std::string now = contentOf(path);
        std::string written = "[S]\r\nK=" + std::string(2000000, char('a' + round)) + "\r\n";
        // Only two contents pass: this round's complete file, or the one the round started from,
        // which is before in the first round and after later. A shortened or mixed file matches
        // neither.
        EXPECT_TRUE(now == written || now == (after.empty() ? before : after))
            << "round " << round << ": a file of " << now.size() << " bytes";
        // Either outcome is valid, so what was found becomes the old file of the next round.
        after = now;
    }
}

TEST_F(Profstore, ConcurrentWritersLoseNoUpdate) {
    std::string path = file("[S]\r\n");
    std::vector<pid_t> children;
    // Both children change the same file but use separate keys, W0_0 to W0_29 and W1_0 to W1_29.
    // Each write replaces the whole file, so without the lock around reading and replacing, one
    // child could write back a list that lacks the other's newest key.
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = fork();
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < 30; ++i) {
                std::string key = "W" + std::to_string(writer) + "_" + std::to_string(i);
                failures += PROFSTORE_IniWriteInt("S", key.c_str(), i, path.c_str()) != 0;
            }
            // At most 30 failures, which fits in the 8 bits of an exit status, so a failure cannot
            // wrap round to 0.
            _exit(failures);
        }
        children.push_back(child);
    }
    // Both writers must have ended before the keys are checked, or one still to be written would
    // look lost.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < 30; ++i) {
            std::string key = "W" + std::to_string(writer) + "_" + std::to_string(i);
            // The default of -1 is never a written value, so a lost key cannot pass for the number
            // 0.
            EXPECT_EQ(PROFSTORE_IniReadInt("S", key.c_str(), -1, path.c_str()), i) << key;
        }
    }
}
