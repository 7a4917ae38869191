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

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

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
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, std::string(MAX_PATH, 'n').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST(ObjectNames, SocketsWorkUnderADeepSysroot) {
    std::filesystem::path original = orvia::base::sysroot();
    std::filesystem::path deep = orvia::testing::makeTempDirectory("deep");
    for (int i = 0; i < 4; ++i) {
        deep /= std::string(40, char('a' + i));
    }
    orvia::base::setSysroot(deep);
    ASSERT_GT((orvia::base::runDirectory() / "mailslot" / "0123456789abcdef").string().size(),
              108u);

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
    EXPECT_EQ(mode(slotPath.parent_path()), 0700u);
    EXPECT_EQ(mode(pipePath.parent_path()), 0700u);
    for (HANDLE h : {mutex, slot, pipe}) {
        CloseHandle(h);
    }
}
