// aclprep's folders read back with getfacl and stat, its access test, and a local port.
#include "platform/base/errors.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "setup/aclprep/aclprep.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The options keep the leading slash of the path and leave out the header comment, so the tests
// search the entries alone.
std::string getfacl(const fs::path& path) {
    return orvia::testing::runProgram({"getfacl", "-p", "-c", path.string()}).output;
}

mode_t modeOf(const fs::path& path) {
    // Zeroed first, so a path that can't be read gives mode 0. The mask in the result drops the
    // file type and keeps the setgid bit beside the permissions.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(Aclprep, EveryMissingLevelIsMadeForTheGroup) {
    fs::path dir = orvia::testing::makeTempDirectory("aclprep");
    // Made outside CreateDirAddAcl, so this level lacks the setgid bit and can show that existing
    // folders are left alone.
    fs::create_directories(dir / "Orvia");
    fs::path deep = dir / "Orvia" / "Work" / "Scans";
    // The first level exists already: the rest is made all the same.
    ASSERT_EQ(CreateDirAddAcl(deep.c_str()), 1);
    ASSERT_TRUE(fs::is_directory(deep));
    // 02770 is the setgid bit, 2000, with rwx for owner and group and nothing for others.
    EXPECT_EQ(modeOf(deep), mode_t(02770));
    EXPECT_EQ(modeOf(dir / "Orvia") & 02000, 0u) << "an existing level keeps its mode";
    std::string acl = getfacl(deep);
    EXPECT_NE(acl.find("default:group::rwx"), std::string::npos) << acl;
    EXPECT_NE(acl.find("default:other::---"), std::string::npos) << acl;
    // The text would match inside "default:other::rwx" too, so this one search covers both the
    // access and the default entries.
    EXPECT_EQ(acl.find("other::rwx"), std::string::npos) << "never every account\n" << acl;
    // What is made inside takes the group's access, whatever the umask.
    std::ofstream(deep / "page.tif") << "x";
    std::string inside = getfacl(deep / "page.tif");
    // The stream creates the file without asking for execute, so the inherited mask rwx is cut
    // down to rw-. With a default ACL on the folder, the umask plays no part.
    EXPECT_NE(inside.find("mask::rw-"), std::string::npos) << inside;
    EXPECT_NE(inside.find("other::---"), std::string::npos) << inside;
    EXPECT_EQ(CreateDirAddAcl(deep.c_str()), 1) << "there already";

    std::ofstream(dir / "file") << "x";
    // The level "file" exists but is no folder, so the walk down the path stops there.
    EXPECT_EQ(CreateDirAddAcl((dir / "file" / "sub").c_str()), 0);
    EXPECT_EQ(CreateDirAddAcl("relative/folder"), 0);
    EXPECT_EQ(CreateDirAddAcl(""), 0);
}

TEST(Aclprep, AccessIsTheGroupClasssReadWriteAndExecute) {
    fs::path dir = orvia::testing::makeTempDirectory("aclaccess");
    fs::path shared = dir / "shared";
    ASSERT_EQ(CreateDirAddAcl(shared.c_str()), 1);
    EXPECT_EQ(GetAccess(shared.c_str()), 0);
    std::ofstream(dir / "plain") << "x";
    ::chmod((dir / "plain").c_str(), 0644);
    // Mode 0644 gives the group read only, and GetAccess wants all three permissions.
    EXPECT_EQ(GetAccess((dir / "plain").c_str()), -1);
    // A mask that takes write away takes the access away.
    orvia::testing::runProgram({"setfacl", "-m", "m::r-x", shared.string()});
    // The group's own entry is still rwx here; the mask r-x limits it, which is why both are
    // looked at.
    EXPECT_EQ(GetAccess(shared.c_str()), -1);
    EXPECT_EQ(GetAccess((dir / "missing").c_str()), -2);
    EXPECT_EQ(GetAccess(nullptr), -2);
}

TEST(Aclprep, ALocalPortIsAddedOnce) {
    // A fresh spooler setup, so that COM5: can't be there from an earlier run.
    orvia::testing::useFreshSysroot();
    EXPECT_EQ(CreatePortNT("COM5:"), 0);
    DWORD needed = 0, returned = 0;
    // Called without a buffer to learn the size in bytes; the second call fills it.
    EnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    ASSERT_TRUE(EnumPorts(nullptr, 1, buffer.data(), needed, &needed, &returned));
    bool listed = false;
    auto* ports = reinterpret_cast<PORT_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        listed = listed || std::string(ports[i].pName) == "COM5:";
    }
    EXPECT_TRUE(listed);
    // The same name is refused the second time, which shows that the first call really reached the
    // spooler.
    EXPECT_NE(CreatePortNT("COM5:"), 0) << "the spooler's error for a port that exists";
    EXPECT_NE(CreatePortNT(nullptr), 0);
}
