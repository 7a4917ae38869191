// Start-up without a display: the command line, the language module choice, the work folder
// sweep and the fax program's hand-over block.
#include "VIEWER/Viewer/command_line.h"
#include "VIEWER/Viewer/hand_over.h"
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/work_folder.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete before the
// caller goes on. The parent folder must exist, since a stream creates none and its failure would
// pass unnoticed here.
void touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        dir = orvia::testing::makeTempDirectory("viewerstart");
        // The blank in the folder name serves the case where one path arrives as two arguments.
        fs::create_directories(dir / "my docs");
        touch(dir / "a.tif");
        touch(dir / "my docs" / "b.tif");
    }
    // The arguments are taken by value because argv needs writable character pointers; they point
    // into these copies, which live until the parse is over. The program name goes first, as
    // parsing starts at argv[1].
    CViewerCommandLineInfo parse(std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>("Viewer")};
        for (auto& a : args)
            argv.push_back(a.data());
        CViewerCommandLineInfo info;
        info.ParseCommandLine(int(argv.size()), argv.data());
        return info;
    }
    fs::path dir;
};

TEST_F(StartupTest, CommandLines) {
    std::string a = (dir / "a.tif").string(), d = dir.string();
    // A missing name without a dot may be the first half of a path split at a blank, so it waits
    // for the next argument: ".../my" and "docs/b.tif" become ".../my docs/b.tif", which exists. A
    // missing name with a dot is dropped at once, and so is one still waiting when the line ends.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int mode;
        std::vector<std::string> files;
    } cases[] = {
        {"no switch", {a}, START_NONE, {a}},
        {"-b gives no mode", {"-b"}, START_NONE, {}},
        {"-B too", {"-B"}, START_NONE, {}},
        {"last switch wins", {"-V", "/P"}, START_P, {}},
        {"lower case", {"-view", a}, START_V, {a}},
        {"C U F", {"-c", "-u", "-F"}, START_F, {}},
        {"the scan hand-off's line", {"/ow:n", "/pw:x", a}, START_P, {a}},
        {"path split at a blank", {d + "/my", "docs/b.tif"}, START_NONE, {d + "/my docs/b.tif"}},
        {"missing name with a dot is dropped", {d + "/none.tif", a}, START_NONE, {a}},
        {"missing name without a dot at the end", {a, d + "/nothing"}, START_NONE, {a}},
        {"a folder counts", {d}, START_NONE, {d}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CViewerCommandLineInfo info = parse(c.args);
        EXPECT_EQ(info.m_nStartMode, c.mode);
        // The count must match before the loop below may index m_aFiles.
        ASSERT_EQ(info.m_nFileCount, int(c.files.size()));
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(info.m_aFiles[i], c.files[i]);
    }
    // A joined argument that outgrows any path is dropped, so the next argument stands alone.
    CViewerCommandLineInfo info;
    // With no dot in them the pieces keep being joined; with the blanks between, five would reach
    // 5004 characters. Were that text still held, the real path would be appended to it and not be
    // found.
    std::string piece(1000, 'x');
    for (int i = 0; i < 5; ++i)
        info.ParseParam(piece.c_str(), FALSE, FALSE);
    info.ParseParam(a.c_str(), FALSE, TRUE);
    ASSERT_EQ(info.m_nFileCount, 1);
    EXPECT_EQ(info.m_aFiles[0], a);
}

