// Files in use and registry trees: what is done now, what goes on the pending-operations list.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/setup/pending_operations.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/setupkit.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Drives the exported calls for files in use and registry trees, then reads the pending-operations
// list as text to see what was put off. SetUp gives each fixture test a fresh sysroot and folder,
// so the list is compared whole, with its tabs and line order. Where runPendingOperations is
// called, it plays the next start, with checks before and after it. readText returns an empty
// string for a file it can't open, so a list nobody has written yet equals "".
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LockedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        m_dir = orvia::testing::makeTempDirectory("locked");
    }
    fs::path file(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed out.
        std::ofstream(m_dir / name) << text;
        return m_dir / name;
    }
    std::string list() { return readText(orvia::setupapi::pendingOperationsFile()); }
    fs::path m_dir;
};

TEST_F(LockedFiles, AFileThatCanGoGoesAtOnceAndOneThatCannotIsListed) {
    fs::path free = file("free.dll", "x");
    EXPECT_EQ(Orv_DeleteLockedFile(free.c_str()), 1);
    EXPECT_FALSE(fs::exists(free));
    EXPECT_EQ(list(), "");

    // What DeleteFile refuses (here a folder by that name, which it never removes, even for
    // root) is listed for the next start instead.
    fs::path held = m_dir / "held.dll";
    fs::create_directory(held);
    // The file inside keeps a plain remove() from taking the folder, and its survival shows that
    // nothing was deleted.
    std::ofstream(held / "inside") << "p";
    // The result is 1 for a deletion done and for one put off; only the list tells them apart.
    EXPECT_EQ(Orv_DeleteLockedFile(held.c_str()), 1);
    EXPECT_TRUE(fs::exists(held / "inside"));
    EXPECT_EQ(list(), "delete\t" + held.string() + "\n");
}

TEST_F(LockedFiles, ScheduledDeletionsKeepCallOrderAndDoNothingNow) {
    fs::path a = file("a.dll", "a"), b = file("b.dll", "b");
    EXPECT_EQ(Orv_MyMoveFileEx(a.c_str()), 1);
    EXPECT_EQ(Orv_MyMoveFileEx(b.c_str()), 1);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(list(), "delete\t" + a.string() + "\ndelete\t" + b.string() + "\n");
    // The result counts the operations carried out, here both deletions.
    EXPECT_EQ(orvia::setupapi::runPendingOperations(), 2);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(LockedFiles, AReplacementOnOneFileSystemIsARenameAtTheNextStart) {
    fs::path source = file("new.dll", "new"), target = file("mon.dll", "old");
    EXPECT_EQ(Orv_CopyLockedFile(source.c_str(), target.c_str()), 1);
    EXPECT_EQ(readText(target), "old");
    EXPECT_TRUE(fs::exists(source));
    // The delete has to come before the rename: the other way round it would remove the new file
    // just moved to mon.dll.
    EXPECT_EQ(list(), "delete\t" + target.string() + "\nrename\t" + source.string() + "\t" +
                          target.string() + "\n");
    orvia::setupapi::runPendingOperations();
    EXPECT_EQ(readText(target), "new");
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(LockedFiles, AReplacementFromAnotherFileSystemMovesTheSourceBesideTheTargetNow) {
    // /dev/shm is a tmpfs; the test's folder is not when the check below holds.
    fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    // A rename can't cross file systems, so the case needs two different device numbers. They are
    // compared only after both stat calls succeed.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(m_dir.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    fs::path source = shm / ("orvia-locked-" + std::to_string(::getpid()) + ".dll");
    std::ofstream(source) << "new";
    fs::path target = file("mon.dll", "old");
    EXPECT_EQ(Orv_CopyLockedFile(source.c_str(), target.c_str()), 1);
    // The new file waits as mon.tmp, the target's name with another extension, so the rename left
    // for the next start stays on one file system.
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readText(m_dir / "mon.tmp"), "new");
    EXPECT_EQ(readText(target), "old");
    orvia::setupapi::runPendingOperations();
    EXPECT_EQ(readText(target), "new");
    EXPECT_FALSE(fs::exists(m_dir / "mon.tmp"));
}

TEST(RegistryTrees, ATreeGoesWholeAndAMissingKeyOrEmptyPathIsRefused) {
    orvia::testing::useFreshSysroot();
    HKEY k = nullptr;
    for (const char* path :
         {"Software\\Orv\\Drv\\A\\Deep", "Software\\Orv\\Drv\\B", "Software\\Orv\\Keep"}) {
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path, &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
    EXPECT_EQ(Orv_DeleteTreeRegKey(HKEY_LOCAL_MACHINE, "Software\\Orv\\Drv"), 1);
    EXPECT_NE(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Orv\\Drv", &k), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Orv\\Keep", &k), ERROR_SUCCESS);
    RegCloseKey(k);

    EXPECT_EQ(Orv_DeleteTreeRegKey(HKEY_LOCAL_MACHINE, "Software\\Orv\\Drv"), 0);
    // An empty or null path names no subkey, only the root itself. Opening Keep again below shows
    // that the refusals left the rest of the root in place.
    EXPECT_EQ(Orv_DeleteTreeRegKey(HKEY_LOCAL_MACHINE, ""), 0);
    EXPECT_EQ(Orv_DeleteTreeRegKey(HKEY_LOCAL_MACHINE, nullptr), 0);
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Orv\\Keep", &k), ERROR_SUCCESS);
    RegCloseKey(k);
}

} // namespace
