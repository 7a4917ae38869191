// Two sysroots never see each other's named objects, whatever their kind.
#include "child_process.h"

#include "platform/base/handles.h"
#include "platform/base/sysroot.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/sync_objects.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

using namespace orvia::kernel::testing;

// Makes a mutex, a mapping, a mailslot and a pipe in this process's sysroot, then lets child
// processes look each up twice, once in the same sysroot and once in another, new one. The handles
// stay open throughout, so a missing name can only come from the change of sysroot.
TEST(SysrootScope, ObjectsOfOneSysrootAreInvisibleFromAnother) {
    std::filesystem::path other = orvia::testing::makeTempDirectory("other-sysroot");
    HANDLE mutex = CreateMutex(nullptr, FALSE, "Scoped");
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Scoped");
    ASSERT_EQ(mapping, nullptr); // one namespace for all kinds: the mutex holds the name
    mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "ScopedMap");
    HANDLE slot = CreateMailslot("\\\\.\\mailslot\\scoped", 0, 0, nullptr);
    HANDLE pipe =
        CreateNamedPipe("\\\\.\\pipe\\scoped", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

    struct Case {
        const char* name;
        const char* kind;
    } cases[] = {{"Scoped", "mutex"},
                 {"ScopedMap", "mapping"},
                 {"\\\\.\\mailslot\\scoped", "mailslot"},
                 {"\\\\.\\pipe\\scoped", "pipe"}};
    for (const Case& c : cases) {
        EXPECT_EQ(runChild({"exists", c.name, c.kind}), 0) << c.kind << " in our sysroot";
        // The last argument gives the child its sysroot. Exit code 2 stands for a name that was
        // not found, so a child that fails with another code does not pass as proof.
        EXPECT_EQ(runChild({"exists", c.name, c.kind}, other), 2) << c.kind << " elsewhere";
    }
    for (HANDLE h : {mutex, mapping, slot, pipe}) {
        CloseHandle(h);
    }
}
