// Global and local memory handles: fixed and moveable blocks, lock counts, resizing.
#include "platform/base/errors.h"
#include "platform/base/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An empty range counts as zero, since the loop does not run for n = 0.
bool allZero(const void* p, SIZE_T n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (SIZE_T i = 0; i < n; ++i) {
        if (b[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST(GlobalMemory, MoveableBlockAndItsLockCount) {
    HGLOBAL h = GlobalAlloc(GHND, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    // A moveable handle is not the block's address, so the memory is reached through GlobalLock.
    EXPECT_NE(p, h);
    EXPECT_TRUE(allZero(p, 100));
    // The second lock returns the same address and raises the count to 2, which is why two unlocks
    // follow before the block counts as unlocked.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_TRUE(GlobalUnlock(h)); // still locked once
    // GlobalUnlock returns FALSE both when the count reaches zero and when the block was not
    // locked, so the last error tells the two apart. The value 77 proves that the successful call
    // sets NO_ERROR itself.
    SetLastError(77);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlockIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 64);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    EXPECT_TRUE(allZero(h, 64));
    EXPECT_EQ(GlobalHandle(h), h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentsAndFollowsTheMoveRules) {
    // A fixed block grows only when it may move.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    std::memcpy(fixed, "abcd", 4);
    // The refused call must leave the old block valid with its four bytes, because the next call
    // resizes the same handle.
    EXPECT_EQ(GlobalReAlloc(fixed, 4096, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    HGLOBAL grown = GlobalReAlloc(fixed, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    // The first 4 of the 4096 bytes are the old contents; GMEM_ZEROINIT clears the 4092 that were
    // added.
    EXPECT_TRUE(allZero(static_cast<char*>(grown) + 4, 4092));
    EXPECT_EQ(GlobalSize(grown), 4096u);
    EXPECT_EQ(GlobalFree(grown), nullptr);

    // A locked moveable block does not move; unlocked, it keeps its handle.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The lock taken here is still held during the next call, which is what makes the resize fail.
    std::memcpy(GlobalLock(h), "wxyz", 4);
    EXPECT_EQ(GlobalReAlloc(h, 8192, 0), nullptr);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 8192, GMEM_ZEROINIT), h);
    char* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(std::memcmp(p, "wxyz", 4), 0);
    EXPECT_TRUE(allZero(p + 4, 8188));
    EXPECT_EQ(GlobalHandle(p), h);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalReAlloc(h, 0, 0), h); // discarded: a handle without memory
    EXPECT_EQ(GlobalLock(h), nullptr);
    // The discarded block gets memory again under its old handle, so holders of the handle need
    // not be told.
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_ZEROINIT), h);
    EXPECT_TRUE(allZero(GlobalLock(h), 16));
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ZeroByteMoveableBlockAndForeignHandles) {
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    EXPECT_EQ(GlobalFree(empty), nullptr);

    int notABlock = 0;
    SetLastError(0);
    EXPECT_EQ(GlobalSize(&notABlock), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // GlobalFree returns null on success and the handle itself on failure, so an address that is
    // no block comes back unchanged.
    EXPECT_EQ(GlobalFree(&notABlock), &notABlock);
    EXPECT_EQ(GlobalLock(&notABlock), nullptr);
}

TEST(LocalMemory, SameRulesUnderTheLocalNames) {
    HLOCAL fixed = LocalAlloc(LPTR, 32);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(allZero(fixed, 32));
    EXPECT_EQ(LocalSize(fixed), 32u);
    EXPECT_EQ(LocalFree(fixed), nullptr);
    HLOCAL moveable = LocalAlloc(LHND, 8);
    void* p = LocalLock(moveable);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LocalHandle(p), moveable);
    // One lock was taken, so this unlock brings the count to zero, and FALSE is the expected
    // result here.
    EXPECT_FALSE(LocalUnlock(moveable));
    EXPECT_EQ(LocalReAlloc(moveable, 64, LMEM_MOVEABLE), moveable);
    EXPECT_EQ(LocalFree(moveable), nullptr);
}

} // namespace
