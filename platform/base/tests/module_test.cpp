/*
 * Exercises loading, lookup and unloading of modules under Windows names, the reader that lists
 * the libraries an ELF file needs, and the calls made to a module's entry. The ModuleEntry tests
 * name a log file in an environment variable, load a module or start a program linked with one,
 * and then compare the logged lines with the attach and detach calls they expect. The variable has
 * to be set before the load, since the entry runs during it. The test modules and helper programs
 * are taken from the program folder.
 */
#include "platform/base/elf_needed.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Module, WindowsNamesFindOurLibraryBesideTheProgram) {
    for (const char* name : {"basetestmod.dll", "BaseTestMod.DLL", "basetestmod"}) {
        // Each pass frees what it loaded, and GetModuleHandle adds no reference, so one
        // FreeLibrary balances the one LoadLibrary.
        HMODULE m = LoadLibrary(name);
        ASSERT_NE(m, nullptr) << name;
        auto answer = orvia::base::procAs<int (*)(int)>(m, "OrviaTestAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(20), 41);
        EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        EXPECT_EQ(GetModuleHandle(name), m);
        EXPECT_TRUE(FreeLibrary(m));
    }
}

TEST(Module, NeverLoadsFromTheCurrentFolderOrARelativePath) {
    namespace fs = std::filesystem;
    fs::path dir = orvia::testing::makeTempDirectory("cwdmod");
    // The copy is named libplanted.so because a request for planted.dll is mapped to that file
    // name. The file is really there in the current folder, so a failed load shows that the folder
    // was not searched.
    fs::copy_file(orvia::testing::binDirectory() / "libbasetestmod.so", dir / "libplanted.so");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    // These are EXPECT checks, so the test runs on after a failure and still restores the old
    // current folder.
    EXPECT_EQ(LoadLibrary("planted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibrary(".\\planted.dll"), nullptr);
    fs::current_path(old);
    HMODULE m = LoadLibrary((dir / "planted.dll").c_str()); // an absolute path is honoured
    EXPECT_NE(m, nullptr);
    FreeLibrary(m);
}

// A module installed in a folder of its own (the spooler's driver folder) loads although the
// suite's library it needs lives only in the program folder, with no library path set.
TEST(Module, AModuleInAnotherFolderFindsTheSuitesLibraries) {
    namespace fs = std::filesystem;
    fs::path dir = orvia::testing::makeTempDirectory("drivers");
    fs::copy_file(orvia::testing::binDirectory() / "libbasetestneedsdep.so",
                  dir / "libbasetestneedsdep.so");
    // RTLD_NOLOAD loads nothing and returns a handle only for a library that is already in the
    // process. Null here means that the load below has to find the dependency by itself.
    ASSERT_EQ(dlopen("libbasetestdep.so", RTLD_LAZY | RTLD_NOLOAD), nullptr)
        << "the library is loaded already: the test shows nothing";
    HMODULE m = LoadLibrary((dir / "basetestneedsdep.dll").c_str());
    ASSERT_NE(m, nullptr) << dlerror();
    auto value = orvia::base::procAs<int (*)()>(m, "needs_dep_value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 43);
    FreeLibrary(m);
}

TEST(ElfNeeded, NamesTheLibrariesAFileNeedsAndRefusesDamagedImages) {
    namespace fs = std::filesystem;
    // Reads the needed names from the file without loading it. The order of the names is not
    // fixed, so the test searches the list.
    auto needed = orvia::base::neededLibrariesOf(
        (orvia::testing::binDirectory() / "libbasetestneedsdep.so").string());
    ASSERT_TRUE(needed.has_value());
    EXPECT_NE(std::find(needed->begin(), needed->end(), "libbasetestdep.so"), needed->end());

    std::ifstream in(orvia::testing::binDirectory() / "libbasetestneedsdep.so", std::ios::binary);
    std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), {});
    // The cases below copy the first 64 bytes and patch offsets 0x20 and 0x27, so the image must
    // be longer than that.
    ASSERT_GT(image.size(), 64u);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The cases go from no bytes, through a file with the wrong leading bytes, to a 64-byte ELF
    // header whose program headers are cut off.
    std::vector<Case> cases = {
        {"empty", {}},
        {"not an image", {'#', '!', '/', 'b', 'i', 'n'}},
        {"header only", std::vector<unsigned char>(image.begin(), image.begin() + 64)},
    };
    auto program = image;
    program[0x20] = 0xff; // program headers past the end (e_phoff's low byte)
    // In a little-endian 64-bit image e_phoff takes bytes 0x20 to 0x27, so this is its highest
    // byte. The offset becomes enormous yet stays positive as a signed number, so a check for
    // negative values alone would not catch it.
    program[0x27] = 0x7f;
    cases.push_back({"headers out of the file", program});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(orvia::base::neededLibraries(c.bytes).has_value());
    }
    // A file that cannot be opened gives no value, which differs from a list that is empty.
    EXPECT_FALSE(orvia::base::neededLibrariesOf("/nonexistent/libnothing.so").has_value());
}

