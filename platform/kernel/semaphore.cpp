// Semaphores: a count and its maximum in shared memory; waiters sleep on the count word.
#include "platform/base/errors.h"
#include "platform/kernel/futex.h"
#include "platform/kernel/named_object.h"
#include "platform/kernel/sync_objects.h"

#include <atomic>
#include <new>

namespace orvia::kernel {
namespace {

// Implements counting semaphores whose count lives in a shared segment, so that handles in
// different processes work on the same word. Creating or opening one wraps the segment in a
// waitable object and registers a handle for it. Waiters take a unit by lowering the count with
// compare-and-swap and sleep on that word while it is zero; a release raises it and wakes them. No
// lock is held, so every change to the count must be atomic.
struct SemaphoreState {
    std::atomic<std::int32_t> count;
    std::int32_t maximum;
};
static_assert(sizeof(SemaphoreState) == 8 && offsetof(SemaphoreState, maximum) == 4);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

class Semaphore : public base::Waitable {
public:
    explicit Semaphore(std::shared_ptr<SharedSegment> segment)
        : m_segment(std::move(segment)), m_state(static_cast<SemaphoreState*>(m_segment->state())) {
    }

    base::Acquire tryAcquire() override {
        std::int32_t count = m_state->count.load();
        while (count > 0) {
            // A failed exchange reloads count, so the loop tests the fresh value before trying
            // again and the count cannot fall below zero.
            if (m_state->count.compare_exchange_weak(count, count - 1)) {
                return base::Acquire::Acquired;
            }
        }
        return base::Acquire::NotSignaled;
    }

    // Gives back a unit taken by tryAcquire. It skips the maximum check of release, so call it
    // only after a successful acquire.
    void undoAcquire() override {
        m_state->count.fetch_add(1);
        futexWakeAll(&m_state->count);
    }

    base::Acquire waitAcquire(DWORD milliseconds) override {
        base::Deadline deadline(milliseconds);
        for (;;) {
            if (tryAcquire() == base::Acquire::Acquired) {
                return base::Acquire::Acquired;
            }
            // Tested after the attempt, so a wait whose time has already run out still takes a
            // unit that is free.
            if (deadline.expired()) {
                return base::Acquire::NotSignaled;
            }
            // The 0 is the value the word must still hold for the thread to sleep; a release that
            // slips in after tryAcquire makes it nonzero, and the loop tries again.
            futexWait(&m_state->count, 0, deadline);
        }
    }

    // False when the release would pass the maximum; nothing changes then.
    bool release(std::int32_t amount, std::int32_t* previous) {
        std::int32_t count = m_state->count.load();
        do {
            // Subtracting keeps the test from overflowing where count + amount could. With maximum
            // 5 and count 3, an amount of 2 passes and 3 is refused.
            if (amount > m_state->maximum - count) {
                return false;
            }
        } while (!m_state->count.compare_exchange_weak(count, count + amount));
        *previous = count;
        // Wakes all waiters, since amount may free several units; those that find none left go
        // back to sleep.
        futexWakeAll(&m_state->count);
        return true;
    }

private:
    // Keeps the page that m_state points into mapped, and must stay declared before it, because
    // m_state is initialized from it.
    std::shared_ptr<SharedSegment> m_segment;
    SemaphoreState* m_state;
};

} // namespace
} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    auto init = [&](SharedSegment& segment) {
        auto* state = new (segment.state()) SemaphoreState{};
        state->count.store(initialCount);
        state->maximum = maximumCount;
    };
    NamedSegment made = createNamedSegment(name, ObjectKind::Semaphore, 0, 0, init, {}, &error);
    if (!made.segment) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = orvia::base::registerHandle(std::make_shared<Semaphore>(made.segment));
    // Set on success too, so the caller can tell a new semaphore from an existing one.
    SetLastError(made.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenSemaphore(DWORD, BOOL, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    auto segment = openNamedSegment(name, ObjectKind::Semaphore, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    return orvia::base::registerHandle(std::make_shared<Semaphore>(segment));
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount) {
    auto semaphore = orvia::base::handleAs<Semaphore>(handle);
    if (!semaphore) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int32_t previous = 0;
    if (!semaphore->release(releaseCount, &previous)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount != nullptr) {
        *previousCount = previous;
    }
    return TRUE;
}
