// File handles and file operations with the Windows results: creation dispositions and their
// errors, sharing, reads and the file pointer, find with wildcards, temporary names, moves and
// copies, path translation and the device-name hook.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/paths.h"
#include "platform/base/stream.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvia::base;

namespace {

// Gives a test its own temporary folder. The helpers read and write through standard streams, so
// contents are checked independently of the file functions under test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = orvia::testing::makeTempDirectory("files").string(); }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    void writeText(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // A file that cannot be opened reads as an empty string, so a test that must tell missing from
    // empty also has to ask fs::exists.
    std::string readText(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_dir;
};

// One row: the file's state before the call and what has to follow. A null contentAfter means that
// no file may exist afterwards, while an empty string means empty content.
struct DispositionCase {
    const char* name;
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error; // the last error after the call, on success too
    const char* contentAfter;
};

TEST_F(FilesTest, CreationDispositions) {
    const DispositionCase cases[] = {
        {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, exists", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, exists", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, exists", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, exists", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND,
         nullptr},
        {"truncate existing, exists", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error, so a row starts clean whatever the row
        // before it left.
        fs::remove(path("f.bin"));
        if (c.exists) {
            writeText("f.bin", "old");
        }
        // The odd value shows that a successful call also sets the last error: opening an existing
        // file must replace 12345 with ERROR_SUCCESS.
        SetLastError(12345);
        HANDLE h = CreateFile(path("f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Read before the handle is closed, as a later call may change the last error.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (c.contentAfter) {
            EXPECT_EQ(readText("f.bin"), c.contentAfter);
        } else {
            EXPECT_FALSE(fs::exists(path("f.bin")));
        }
    }
}

// A missing parent folder has its own error, apart from that of a missing file, and 77 is not a
// creation disposition.
TEST_F(FilesTest, MissingFolderAndBadArguments) {
    SetLastError(0);
    EXPECT_EQ(
        CreateFile(path("nope/f.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(CreateFile(path("f.bin").c_str(), GENERIC_READ, 0, nullptr, 77, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A folder opens only with backup semantics.
    EXPECT_EQ(CreateFile(m_dir.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// Follows one handle through writing, seeking, reading and cutting, so the steps depend on the
// file pointer and size left by those before them.
TEST_F(FilesTest, ReadWriteAndTheFilePointer) {
    HANDLE h = CreateFile(path("data").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    // Starts at 7 to show that the upper half of the size is really written, here as 0 for a file
    // of 10 bytes.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);

    // Four back from the end of 10 bytes is offset 6, so the read that follows asks for 16 bytes
    // and gets the last four.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "6789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // end of file: success, 0 bytes
    EXPECT_EQ(n, 0u);

    SetLastError(0);
    // Eleven back from the end of 10 bytes would be offset -1, which is refused.
    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));

    LARGE_INTEGER to{};
    to.QuadPart = 3;
    LARGE_INTEGER now{};
    ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, 3);
    // The file is cut at the pointer, which was just set to 3, so "012" is left.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);

    OVERLAPPED at{};
    // The offset in the OVERLAPPED says where to read: from 1 in "012", a request for 5 bytes gets
    // the 2 that remain.
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buf, 5, &n, &at));
    EXPECT_EQ(std::string(buf, n), "12");
    // Offset 3 is the end of the file. With an OVERLAPPED this fails with ERROR_HANDLE_EOF, where
    // the plain read above succeeded with 0 bytes.
    at.Offset = 3;
    EXPECT_FALSE(ReadFile(h, buf, 5, &n, &at));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(readText("data"), "012");

    SetLastError(0);
    // The value of a closed handle has to be recognised as invalid and not reach another file.
    EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The refusal comes from the access asked for when opening, as the test has just created the file
// itself and could write to it by name.
TEST_F(FilesTest, AccessIsCheckedPerHandle) {
    writeText("ro", "abc");
    HANDLE h = CreateFile(path("ro").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

// Sharing has to suit both sides: what a new handle wants must be allowed by the open ones, and
// what the open ones do must be allowed by the new one. Two readers that share reading can live
// together; a writer that shares nothing cannot join them.
TEST_F(FilesTest, ShareModeZeroExcludesOtherHandles) {
    writeText("s", "abc");
    const std::string p = path("s");
    HANDLE shared1 = CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE shared2 =
        CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(shared1, INVALID_HANDLE_VALUE);
    ASSERT_NE(shared2, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFile(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(shared1);
    CloseHandle(shared2);

    // The request that failed above now succeeds, so closing the readers must have released their
    // claims on the file.
    HANDLE alone = CreateFile(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(alone, INVALID_HANDLE_VALUE);
    EXPECT_EQ(
        CreateFile(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // CREATE_ALWAYS on a file held alone must not empty it.
    EXPECT_EQ(CreateFile(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // The sharing check has to come before the file is truncated; otherwise a refused call would
    // already have destroyed the contents.
    EXPECT_EQ(readText("s"), "abc");
    CloseHandle(alone);
}

TEST_F(FilesTest, DeleteOnCloseAndFileTimes) {
    HANDLE h = CreateFile(path("tmp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME write{};
    write.dwHighDateTime = 0x01D00000; // 2014
    write.dwLowDateTime = 0x12345670;
    // Null leaves the other two times alone. A FILETIME counts steps of 100 ns, and this one is a
    // decimal number ending in 2, so even rounding to microseconds would break the exact
    // comparison below.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &write));
    FILETIME got{};
    FILETIME created{};
    ASSERT_TRUE(GetFileTime(h, &created, nullptr, &got));
    EXPECT_EQ(got.dwHighDateTime, write.dwHighDateTime);
    EXPECT_EQ(got.dwLowDateTime, write.dwLowDateTime);
    EXPECT_NE(created.dwHighDateTime, 0u);
    // The file keeps its name while the handle is open and disappears with CloseHandle.
    EXPECT_TRUE(fs::exists(path("tmp")));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(path("tmp")));
}

// The steps build on one another: a is moved over b, b is copied to c, and c is then made
// read-only and deleted. Moving a step changes what the later ones find.
TEST_F(FilesTest, FileOperationsAndTheirErrors) {
    writeText("a", "first");
    writeText("b", "second");
    const auto a = path("a");
    const auto b = path("b");
    const auto c = path("c");

    SetLastError(0);
    EXPECT_FALSE(MoveFile(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(readText("b"), "first");
    EXPECT_FALSE(fs::exists(a));
    // The move above took a away, so the source is now missing.
    EXPECT_FALSE(MoveFile(a.c_str(), c.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // On Windows a null target with this flag means deletion at the next start. Here it has to
    // fail and leave b alone, since the copies below need it.
    EXPECT_FALSE(MoveFileEx(b.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));

    // TRUE makes the copy fail if the target exists, so the first call succeeds and the same call
    // repeated does not.
    EXPECT_TRUE(CopyFile(b.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(readText("c"), "first");
    EXPECT_FALSE(CopyFile(b.c_str(), c.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // Different contents make it visible that the next copy really overwrites.
    writeText("c", "changed");
    EXPECT_TRUE(CopyFile(b.c_str(), c.c_str(), FALSE));
    EXPECT_EQ(readText("c"), "first");
    // Copying a file onto itself has to be refused before the target is emptied, or b would lose
    // its contents.
    EXPECT_FALSE(CopyFile(b.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(readText("b"), "first");

    // Read-only is the absence of write permission; DeleteFile refuses such a file.
    EXPECT_EQ(GetFileAttributes(c.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(SetFileAttributes(c.c_str(), FILE_ATTRIBUTE_READONLY));
    // The archive bit is reported although only the read-only bit was set.
    EXPECT_EQ(GetFileAttributes(c.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(DeleteFile(c.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Setting the normal attribute takes the read-only state away again, which the deletion below
    // needs.
    EXPECT_TRUE(SetFileAttributes(c.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(c.c_str()));
    EXPECT_FALSE(DeleteFile(c.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes(c.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Here the folder x is missing too, so the error names the path and not the file.
    EXPECT_EQ(GetFileAttributes(path("x/y").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    const auto dir = path("sub");
    EXPECT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory(path("no/sub").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A folder reports the directory bit alone, without the archive bit that plain files carry.
    EXPECT_EQ(GetFileAttributes(dir.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(DeleteFile(dir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    writeText("sub/inner", "x");
    EXPECT_FALSE(RemoveDirectory(dir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    // b is a plain file, which has a different error from a folder that still has contents.
    EXPECT_FALSE(RemoveDirectory(b.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    fs::remove(path("sub/inner"));
    EXPECT_TRUE(RemoveDirectory(dir.c_str()));
}

// OF_EXIST only asks whether the file can be opened and OF_DELETE removes it, so their results are
// compared with HFILE_ERROR and not closed. The result of OF_READ is an open file that the caller
// must close.
TEST_F(FilesTest, OpenFileTestsOpensAndDeletes) {
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile(path("none.dll").c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    writeText("dsm.dll", "x");
    EXPECT_NE(OpenFile(path("dsm.dll").c_str(), &of, OF_EXIST), HFILE_ERROR);
    // szPathName holds 128 characters with the terminator, so a longer path is expected to be cut
    // to 127.
    EXPECT_EQ(std::string(of.szPathName), path("dsm.dll").substr(0, 127));
    HFILE file = OpenFile(path("dsm.dll").c_str(), &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char c = 0;
    DWORD n = 0;
    // An HFILE is an int. Widened to pointer size it is the same handle value, which ReadFile and
    // CloseHandle accept.
    HANDLE h = reinterpret_cast<HANDLE>(std::intptr_t(file));
    EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_NE(OpenFile(path("dsm.dll").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(fs::exists(path("dsm.dll")));
}

// Drive letters map to folders below the sysroot without regard to case, and a path with a leading
// backslash goes to drive C. "C:rel" starts at the drive's root, as no current folder per drive is
// kept. Linux paths stay as they are, and relative ones only have their separators changed.
TEST_F(FilesTest, WindowsPathsLiveInTheSysroot) {
    const std::string drive = (sysroot() / "drives" / "c").string();
    // The dots are resolved within the root: "\\server\..\..\x" climbs over the server name and
    // stops at the unc folder, giving unc/x.
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\Arventa\\Orv\\a.ini", drive + "/Arventa/Orv/a.ini"},
        {"c:/x", drive + "/x"},
        {"C:", drive},
        {"C:\\..\\..\\etc\\passwd", drive + "/etc/passwd"}, // ".." stops at the root
        {"C:\\a\\.\\b\\..\\c\\", drive + "/a/c/"},
        {"C:rel", drive + "/rel"},
        {"\\Arventa\\Scan", drive + "/Arventa/Scan"},
        {"\\\\server\\share\\f", (sysroot() / "unc").string() + "/server/share/f"},
        {"/tmp/linux", "/tmp/linux"},
        {"relative\\name.txt", "relative/name.txt"},
        {"C:\\..", drive},
        {"\\..\\..\\x", drive + "/x"},
        {"\\\\server\\..\\..\\x", (sysroot() / "unc").string() + "/x"},
    };
    for (const auto& [windows, native] : cases) {
        EXPECT_EQ(toNativePath(windows), native) << windows;
    }
    // Windows reads any "?:" as a drive; one that is no letter does not exist, so no file
    // function finds or makes anything there, and ".." does not leave it either.
    for (const char* nowhere : {"1:\\x.ini", "\t:\\..\\..\\x.ini", "\xC3:x.ini", ":::"}) {
        const std::string native = toNativePath(nowhere);
        EXPECT_EQ(native.find("/.."), std::string::npos) << native;
        HANDLE file = CreateFile(nowhere, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << nowhere;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND)) << nowhere;
        EXPECT_FALSE(CreateDirectory(nowhere, nullptr)) << nowhere;
        EXPECT_EQ(GetFileAttributes(nowhere), INVALID_FILE_ATTRIBUTES) << nowhere;
    }
    EXPECT_FALSE(CreateDirectory("1:", nullptr));
    ASSERT_TRUE(CreateDirectory("C:\\Arventa", nullptr));
    HANDLE h =
        CreateFile("C:\\Arventa\\Setup.ini", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Looking through the standard library at the mapped path shows where the file really went.
    EXPECT_TRUE(fs::exists(drive + "/Arventa/Setup.ini"));
}

// The expected order compares names in upper case: "_x" comes after "Setup.INI" because the
// underscore follows Z in ASCII, while in lower case it would come before the letters.
TEST_F(FilesTest, FindFirstFileMatchesWithoutCaseInNtfsOrder) {
    for (const char* name :
         {"Setup.INI", "readme.txt", "Data1.TMP", "data22.tmp", "\xC3\xA9.txt", "noext", "_x"}) {
        writeText(name, "12345");
    }
    fs::create_directory(path("Folder"));
    // "*.*" also takes names without a dot, such as "noext" and "Folder". The search for the
    // upper-case É finds the lower-case name, so case folding has to go beyond ASCII.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*",
         {".", "..", "Data1.TMP", "data22.tmp", "Folder", "noext", "readme.txt", "Setup.INI", "_x",
          "\xC3\xA9.txt"}},
        {"*.*",
         {".", "..", "Data1.TMP", "data22.tmp", "Folder", "noext", "readme.txt", "Setup.INI", "_x",
          "\xC3\xA9.txt"}},
        {"*.ini", {"Setup.INI"}},
        {"SETUP.ini", {"Setup.INI"}},
        {"DATA?.tmp", {"Data1.TMP"}},
        {"data*.TMP", {"Data1.TMP", "data22.tmp"}},
        {"?.txt", {"\xC3\xA9.txt"}}, // '?' takes a whole character
        {"\xC3\x89.TXT", {"\xC3\xA9.txt"}},
        {"*o*e*", {"Folder", "noext"}},
    };
    for (const auto& [pattern, expected] : cases) {
        SCOPED_TRACE(pattern);
        WIN32_FIND_DATA data{};
        // The folder uses forward slashes and the pattern is joined with a backslash, so the
        // search must accept both in one path.
        std::string query = m_dir + "\\" + pattern;
        HANDLE h = FindFirstFile(query.c_str(), &data);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::vector<std::string> names;
        // FindFirstFile has already filled in the first match, so it is recorded before
        // FindNextFile replaces it.
        do {
            names.push_back(data.cFileName);
            if (names.back() == "Folder") {
                EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
            } else if (names.back() == "noext") {
                EXPECT_EQ(data.nFileSizeLow, 5u);
                EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
            }
        } while (FindNextFile(h, &data));
        // Checked before FindClose, so that it is the error which ended the loop.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        EXPECT_EQ(names, expected);
    }
    WIN32_FIND_DATA data{};
    // A pattern without a match in an existing folder and a folder that does not exist give
    // different errors.
    EXPECT_EQ(FindFirstFile(path("zz*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFile(path("missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, TempFileNamesAreCreatedAndUnique) {
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        char name[MAX_PATH];
        // The number 0 asks for an unused name and creates the empty file. Only three characters
        // of the prefix count, so "sndx" becomes "snd".
        UINT number = GetTempFileName(m_dir.c_str(), "sndx", 0, name);
        ASSERT_NE(number, 0u);
        std::string s = name;
        // The insertion reports false for a name seen before, which catches a repeat among the
        // 200.
        EXPECT_TRUE(names.insert(s).second) << s;
        EXPECT_EQ(s.substr(0, m_dir.size() + 4), m_dir + "/snd");
        // After the folder come the separator, 3 characters of prefix, 4 hexadecimal digits and
        // the 4 characters of ".tmp".
        EXPECT_EQ(s.size(), m_dir.size() + 1 + 3 + 4 + 4);
        EXPECT_EQ(s.substr(s.size() - 4), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(s));
        EXPECT_EQ(fs::file_size(s), 0u);
    }
    char name[MAX_PATH];
    // 0xFF is padded to "00FF", and the backslash that already ends the folder is not doubled.
    EXPECT_EQ(GetTempFileName((m_dir + "\\").c_str(), "ab", 0xFF, name), 0xFFu);
    EXPECT_EQ(std::string(name), m_dir + "\\ab00FF.tmp");
    EXPECT_FALSE(fs::exists(path("ab00FF.tmp"))); // a given number only forms the name
    EXPECT_EQ(GetTempFileName(path("missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

// The result means two things. If the buffer is too small, it is the size needed with the
// terminator; on success it is the length without it. A path of 20 characters thus gives 21 or 20.
TEST_F(FilesTest, GetFullPathNameBufferRules) {
    // The folder "sub" is not created, so ".." has to be resolved in the text and not by asking
    // the file system.
    const std::string input = m_dir + "/sub/../file.txt";
    const std::string full = m_dir + "/file.txt";
    char small[4];
    EXPECT_EQ(GetFullPathName(input.c_str(), sizeof small, small, nullptr), full.size() + 1);
    // Exactly enough room, terminator included, so a limit that is off by one would show here.
    std::vector<char> exact(full.size() + 1);
    LPSTR filePart = nullptr;
    EXPECT_EQ(GetFullPathName(input.c_str(), DWORD(exact.size()), exact.data(), &filePart),
              full.size());
    EXPECT_EQ(std::string(exact.data()), full);
    // filePart points at the last component within the caller's buffer, so it is valid only as
    // long as that buffer.
    EXPECT_STREQ(filePart, "file.txt");
    std::vector<char> rel(4096);
    // A relative name is completed with the process's current folder, and its backslash becomes a
    // slash.
    EXPECT_GT(GetFullPathName("a\\b.txt", DWORD(rel.size()), rel.data(), nullptr), 0u);
    EXPECT_EQ(std::string(rel.data()), (fs::current_path() / "a/b.txt").string());
}

TEST_F(FilesTest, DiskFreeSpace) {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(m_dir.c_str(), &available, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    // The exact numbers depend on the machine, so only their relation is checked.
    EXPECT_LE(available.QuadPart, total.QuadPart);
}

// A stand-in for the kernel layer's pipes: what is written comes back on read.
class EchoStream final : public KernelObject, public Stream {
public:
    // Hands out at most what is stored and removes it, so bytes are read once and in the order
    // written. With nothing stored it succeeds with 0 bytes and does not wait.
    BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = DWORD(std::min<std::size_t>(size, m_data.size()));
        std::memcpy(buffer, m_data.data(), *transferred);
        m_data.erase(0, *transferred);
        return TRUE;
    }
    // Takes the whole buffer each time, so a write is never partial.
    BOOL write(const void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        m_data.append(static_cast<const char*>(buffer), size);
        *transferred = size;
        return TRUE;
    }

private:
    std::string m_data;
};

// The prefix is registered as "pipe" and opened as "PIPE", so it must match without regard to
// case. The opener still receives the name as the caller spelled it. The handle it returns then
// carries reads and writes to the stream.
TEST(DeviceNames, CreateFileHandsThemToTheirOpener) {
    static std::string opened; // the opener stays registered after the test
    registerDeviceOpener("\\\\.\\pipe\\", [](std::string_view name, DWORD, DWORD, DWORD, DWORD) {
        opened = name;
        return registerHandle(std::make_shared<EchoStream>());
    });
    HANDLE h = CreateFile("\\\\.\\PIPE\\linkhost", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(opened, "\\\\.\\PIPE\\linkhost");
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "ping", 4, &n, nullptr));
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "ping");
    SetLastError(0);
    // The handle is valid but its object is no file, so the size is refused with the error for a
    // bad handle.
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE); // not a file
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(h));

    // No opener is registered for this prefix, and the name must not fall through to an ordinary
    // file.
    EXPECT_EQ(
        CreateFile("\\\\.\\nosuchdevice\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

} // namespace

namespace {

TEST(Volume, NamesTheFileSystemOfAFolder) {
    char type[64];
    DWORD flags = 0;
    DWORD longest = 0;
    const std::string folder = orvia::testing::makeTempDirectory("volume").string();
    // The name and serial number outputs are null because the caller does not want them; the call
    // has to accept that.
    ASSERT_TRUE(GetVolumeInformationA(folder.c_str(), nullptr, 0, nullptr, &longest, &flags, type,
                                      sizeof type));
    EXPECT_GT(std::strlen(type), 0u);
    EXPECT_STRNE(type, "unknown");
    // The length is that of one path component, and 255 is the usual limit on Linux file systems.
    EXPECT_GE(longest, 255u);
    EXPECT_TRUE(flags & FILE_CASE_SENSITIVE_SEARCH);
    // One byte has room only for the terminator, so no type name fits and the call must fail
    // instead of cutting it.
    char tiny[1];
    EXPECT_FALSE(GetVolumeInformationA(folder.c_str(), nullptr, 0, nullptr, nullptr, nullptr, tiny,
                                       sizeof tiny));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_LENGTH));
    EXPECT_FALSE(GetVolumeInformationA((folder + "/missing").c_str(), nullptr, 0, nullptr, nullptr,
                                       nullptr, type, sizeof type));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

} // namespace
