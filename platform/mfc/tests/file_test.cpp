// CFile: open failures as CFileException causes, reads and writes, seeks that throw; and the
// window-less value classes beside it.
#include "platform/mfc/file.h"
#include "platform/mfc/size.h"
#include "platform/mfc/string_array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Exercises CFile on real files in a cfile folder under the directory that ORVIA_TEST_TMP names,
// so that variable must be set before the tests run. scratch makes the folder on demand and hands
// back a path in it; the tests use different file names, so they do not depend on each other's
// order. The last test touches no files and checks CSize and CStringArray.
fs::path scratch(const char* name) {
    fs::path dir = fs::path(std::getenv("ORVIA_TEST_TMP")) / "cfile";
    fs::create_directories(dir);
    return dir / name;
}

TEST(CFile, OpenFailuresGiveTheirCause) {
    const fs::path present = scratch("present.bin");
    std::ofstream(present) << "data";
    const fs::path readOnly = scratch("readonly.bin");
    std::ofstream(readOnly) << "data";
    ::chmod(readOnly.c_str(), 0400);
    const bool root = ::geteuid() == 0; // root opens a 0400 file for writing
    // scratch creates just the cfile folder: missing.bin lacks only itself, while nofolder is a
    // missing folder and present.bin a file standing where a folder should be, and those two give
    // badPath. An empty name yields the folder itself, which exists but cannot be read as a file,
    // hence accessDenied.
    struct Case {
        std::string path;
        UINT flags;
        int cause;
    } cases[] = {
        {scratch("missing.bin").string(), CFile::modeRead, CFileException::fileNotFound},
        {(scratch("nofolder") / "x.bin").string(), CFile::modeCreate | CFile::modeWrite,
         CFileException::badPath},
        {(present / "x.bin").string(), CFile::modeRead, CFileException::badPath},
        {scratch("").string(), CFile::modeRead, CFileException::accessDenied},
        {readOnly.string(), CFile::modeWrite,
         root ? CFileException::none : CFileException::accessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        CFileException error;
        EXPECT_EQ(file.Open(c.path.c_str(), c.flags, &error), c.cause == CFileException::none);
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(file.IsOpen(), c.cause == CFileException::none);
    }
}

TEST(CFile, WritesReadsAndSeeks) {
    const fs::path path = scratch("rw.bin");
    {
        // The block closes this writer before the same path is opened for reading.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        file.Write("hello, world", 12);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(file.GetLength(), 12u);
    // Zeros after the 5 bytes read end the string built from the buffer below.
    char buffer[32] = {};
    EXPECT_EQ(file.Seek(7, CFile::begin), 7u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u); // short at the end of the file
    EXPECT_EQ(std::string(buffer), "world");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    // Offsets from the end go back when negative: 12 - 5 = 7.
    EXPECT_EQ(file.Seek(-5, CFile::end), 7u);
    EXPECT_EQ(file.GetPosition(), 7u);
    try {
        // The position is 7, so the target would be 7 - 100 = -93.
        file.Seek(-100, CFile::current);
        ADD_FAILURE() << "a seek before the start must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    // Writing to a file opened for reading fails with a cause, not silently.
    EXPECT_THROW(file.Write("x", 1), CFileException);
}

TEST(CFile, CreateKeepsOrTruncates) {
    const fs::path path = scratch("keep.bin");
    std::ofstream(path) << "0123456789";
    {
        CFile file;
        // modeCreate without modeNoTruncate empties the file, as the second open below shows; with
        // it the 10 bytes stay.
        ASSERT_TRUE(file.Open(path.c_str(),
                              CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(file.GetLength(), 10u);
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(ValueClasses, SizeAndStringArray) {
    EXPECT_EQ(CSize(3, 4), CSize(SIZE{3, 4}));
    EXPECT_NE(CSize(3, 4), CSize());
    CStringArray list;
    EXPECT_EQ(list.Add("one"), 0);
    EXPECT_EQ(list.Add("two"), 1);
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[1], CString("two"));
    // Two entries have the indexes 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(list.GetAt(2), std::out_of_range);
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
}

} // namespace
