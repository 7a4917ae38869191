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