TEST(LanguageModules, NamesAndChoice) {
    EXPECT_EQ(GetResourceDllName(0), "RUDevozEzu_ENU.dll");
    EXPECT_EQ(GetResourceDllName(26), "RUDevozEzu_ESM.dll");
    EXPECT_EQ(GetResourceDllName(57), "RUDevozEzu_ROM.dll");
    // An index that has no module gives an empty name.
    EXPECT_EQ(GetResourceDllName(3), "");
    EXPECT_EQ(GetResourceDllName(58), "");

    // Builds an availability table with just the given slots set. The braces start every slot as
    // false, and an index must lie below kLanguageSlots because operator[] does not check it.
    auto only = [](std::initializer_list<int> indexes) {
        std::array<bool, kLanguageSlots> a{};
        for (int i : indexes)
            a[std::size_t(i)] = true;
        return a;
    };
    // An exact match of language and region beats a lower index: French (France) with modules 0
    // and 5 gives 5, whereas French (Canada) gives 0 although a French module is present. A module
    // that stands alone is taken for any language, and -1 means that there is none.
    struct Case {
        const char* name;
        std::array<bool, kLanguageSlots> available;
        LANGID language;
        int chosen;
    } cases[] = {
        {"none", only({}), MAKELANGID(0x09, 1), -1},
        {"French (Canada), FRA and ENU: lowest", only({0, 5}), MAKELANGID(0x0C, 3), 0},
        {"French (France)", only({0, 5}), MAKELANGID(0x0C, 1), 5},
        {"English (Australia)", only({0, 1, 2}), MAKELANGID(0x09, 3), 0},
        {"English (UK)", only({0, 1}), MAKELANGID(0x09, 2), 1},
        {"English (Canada) without ENC: second choice", only({0, 9}), MAKELANGID(0x09, 4), 0},
        {"only one, any language", only({41}), MAKELANGID(0x07, 1), 41},
        {"unknown language: lowest", only({9, 36}), MAKELANGID(0x13, 1), 9},
        {"Chinese (Taiwan)", only({39, 40}), MAKELANGID(0x04, 1), 40},
        {"Chinese (PRC)", only({39, 40}), MAKELANGID(0x04, 2), 39},
        {"Spanish (Mexico)", only({12, 26}), MAKELANGID(0x0A, 2), 26},
        {"Portuguese (Brazil)", only({34, 35}), MAKELANGID(0x16, 1), 35},
        {"German", only({0, 9}), MAKELANGID(0x07, 3), 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseLanguageModule(c.available, c.language), c.chosen);
    }
    // The encoding and the "@" modifier do not count, a locale without a region gets sublanguage
    // 1, and "C" gives 0. MAKELANGID shifts the sublanguage left by ten bits, so French (Canada)
    // is 0x0C0C.
    EXPECT_EQ(orvia::base::windowsLangIdOfLocale("fr_CA.UTF-8"), MAKELANGID(0x0C, 3));
    EXPECT_EQ(orvia::base::windowsLangIdOfLocale("en_AU.UTF-8@x"), MAKELANGID(0x09, 3));
    EXPECT_EQ(orvia::base::windowsLangIdOfLocale("de"), MAKELANGID(0x07, 1));
    EXPECT_EQ(orvia::base::windowsLangIdOfLocale("C"), 0);
}

// A process id that has ended.
DWORD deadProcess() {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child stays in the process table and its id would still
    // look alive.
    waitpid(child, nullptr, 0);
    return DWORD(child);
}

TEST_F(StartupTest, SweepTakesOnlyDeadViewersStaleFolders) {
    std::string work = CreateWorkFolder();
    ASSERT_FALSE(work.empty());
    fs::path pcfax = fs::path(work).parent_path();
    EXPECT_EQ(pcfax.filename(), "pcfax");
    EXPECT_EQ(fs::path(work).filename(), "pfv" + std::to_string(getpid()));
    ASSERT_TRUE(fs::is_directory(work));

    fs::path dead = pcfax / ("pfv" + std::to_string(deadProcess()));
    // The parent process serves as the other running Viewer, because it outlives this test.
    fs::path live = pcfax / ("pfv" + std::to_string(getppid()));
    fs::path other = pcfax / "other";
    for (const fs::path& f : {dead, live, other, fs::path(work)}) {
        fs::create_directories(f);
        // A file in each folder makes the sweep face folders that are not empty.
        touch(f / "pfv00001.tif");
    }
    // File times count units of 100 ns, so a minute is 60 x 10,000,000 of them.
    constexpr ULONGLONG kMinute = 600000000ULL;
    ULONGLONG now = FileTimeNow();
    // The folders are new; the time passed in is moved forward instead of ageing them. At 47 h 59
    // min the dead process's folder stays, at 48 h 1 min it goes, which puts the limit at about 48
    // hours with a minute's margin for the test's own run time.
    ASSERT_TRUE(SweepStaleWorkFolders(work, now + (47 * 60 + 59) * kMinute));
    EXPECT_TRUE(fs::exists(dead));
    ASSERT_TRUE(SweepStaleWorkFolders(work, now + (48 * 60 + 1) * kMinute));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live / "pfv00001.tif")); // a running Viewer's work copies
    EXPECT_TRUE(fs::exists(other / "pfv00001.tif"));
    EXPECT_TRUE(fs::exists(fs::path(work) / "pfv00001.tif"));

    EXPECT_TRUE(RemoveWorkFolder(work));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(RemoveWorkFolder(""));
    EXPECT_FALSE(SweepStaleWorkFolders((dir / "missing" / "pfv1").string(), now));
}

