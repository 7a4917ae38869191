/*
 * Tests reading and writing of INI files: parsing rules, results for short buffers, edits that
 * keep the rest of the text, locking between processes, and the modes of new files. The fixture
 * gives a test a temporary folder and a path in it; a test writes raw text there, calls the
 * profile functions on that path and checks either the returned values or the raw text. Text is
 * read and written in binary, so line endings are compared exactly. The locking tests fork writers
 * that share one file and then look for keys that were lost.
 */
#include "platform/base/profile.h"

#include "platform/base/errors.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"
#include "platform/testing/umask_watch.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// path names a file that does not exist until a test writes it. write() replaces the whole file.
class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = orvia::testing::makeTempDirectory("ini");
        path = (dir / "test.ini").string();
    }
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string get(const char* section, const char* key, const char* def = "", DWORD size = 256,
                    DWORD* result = nullptr) {
        // The buffer is filled with a byte the samples do not contain, and the result is cut to
        // the returned length, so a count larger than what was written shows up as a wrong string.
        std::string buf(size, '\x7f');
        DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, path.c_str());
        if (result) {
            *result = n;
        }
        return std::string(buf.data(), n);
    }
    // A double-NUL list as its items joined with '|'.
    static std::string list(const char* buf, DWORD n) {
        // Takes n characters, embedded NULs included. A complete list ends in '|' because n counts
        // the last item's own NUL, while a list that was cut has no '|' at its end.
        std::string s(buf, n);
        for (char& c : s) {
            if (c == 0) {
                c = '|';
            }
        }
        return s;
    }
    fs::path dir;
    std::string path;
};

// Holds the odd forms on purpose: a repeated key, a repeated section that differs in case, an
// unmatched quote, a key without '=', and text behind a closing bracket.
const char* kSample = "; comment line\r\n"
                      "[Main]\r\n"
                      "Name = Orvia Device  \r\n"
                      "Quoted=\"  spaced  \"\r\n"
                      "Single='x'\r\n"
                      "Half=\"open\r\n"
                      "Empty=\r\n"
                      "NoValue\r\n"
                      "Count=42abc\r\n"
                      "Negative=-3\r\n"
                      "name=second\r\n"
                      "\r\n"
                      "[ Other ] trailing\r\n"
                      "Key=v\r\n"
                      "[main]\r\n"
                      "Late=hidden\r\n";

} // namespace