namespace {

// The module entry's calls, as the test modules log them (test_module.cpp).
class ModuleEntry : public ::testing::Test {
protected:
    void SetUp() override {
        m_log = orvia::testing::makeTempDirectory("entry") / "calls.txt";
        // Programs started by a test inherit this variable, so their modules log to the same file
        // as modules loaded in the test itself.
        setenv("ORVIA_TEST_MODULE_LOG", m_log.c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVIA_TEST_MODULE_LOG"); }

    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        // A missing log opens as a failed stream and gives an empty list, so a test in which no
        // entry ran fails on the comparison.
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Builds one expected log line. The text in how is appended as it is, so it brings its own
    // leading blank: detach with " free" gives "detach", the instance pointer, then "free".
    static std::string call(const char* what, HMODULE m, const char* how = "") {
        char text[64];
        std::snprintf(text, sizeof text, "%s %p%s", what, static_cast<void*>(m), how);
        return text;
    }

    std::filesystem::path m_log;
};

} // namespace

TEST_F(ModuleEntry, AttachesOnceWithItsOwnInstanceAndTheLastFreeLibraryDetaches) {
    HMODULE first = LoadLibrary("basetestmod.dll");
    ASSERT_NE(first, nullptr);
    // Another spelling of the name must lead to the module already loaded: the same handle, one
    // more reference and no second attach.
    HMODULE second = LoadLibrary("BaseTestMod");
    EXPECT_EQ(second, first);
    EXPECT_EQ(calls(), std::vector<std::string>{call("attach", first)});

    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileName(first, path, sizeof path), 0u);
    EXPECT_EQ(std::filesystem::path(path).filename(), "libbasetestmod.so");

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(calls().size(), 1u) << "a reference is left: no detach yet";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{call("attach", first), call("detach", first, " free")}));
    EXPECT_EQ(GetModuleHandle("basetestmod"), nullptr);
}

TEST_F(ModuleEntry, AnEntryThatRefusesFailsTheLoadAndLeavesNothingLoaded) {
    // The second attempt shows that the first left nothing behind. A module still loaded would not
    // attach again, and the log would hold fewer than the 2 x 2 = 4 lines expected.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SetLastError(0);
        EXPECT_EQ(LoadLibrary("basetestrefuse.dll"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
        EXPECT_EQ(GetModuleHandle("basetestrefuse"), nullptr);
    }
    // Each attempt attached and was detached at once, as a refused load is.
    std::vector<std::string> lines = calls();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].substr(0, 6), i % 2 == 0 ? "attach" : "detach") << lines[i];
    }
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), " free");
}

// A program linked with a module: attached before main, detached at the end with lpReserved
// set; a refusing entry keeps the program from starting.
TEST_F(ModuleEntry, AProgramLinkedWithAModuleStartsOnlyWhenItsEntryAgrees) {
    struct Case {
        const char* program;
        DWORD exitCode;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{"basetestmod_user", 0, {"attach", "detach end"}},
                          Case{"basetestrefuse_user", 1, {"attach", "detach free"}}}) {
        SCOPED_TRACE(c.program);
        // Both programs write to the same log, so lines of the first must not remain when the
        // second is checked.
        std::filesystem::remove(m_log);
        // CreateProcess takes a writable command line, hence the local string passed by data()
        // rather than a constant.
        std::string line = (orvia::testing::binDirectory() / c.program).string();
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, nullptr, &pi));
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        // 99 is neither of the expected exit codes, so a call that left the variable untouched
        // would be noticed.
        DWORD code = 99;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        EXPECT_EQ(code, c.exitCode);
        std::vector<std::string> seen;
        for (const std::string& call : calls()) {
            // "attach 0x...", "detach 0x... end": the call without its instance
            std::string what = call.substr(0, call.find(' '));
            // Starts behind the first blank to find the one after the address. "detach 0x12 end"
            // becomes "detach end", while "attach 0x12" has no second blank and becomes "attach".
            // The instance differs between runs and cannot be compared.
            std::size_t how = call.find(' ', what.size() + 1);
            seen.push_back(how == std::string::npos ? what : what + call.substr(how));
        }
        EXPECT_EQ(seen, c.calls);
    }
}

TEST(Module, FunctionsAreFoundByTheOrdinalsOfTheModulesTable) {
    HMODULE m = LoadLibrary("basetestmod");
    ASSERT_NE(m, nullptr);
    // MAKEINTRESOURCE puts the number 7 in the pointer itself, so GetProcAddress must recognise an
    // ordinal and not read it as the address of a name.
    auto answer = reinterpret_cast<int (*)(int)>(GetProcAddress(m, MAKEINTRESOURCE(7)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(20), 41);
    EXPECT_EQ(reinterpret_cast<void*>(answer),
              reinterpret_cast<void*>(GetProcAddress(m, "OrviaTestAnswer")));
    EXPECT_NE(GetProcAddress(m, "OrviaTestSecond"), nullptr) << "bound by name only";

    HMODULE noFace = GetModuleHandle("orvia_base");
    ASSERT_NE(noFace, nullptr);
    struct Case {
        HMODULE module;
        WORD ordinal;
        const char* why;
    };
    // Ordinal 0 yields a null pointer as the name, so this case also shows that a null name is
    // refused with an error and not followed.
    for (const Case& c : {Case{m, 8, "no such ordinal"}, Case{m, 0, "ordinal 0 names nothing"},
                          Case{noFace, 1, "a module without a table"}}) {
        SCOPED_TRACE(c.why);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(c.module, MAKEINTRESOURCE(c.ordinal)), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }
    FreeLibrary(m);
}
