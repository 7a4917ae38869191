// Names that need care on Linux: characters a shared-memory name cannot hold, names longer
// than a file name, and sysroots so deep that a socket path no longer fits sun_path.
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/sysroot.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/object_names.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534; // "nobody": a user without any rights here

// The first use of each named-object folder makes it.
void makeObjectFolders() {
    // The folders outlive this handle, so a test can change their mode, owner or existence
    // afterwards. A failed ASSERT returns from this helper only, not from the calling test.
    HANDLE h = CreateMutex(nullptr, FALSE, "FolderProbe");
    ASSERT_NE(h, nullptr);
    CloseHandle(h);
}

} // namespace

// Creates every name first and keeps all the handles open, then reopens each by name. A name
// folded onto another, by case, by escaping or by cutting it short, shows up as an existing object
// or as an event set under the wrong name.
TEST(ObjectNames, UnusualNamesStayDistinctAndReachable) {
    const std::string names[] = {"with space",
                                 "with%20space",
                                 "per cent %",
                                 "a/b",
                                 "Ümlaut-Näme",
                                 "case",
                                 "CASE",
                                 "dots...",
                                 std::string(250, 'x'),
                                 std::string(250, 'x') + "y"};
    std::vector<HANDLE> handles;
    for (const auto& name : names) {
        HANDLE h = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(h, nullptr) << name;
        // A create that finds the name in use still returns a handle, with ERROR_ALREADY_EXISTS,
        // so the handle alone would not show a collision.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << name << " collided";
        handles.push_back(h);
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        SetEvent(handles[i]);
        HANDLE again = OpenEvent(SYNCHRONIZE, FALSE, names[i].c_str());
        ASSERT_NE(again, nullptr) << names[i];
        EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0) << names[i];
        // Only this one is set: the next name's event is still clear.
        if (i + 1 < std::size(names)) {
            EXPECT_EQ(WaitForSingleObject(handles[i + 1], 0), WAIT_TIMEOUT) << names[i + 1];
        }
        CloseHandle(again);
    }
    for (HANDLE h : handles) {
        CloseHandle(h);
    }
    // The limit lies above the 251 characters that passed: a name of MAX_PATH characters is
    // refused as invalid instead of being cut.
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, std::string(MAX_PATH, 'n').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST(ObjectNames, SocketsWorkUnderADeepSysroot) {
    std::filesystem::path original = orvia::base::sysroot();
    std::filesystem::path deep = orvia::testing::makeTempDirectory("deep");
    for (int i = 0; i < 4; ++i) {
        // Each round adds a separator and 40 equal letters, so four rounds add 4 * 41 = 164
        // characters, more than sun_path holds even without the temporary folder's own length.
        deep /= std::string(40, char('a' + i));
    }
    orvia::base::setSysroot(deep);
    // Makes sure the test really covers the long case: with a 16-character file name the path must
    // pass the 108 bytes of sun_path on Linux.
    ASSERT_GT((orvia::base::runDirectory() / "mailslot" / "0123456789abcdef").string().size(),
              108u);

    // The read time-out of 2000 ms turns a lost message into a failed read, where an endless wait
    // would hang the test.
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\deep", 0, 2000, nullptr);
    ASSERT_NE(slot, INVALID_HANDLE_VALUE);
    HANDLE writer = CreateFile("\\\\.\\mailslot\\deep", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(writer, "deep", 4, &done, nullptr));
    char buffer[8];
    EXPECT_TRUE(ReadFile(slot, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "deep");

    HANDLE pipe = CreateNamedPipe("\\\\.\\pipe\\deep", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0,
                                  0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFile("\\\\.\\pipe\\deep", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(client, INVALID_HANDLE_VALUE);

    for (HANDLE h : {client, pipe, writer, slot}) {
        CloseHandle(h);
    }
    orvia::base::setSysroot(original);
}

TEST(ObjectNames, ObjectsBelongToTheUserAlone) {
    auto mode = [](const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // Drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
        // socket of mode 0140600 compares as 0600.
        return st.st_mode & 07777;
    };
    HANDLE mutex = CreateMutex(nullptr, FALSE, "Private");
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\private", 0, 0, nullptr);
    HANDLE pipe =
        CreateNamedPipe("\\\\.\\pipe\\private", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
    EXPECT_EQ(mode(*orvia::kernel::sharedObjectPath("Private")), 0600u);
    auto slotPath = *orvia::kernel::socketPathFor("\\\\.\\mailslot\\private", "mailslot");
    auto pipePath = *orvia::kernel::socketPathFor("\\\\.\\pipe\\private", "pipe");
    EXPECT_EQ(mode(slotPath), 0600u);
    EXPECT_EQ(mode(pipePath), 0600u);
    // With 0700 on the folder, other ordinary users cannot reach a socket inside it, whatever the
    // mode of the socket itself.
    EXPECT_EQ(mode(slotPath.parent_path()), 0700u);
    EXPECT_EQ(mode(pipePath.parent_path()), 0700u);
    for (HANDLE h : {mutex, slot, pipe}) {
        CloseHandle(h);
    }
}

TEST(ObjectNames, AnotherUserCannotTakeANameFirst) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as a second user needs root";
    }
    makeObjectFolders();
    auto path = orvia::kernel::sharedObjectPath("InstanceMutex");
    ASSERT_TRUE(path);
    // The other user tries to create the name and holds it open, as a squatter would.
    int report[2], release[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::close(release[1]);
        char created = 0;
        // The order matters: after setuid the child no longer has the right to change its groups.
        // A failure at any step is reported as 2, apart from 0 for a refused create and 1 for a
        // name made and locked.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 &&
            ::setuid(kOtherUser) == 0) {
            int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            created = fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? 1 : 0;
        } else {
            created = 2;
        }
        (void)!::write(report[1], &created, 1);
        // The parent never writes here. The read ends when the parent closes its end of the pipe,
        // which works because the child closed its own copy of that end above.
        char none;
        (void)!::read(release[0], &none, 1); // holds the name until the test is done
        // Leaves without running the exit handlers and test teardown inherited from the parent.
        _exit(0);
    }
    ::close(report[1]);
    ::close(release[0]);
    char created = 0;
    // If the child dies before reporting, the pipe has no writer left and the read returns 0, so
    // the test fails here instead of hanging.
    ASSERT_EQ(::read(report[0], &created, 1), 1);
    EXPECT_NE(created, 2) << "could not become the other user";
    EXPECT_EQ(created, 0) << "the other user made " << *path;

    HANDLE mutex = CreateMutex(nullptr, TRUE, "InstanceMutex");
    EXPECT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(mutex);
    ::close(release[1]);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
}

TEST(ObjectNames, AFolderOthersCanReachIsNeverUsed) {
    makeObjectFolders();
    std::filesystem::path folder = orvia::base::runDirectory() / "objects";
    // Ownership is still right here; the group and other bits alone must be enough for a refusal.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "Open"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, "Open"), nullptr);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    if (::geteuid() == 0) {
        // The mode is back to 0700, so now only the foreign owner can be the cause.
        ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "Foreign"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, "Open");
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
}

TEST(ObjectNames, ObjectsStayInMemoryAndTheirFolderComesBackAfterARestart) {
    struct statfs memory {};
    if (::statfs("/dev/shm", &memory) != 0 || memory.f_type != 0x01021994 /* tmpfs */) {
        GTEST_SKIP() << "no shared memory file system here";
    }
    makeObjectFolders();
    auto path = orvia::kernel::sharedObjectPath("InMemory");
    ASSERT_TRUE(path);
    struct statfs where {};
    ASSERT_EQ(::statfs(path->parent_path().c_str(), &where), 0);
    EXPECT_EQ(where.f_type, memory.f_type) << "objects live in memory, not on disk";
    // A restart empties shared memory: the folder is made anew.
    std::filesystem::path folder = std::filesystem::canonical(path->parent_path());
    // Resolving links first gives rmdir a real directory; it fails on a link and on a folder that
    // still holds an object.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, "InMemory");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // The parent path is unchanged but now resolves to another directory, so the new folder did
    // not take the old one's name.
    EXPECT_NE(std::filesystem::canonical(path->parent_path()), folder);
    CloseHandle(event);
}