TEST_F(Profile, ReadsValuesWithTheWindowsRules) {
    write(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    } cases[] = {
        {"Main", "Name", "", "Orvia Device"},          // trimmed both sides
        {"MAIN", "NAME", "", "Orvia Device"},          // names ignore case; the first key wins
        {"Main", "Quoted", "", "  spaced  "},          // one pair of quotes removed, inside kept
        {"Main", "Single", "", "x"},                   // single quotes too
        {"Main", "Half", "", "\"open"},                // unmatched quote stays
        {"Main", "Empty", "def", ""},                  // present but empty is not the default
        {"Main", "NoValue", "def", ""},                // a line without '=' is a key with no value
        {"Main", "Missing", "fallback  ", "fallback"}, // default loses trailing blanks
        {"Main", "Late", "def", "def"},                // only the first section of a name counts
        {"Other", "Key", "", "v"},                     // text after ']' ignored, name trimmed
        {"Nowhere", "Key", nullptr, ""},               // null default reads as empty
        {"comment line", "x", "d", "d"},               // ';' lines are not entries or sections
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(Profile, ShortBuffersFollowTheWindowsResults) {
    write(kSample);
    DWORD n = 0;
    // Six bytes hold five characters and the NUL, so "Orvia Device" is cut to "Orvia" and the
    // count is 5.
    EXPECT_EQ(get("Main", "Name", "", 6, &n), "Orvia");
    EXPECT_EQ(n, 5u); // size - 1

    char buf[12];
    // A null key asks for the list of key names. "Name", its NUL and "Quote" fill 10 of the 12
    // bytes, and the last two are kept for the double NUL that ends a list.
    n = GetPrivateProfileString("Main", nullptr, "", buf, sizeof buf, path.c_str());
    EXPECT_EQ(n, 10u); // size - 2 for a cut list
    EXPECT_EQ(buf[10], 0);
    EXPECT_EQ(buf[11], 0);
    EXPECT_EQ(list(buf, n), "Name|Quote");

    // An item that ends one byte before the end leaves no room for the next: the list is cut
    // after it.
    write("[S]\r\na=1\r\nb=2\r\n");
    // Filled with x so that both closing NULs must come from the call. "a=1" takes 3 bytes and the
    // NULs take the other 2, so the result is again the size less 2.
    char five[5] = {'x', 'x', 'x', 'x', 'x'};
    n = GetPrivateProfileSection("S", five, sizeof five, path.c_str());
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(five, 5), std::string("a=1\0\0", 5));
    write(kSample);

    char big[256];
    n = GetPrivateProfileSectionNames(big, sizeof big, path.c_str());
    // Names are listed as they stand in the file, so the second section [main] appears here
    // although its keys cannot be read.
    EXPECT_EQ(list(big, n), "Main|Other|main|");
    EXPECT_EQ(big[n], 0);
}

TEST_F(Profile, IntegersTakeLeadingDigits) {
    write(kSample);
    EXPECT_EQ(GetPrivateProfileInt("Main", "Count", 7, path.c_str()), 42u);
    // The result is unsigned, so -3 arrives as its wrapped value and a caller has to convert it
    // back.
    EXPECT_EQ(GetPrivateProfileInt("Main", "Negative", 7, path.c_str()), UINT(-3));
    // A value without leading digits reads as 0. The default 7 is used when the key or the file is
    // missing, not when the text is no number.
    EXPECT_EQ(GetPrivateProfileInt("Main", "Name", 7, path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Main", "Missing", 7, path.c_str()), 7u);
    EXPECT_EQ(GetPrivateProfileInt("Main", "Missing", 7, (dir / "none.ini").c_str()), 7u);
}

TEST_F(Profile, WritesChangeOnlyWhatTheyMustAndKeepLineEndings) {
    write(kSample);
    ASSERT_TRUE(WritePrivateProfileString("MAIN", "name", "New", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Main", "Added", "1", path.c_str()));
    // A null value deletes the key, and further down a null key deletes the whole section.
    ASSERT_TRUE(WritePrivateProfileString("Main", "Empty", nullptr, path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Fresh", "K", "v v", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Other", nullptr, nullptr, path.c_str()));
    std::string text = read();
    // The key was written as "name" but keeps the spelling it has in the file. The comment and the
    // section line above it are untouched.
    EXPECT_NE(text.find("; comment line\r\n[Main]\r\nName=New\r\n"), std::string::npos) << text;
    // The first key of that name was changed, so the later "name=second" stays. The new key goes
    // behind the section's last entry and before the blank line.
    EXPECT_NE(text.find("name=second\r\nAdded=1\r\n\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Empty"), std::string::npos);
    EXPECT_EQ(text.find("Other"), std::string::npos);
    EXPECT_NE(text.find("[Fresh]\r\nK=v v\r\n"), std::string::npos) << text;
    EXPECT_EQ(get("Fresh", "k"), "v v");
}

TEST_F(Profile, SectionsReadAndReplaceWhole) {
    write("[A]\nx=1\ny = 2\n[B]\nz=3\n");
    char buf[64];
    DWORD n = GetPrivateProfileSection("a", buf, sizeof buf, path.c_str());
    // Blanks around '=' are dropped in the returned list, so "y = 2" comes back as "y=2".
    EXPECT_EQ(list(buf, n), "x=1|y=2|");
    // The literal's own NUL follows the written one and forms the double NUL that ends the list.
    // The new lines take the LF endings of the file, and section B stays as it was.
    ASSERT_TRUE(WritePrivateProfileSection("A", "p=9\0q=8\0", path.c_str()));
    EXPECT_EQ(read(), "[A]\np=9\nq=8\n[B]\nz=3\n");
}

TEST_F(Profile, BareFileNameLivesInTheWindowsFolder) {
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "V", "suite.ini"));
    // A name without a folder is resolved against the Windows folder and not the current one, for
    // writing and for the read that follows.
    EXPECT_TRUE(fs::exists(orvia::base::windowsDirectory() / "suite.ini"));
    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", buf, sizeof buf, "suite.ini"), 1u);
}

TEST_F(Profile, ConcurrentWritersFromTwoProcessesLoseNothing) {
    write("[S]\n");
    // Both processes run the loop below on the same file. Each write reads, changes and stores the
    // whole text, so without a lock between processes one writer could overwrite the other's key.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    const int kEach = 40;
    const char* who = child == 0 ? "child" : "parent";
    for (int i = 0; i < kEach; ++i) {
        std::string key = std::string(who) + std::to_string(i);
        WritePrivateProfileString("S", key.c_str(), "1", path.c_str());
    }
    if (child == 0) {
        // The child must end here, or it would go on to run the checks and report results of its
        // own.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The 80 names, such as child0 and parent39, take 660 bytes with their NULs, so the list is
    // not cut.
    std::string keys(8192, '\0');
    DWORD n =
        GetPrivateProfileString("S", nullptr, "", keys.data(), DWORD(keys.size()), path.c_str());
    int count = 0;
    for (DWORD i = 0; i < n; ++i) {
        // Each name ends in one NUL, so counting the NULs counts the keys.
        count += keys[i] == 0;
    }
    EXPECT_EQ(count, 2 * kEach);
}

TEST_F(Profile, TextThatWouldAddLinesIsRefusedAndChangesNothing) {
    write("[S]\r\nK=v\r\n");
    const std::string before = read();
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line break in a value", "S", "K", "v\r\n[Injected]\r\nX=1"},
        {"bare LF in a value", "S", "K", "v\nX=1"},
        {"bare CR in a value", "S", "K", "v\rX=1"},
        {"equals sign in a key", "S", "X=1", "v"},
        {"line break in a key", "S", "X\nY", "v"},
        {"key that reads as a section", "S", "[Injected]", "v"},
        {"key that reads as a section after blanks", "S", "  [Injected", "v]"},
        {"key that reads as a comment", "S", ";K", "v"},
        {"bracket in a section name", "S]\r\n[Injected", "K", "v"},
        {"closing bracket alone in a section name", "S]x", "K", "v"},
        {"line break in a section name", "T\nX=1", "K", "v"},
        {"line break in a section to delete", "S\n", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Clears the error left by the previous case, so each refusal has to set the code itself.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str())) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    }
    // lines is a double-NUL list, and its length counts the literal's own NUL. In the first case
    // that is 4 + 11 + 4 = 19 bytes plus 1, or 20. Without the explicit length the string would
    // stop at the first NUL.
    struct SectionCase {
        const char* what;
        const char* section;
        std::string lines;
    } sectionCases[] = {
        {"line that starts a section", "S", std::string("A=1\0[Injected]\0B=2\0", 20)},
        {"line break inside a line", "S", std::string("A=1\r\n[Injected]\0", 17)},
        {"bracket in the section name", "S]x", std::string("A=1\0", 5)},
    };
    for (const auto& c : sectionCases) {
        EXPECT_FALSE(WritePrivateProfileSection(c.section, c.lines.c_str(), path.c_str()))
            << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    }
    // Compares the whole file, so a refused write may not leave even a part of its change behind.
    EXPECT_EQ(read(), before);
    // What may stand in a value or a key as it is still goes through.
    EXPECT_TRUE(WritePrivateProfileString("S", "Key;x", "[a]=b;c", path.c_str()));
    // A semicolon or bracket is harmful only at the start of a line, so it is accepted inside a
    // key and in a value behind the '='.
    EXPECT_EQ(get("S", "Key;x"), "[a]=b;c");
}

TEST_F(Profile, TwoSpellingsOfOnePathShareOneWriteLock) {
    fs::create_directories(dir / "a");
    fs::create_directory_symlink(dir / "a", dir / "link");
    path = (dir / "a" / "x.ini").string();
    write("[S]\n");
    // One file is reached plainly, through ".", through ".." and through a linked folder. A lock
    // named after the text of the path would give four locks that do not exclude one another.
    const std::string spellings[] = {
        (dir / "a" / "x.ini").string(), (dir / "a" / "." / "x.ini").string(),
        (dir / "a" / ".." / "a" / "x.ini").string(), (dir / "link" / "x.ini").string()};
    const int kEach = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < 4; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                // The writer's number is part of the key, so the four children never write the
                // same key and a missing one points to its writer.
                std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
                failures += !WritePrivateProfileString("S", key.c_str(), "1", spellings[w].c_str());
            }
            // The exit code carries the number of failed writes. It is at most 40, so it fits the
            // 8 bits that a parent can read.
            _exit(failures);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link")) << "writes go to the file, not over the link";
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < kEach; ++i) {
            std::string key = "w" + std::to_string(w) + "_" + std::to_string(i);
            // The default is 0 and the stored value is 1, so a lost key cannot pass for a written
            // one.
            EXPECT_EQ(GetPrivateProfileInt("S", key.c_str(), 0, path.c_str()), 1u)
                << key << " lost, written through " << spellings[w];
        }
    }
}