// Plays the fax program's side: it creates the named mutex and memory block and holds them open
// while the code under test finds them by name.
class HandOverTest : public StartupTest {
protected:
    void offer(std::int32_t command, const std::string& path) {
        // The mutex is created without an owner, so that the taker can acquire it.
        mutex = CreateMutex(nullptr, FALSE, kFaxMutexName);
        mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    DWORD(kFaxBlockSize), kFaxBlockName);
        ASSERT_NE(mapping, nullptr);
        block = static_cast<unsigned char*>(
            MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kFaxBlockSize));
        ASSERT_NE(block, nullptr);
        // The filler makes any byte that the Viewer writes stand out from those it leaves alone.
        std::memset(block, 0x55, kFaxBlockSize);
        std::memcpy(block + kFaxBlockCommand, &command, 4);
        // At most 300 bytes are copied, and a path of that length gets no terminating zero.
        std::memcpy(block + kFaxBlockPath, path.data(), std::min(path.size(), std::size_t(300)));
        if (path.size() < 300)
            block[kFaxBlockPath + path.size()] = 0;
    }
    void TearDown() override {
        // Each member is tested because offer may not have run, or may have stopped halfway.
        if (block)
            UnmapViewOfFile(block);
        if (mapping)
            CloseHandle(mapping);
        if (mutex)
            CloseHandle(mutex);
    }
    std::int32_t command() {
        std::int32_t c;
        std::memcpy(&c, block + kFaxBlockCommand, 4);
        return c;
    }
    HANDLE mutex{}, mapping{};
    unsigned char* block{};
};

TEST_F(HandOverTest, TakesTheDocumentAndClearsTheBlock) {
    std::string a = (dir / "a.tif").string();
    offer(2, a);
    CViewerCommandLineInfo info;
    EXPECT_EQ(TakeHandOver(info), 2);
    ASSERT_EQ(info.m_nFileCount, 1);
    EXPECT_EQ(info.m_aFiles[0], a);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(block[kFaxBlockPath], 0);
    EXPECT_EQ(block[kFaxBlockPath + 1], a[1]); // only the first byte is cleared at start
    EXPECT_EQ(block[8], 0x55);                 // no other field is touched

    ClearHandOver();
    // Here the command is already 0, so four bytes of the path are cleared and the fifth keeps its
    // old character.
    EXPECT_EQ(std::memcmp(block + kFaxBlockPath, "\0\0\0\0", 4), 0);
    EXPECT_EQ(block[kFaxBlockPath + 4], a[4]);

    // A hand-over written for the next Viewer while this one ran survives this one's end.
    std::int32_t next = 2;
    // A command other than 0 marks a waiting document, and ClearHandOver then leaves both command
    // and path as they are.
    std::memcpy(block + kFaxBlockCommand, &next, 4);
    std::memcpy(block + kFaxBlockPath, a.c_str(), a.size() + 1);
    ClearHandOver();
    EXPECT_EQ(command(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block + kFaxBlockPath)), a);
}

// The command is still returned and cleared; just the file is left out. A folder is refused here,
// although the command line accepts one.
TEST_F(HandOverTest, PathsThatAreNoFileAreNotTaken) {
    for (const std::string& path :
         {(dir / "none.tif").string(), dir.string(), std::string(300, 'a')}) {
        SCOPED_TRACE(path.substr(0, 40));
        offer(1, path);
        CViewerCommandLineInfo info;
        EXPECT_EQ(TakeHandOver(info), 1);
        EXPECT_EQ(info.m_nFileCount, 0);
        EXPECT_EQ(command(), 0);
        // Closing everything lets the next round create its own block. The members are then reset
        // because the framework calls TearDown again after the test, which would otherwise release
        // the same handles twice.
        TearDown();
        block = nullptr, mapping = nullptr, mutex = nullptr;
    }
}

// Without a call to offer there is no mutex or block to find, and the result is command 0 with no
// file.
TEST_F(StartupTest, NoFaxProgramNoHandOver) {
    CViewerCommandLineInfo info;
    EXPECT_EQ(TakeHandOver(info), 0);
    EXPECT_EQ(info.m_nFileCount, 0);
}

} // namespace
} // namespace orvia::viewer
