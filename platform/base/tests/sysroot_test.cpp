/*
 * Checks the folder tree that is prepared under a sysroot: its folders exist below the root, new
 * ones are closed to other users, and two sysroots get different object scopes. The current
 * sysroot is state behind the orvia::base functions, so each test installs one before asking for a
 * path or scope.
 */
#include "platform/base/sysroot.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(Sysroot, FreshSysrootHasItsFoldersAndPrivateRunDirectory) {
    fs::path root = orvia::testing::useFreshSysroot();
    for (const fs::path& dir :
         {orvia::base::registryDirectory(), orvia::base::systemDirectory(),
          orvia::base::programDirectory(), orvia::base::spoolDirectory(),
          orvia::base::userProfileDirectory() / "Temp", orvia::base::runDirectory()}) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        EXPECT_EQ(dir.string().rfind(root.string(), 0), 0u) << dir;
    }
    struct stat st {};
    ASSERT_EQ(stat(orvia::base::runDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Sysroot, TwoSysrootsHaveDifferentObjectScopes) {
    orvia::testing::useFreshSysroot();
    std::string first = orvia::base::objectScope();
    orvia::testing::useFreshSysroot();
    EXPECT_NE(first, orvia::base::objectScope());
}

TEST(Sysroot, PreparingNeverWidensAFolderAndMakesNewOnesPrivate) {
    auto mode = [](const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    fs::path root = orvia::testing::makeTempDirectory("modes");
    fs::create_directories(root / "program");
    fs::create_directories(root / "run");
    // The modes are set with chmod after creation because the umask would alter modes given at
    // creation.
    ASSERT_EQ(::chmod(root.c_str(), 0750), 0);
    ASSERT_EQ(::chmod((root / "program").c_str(), 0711), 0);
    ASSERT_EQ(::chmod((root / "run").c_str(), 0755), 0);
    orvia::base::setSysroot(root);
    EXPECT_EQ(mode(root), 0750u);
    EXPECT_EQ(mode(root / "program"), 0711u);
    // An existing run folder is narrowed from 0755 to 0700, whereas program keeps its 0711.
    EXPECT_EQ(mode(orvia::base::runDirectory()), 0700u) << "the run folder is closed to others";
    for (const fs::path& dir :
         {orvia::base::registryDirectory(), orvia::base::windowsDirectory(),
          orvia::base::systemDirectory(), orvia::base::spoolDirectory(),
          orvia::base::userProfileDirectory(), orvia::base::userProfileDirectory() / "AppData"}) {
        EXPECT_EQ(mode(dir), 0700u) << dir;
    }
    // Moves later tests off the folder with the altered modes.
    orvia::testing::useFreshSysroot();
}