TEST_F(Profile, NewFilesAreTheUsersAloneAndExistingModesStay) {
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Drops the file type bits and keeps the permission bits with setuid, setgid and sticky.
        return st.st_mode & 07777;
    };
    fs::path fresh = dir / "fresh" / "deeper" / "new.ini";
    // The umask belongs to the whole process, so it is changed in a child and the test process
    // keeps its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::syscall(SYS_umask, 0); // the most open umask a caller could have
        _exit(WritePrivateProfileString("Agent", "Community", "secret", fresh.c_str()) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // With umask 0 nothing is masked off, so 0600 and 0700 must come from the modes the write
    // itself asks for. Both missing folders are created on the way and are held to the same rule.
    EXPECT_EQ(mode(fresh), 0600u);
    EXPECT_EQ(mode(fresh.parent_path()), 0700u);
    EXPECT_EQ(mode(fresh.parent_path().parent_path()), 0700u);

    write("[S]\nK=1\n");
    // 0640 differs from the 0600 of a new file, so a write that put a new file in place without
    // copying the mode would be caught.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "2", path.c_str()));
    EXPECT_EQ(mode(path), 0640u) << "a file that exists keeps its mode";

    ASSERT_TRUE(WritePrivateProfileString("Agent", "Community", "secret", "mibwire.ini"));
    // The same modes hold for a bare name, whose folder the caller does not choose.
    EXPECT_EQ(mode(orvia::base::windowsDirectory() / "mibwire.ini"), 0600u);
    EXPECT_EQ(mode(orvia::base::windowsDirectory()), 0700u);
}

TEST_F(Profile, WritesLeaveTheProcessUmaskAlone) {
    // The umask is shared by all threads, so even a short change could alter the mode of a file
    // another thread creates at that moment. Comparing the number of calls catches a change that
    // is undone again, which reading the umask afterwards would miss.
    int before = orvia::testing::umaskCalls();
    for (int i = 0; i < 3; ++i) {
        std::string name = (dir / ("new" + std::to_string(i) + ".ini")).string();
        // A new name in each pass makes this write create a file, and the section write after it
        // then changes one that exists.
        ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", name.c_str()));
        ASSERT_TRUE(WritePrivateProfileSection("T", "a=1\0", name.c_str()));
    }
    EXPECT_EQ(orvia::testing::umaskCalls(), before);
}
