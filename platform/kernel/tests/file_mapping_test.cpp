// File mappings between processes, their sizes, access and lifetime, and the Interlocked
// functions on shared memory.
#include "child_process.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/interlocked.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace orvia::kernel::testing;

// Checks shared memory from two sides: a test creates a mapping and watches it through its own
// view, while the helper process opens the same name, changes or probes it and answers by exit
// code. Since runChild returns only after the helper has ended, its writes are complete when the
// test reads its view. The remaining mapping tests stay within one process and look at sizes,
// access rights, lifetime and refused requests. The Interlocked tests first pin down return values
// on a local variable, then let three processes change one counter in a mapping.
TEST(FileMapping, WhatOneProcessWritesAnotherReads) {
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                       "Global\\StatusText");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0); // new mappings are zero-filled
    ASSERT_EQ(runChild({"write-mapping", "Global\\StatusText", "MDL:Model 5;VSTATUS:ready"}), 0);
    EXPECT_STREQ(view, "MDL:Model 5;VSTATUS:ready");
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
}

// The second request for 100 bytes gets the first mapping with its 8192 bytes. The view b covers
// bytes 4096 to 8191, so it could not be made if the smaller size had counted.
TEST(FileMapping, SecondCreateGetsTheExistingMappingAndItsSize) {
    HANDLE first =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, "Table");
    HANDLE second =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "Table");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    auto* a = static_cast<LONG*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* b = static_cast<LONG*>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 4096, 4096));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a[1024] = 42; // byte 4096 of the mapping
    EXPECT_EQ(b[0], 42);
    // One byte more than the 8192 of the mapping is refused.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 0, 8193), nullptr);
    // Offset 100 lies inside the mapping but is not page aligned, unlike the 4096 accepted above.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(FileMapping, ViewKeepsTheMappingAfterItsHandleCloses) {
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Viewed");
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    CloseHandle(mapping);
    // The creating handle is closed by now, so the helper finds the name only because the view
    // still holds the mapping.
    EXPECT_EQ(runChild({"write-mapping", "Viewed", "still here"}), 0);
    EXPECT_STREQ(view, "still here");
    EXPECT_TRUE(UnmapViewOfFile(view));
    // Exit code 2 means the name is gone: unmapping dropped the last reference.
    EXPECT_EQ(runChild({"exists", "Viewed", "mapping"}), 2);
    EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST(FileMapping, ReadOnlyMappingRefusesWriting) {
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 64, "ReadOnly");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(OpenFileMapping(FILE_MAP_WRITE, FALSE, "ReadOnly"), nullptr);
    // Code 1 rather than 2 tells that the helper found the name but was refused write access.
    EXPECT_EQ(runChild({"write-mapping", "ReadOnly", "x"}), 1);
    CloseHandle(mapping);
}

TEST(FileMapping, BadRequestsAreRefused) {
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "None"),
              nullptr);
    // The refused creation must not leave its name behind.
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "None"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // More than /dev/shm can hold fails at once rather than when the pages are touched.
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0x80, 0, nullptr),
              nullptr);
    // The high half 0x80 with a low half of 0 asks for 0x80 << 32 bytes, which is 512 GiB.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(12345), FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(FileMapping, CopyViewKeepsItsChangesToItself) {
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    auto* shared = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    auto* copy = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    // Writing to a copy view gives it private pages, so the shared view still reads zero.
    std::strcpy(copy, "private");
    EXPECT_EQ(shared[0], 0);
    UnmapViewOfFile(shared);
    UnmapViewOfFile(copy);
    CloseHandle(mapping);
}

// Increment and decrement return the new value, while the exchange functions return the value from
// before the call.
TEST(Interlocked, ReturnValuesFollowWindows) {
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, -4), 9);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 4), 5); // no match: unchanged
    EXPECT_EQ(value, 5);
    // The swap happened because the old value equals the comparand 5; the return value is 5 here
    // as in the failed try, so the variable is checked as well.
    EXPECT_EQ(InterlockedCompareExchange(&value, 7, 5), 5);
    EXPECT_EQ(value, 7);
}

TEST(Interlocked, CountsBetweenProcessesLoseNothing) {
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "ClientCount");
    auto* counter = static_cast<LONG*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(counter, nullptr);
    pid_t a = startChild({"increment", "ClientCount", "200000"});
    pid_t b = startChild({"increment", "ClientCount", "200000"});
    // Decrementing while the helpers may be incrementing makes the processes compete for the
    // counter. A lost update would shift the total, which must be 0 + 2 * 200000 - 200000 =
    // 200000.
    for (int i = 0; i < 200000; ++i) {
        InterlockedDecrement(counter);
    }
    // Both helpers must have ended before the counter is compared.
    EXPECT_EQ(waitChild(a), 0);
    EXPECT_EQ(waitChild(b), 0);
    EXPECT_EQ(*counter, 200000);
    UnmapViewOfFile(counter);
    CloseHandle(mapping);
}
