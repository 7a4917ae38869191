/*
 * Checks how handles are registered and closed and how the wait calls take objects, using a
 * hand-made waitable in place of a system one. The multi-object tests keep shared pointers to
 * their Counter objects while the handles go to the wait, so they can read the counts afterwards
 * and see which objects the wait consumed. tryAcquire takes one unit without blocking, and
 * undoAcquire returns it when a wait for all cannot be completed.
 */
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// A counting object: signaled while its count is positive, like a semaphore.
class Counter : public orvia::base::Waitable {
public:
    explicit Counter(int n) : count(n) {}
    orvia::base::Acquire tryAcquire() override {
        int c = count.load();
        // A failed exchange stores the current count in c, so the loop retries with a fresh value
        // and ends once it reads 0 or less. The count is therefore never taken below zero.
        while (c > 0) {
            if (count.compare_exchange_weak(c, c - 1)) {
                return orvia::base::Acquire::Acquired;
            }
        }
        return orvia::base::Acquire::NotSignaled;
    }
    void undoAcquire() override { ++count; }
    std::atomic<int> count;
};

} // namespace

TEST(Handles, CloseTwiceFailsWithInvalidHandle) {
    HANDLE h = orvia::base::registerHandle(std::make_shared<Counter>(0));
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

TEST(Handles, WaitAnyReturnsLowestSignaledIndex) {
    auto a = std::make_shared<Counter>(0), b = std::make_shared<Counter>(1),
         c = std::make_shared<Counter>(1);
    HANDLE hs[] = {orvia::base::registerHandle(a), orvia::base::registerHandle(b),
                   orvia::base::registerHandle(c)};
    // With counts 0, 1 and 1, index 1 is the first signaled object. Only b may drop to 0; c is
    // signaled too but must keep its unit.
    EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(c->count, 1);
    for (HANDLE h : hs) {
        CloseHandle(h);
    }
}

TEST(Handles, WaitAllTakesNothingUnlessAllAreSignaled) {
    auto a = std::make_shared<Counter>(1), b = std::make_shared<Counter>(0);
    HANDLE hs[] = {orvia::base::registerHandle(a), orvia::base::registerHandle(b)};
    ULONGLONG start = GetTickCount64();
    // b stays at 0, so the wait cannot succeed and has to last the whole 50 ms.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - start, 50u);
    EXPECT_EQ(a->count, 1); // given back
    b->count = 1;
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(b->count, 0);
    for (HANDLE h : hs) {
        CloseHandle(h);
    }
}

TEST(Handles, WaitRejectsBadArguments) {
    HANDLE none[1] = {nullptr};
    EXPECT_EQ(WaitForMultipleObjects(0, none, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, none, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}
