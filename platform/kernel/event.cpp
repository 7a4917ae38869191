// Events: a signaled flag and a sequence word in shared memory. Waiters sleep on the
// sequence, which every SetEvent and PulseEvent bumps, so a wake-up between a look at the
// flag and the sleep is never lost. A pulse counts a generation: a sleeper that began
// before it is released (all of them for a manual-reset event; for an auto-reset one,
// whoever takes the pulse's ticket first).
#include "platform/base/errors.h"
#include "platform/kernel/futex.h"
#include "platform/kernel/named_object.h"
#include "platform/kernel/sync_objects.h"

#include <atomic>
#include <new>

namespace orvia::kernel {
namespace {

struct EventState {
    std::atomic<std::uint32_t> signaled;
    std::atomic<std::uint32_t> sequence;
    std::uint32_t manualReset;
    std::atomic<std::uint32_t> pulses;      // generation of the last pulse
    std::atomic<std::uint32_t> pulseTicket; // an auto-reset pulse not yet taken, or 0
};
static_assert(sizeof(EventState) == 20 && offsetof(EventState, manualReset) == 8 &&
              offsetof(EventState, pulseTicket) == 16);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

class Event : public base::Waitable {
public:
    explicit Event(std::shared_ptr<SharedSegment> segment)
        : m_segment(std::move(segment)), m_state(static_cast<EventState*>(m_segment->state())) {}

    base::Acquire tryAcquire() override {
        if (m_state->manualReset) {
            return m_state->signaled.load() ? base::Acquire::Acquired : base::Acquire::NotSignaled;
        }
        std::uint32_t expected = 1;
        return m_state->signaled.compare_exchange_strong(expected, 0) ? base::Acquire::Acquired
                                                                      : base::Acquire::NotSignaled;
    }

    void undoAcquire() override {
        if (!m_state->manualReset) {
            set();
        }
    }

    base::Acquire waitAcquire(DWORD milliseconds) override {
        base::Deadline deadline(milliseconds);
        const std::uint32_t pulsesAtStart = m_state->pulses.load();
        for (;;) {
            std::uint32_t seen = m_state->sequence.load();
            if (tryAcquire() == base::Acquire::Acquired || releasedByPulse(pulsesAtStart)) {
                return base::Acquire::Acquired;
            }
            if (deadline.expired()) {
                return base::Acquire::NotSignaled;
            }
            futexWait(&m_state->sequence, seen, deadline);
        }
    }

    void set() {
        m_state->signaled.store(1);
        m_state->sequence.fetch_add(1);
        // Every sleeper wakes; for an auto-reset event one of them wins the flag, the others
        // sleep again.
        futexWakeAll(&m_state->sequence);
    }

    void reset() { m_state->signaled.store(0); }

    void pulse() {
        m_state->signaled.store(0);
        std::uint32_t generation = m_state->pulses.fetch_add(1) + 1;
        if (generation == 0) { // 0 means "no ticket"
            generation = m_state->pulses.fetch_add(1) + 1;
        }
        if (!m_state->manualReset) {
            m_state->pulseTicket.store(generation);
        }
        m_state->sequence.fetch_add(1);
        futexWakeAll(&m_state->sequence);
    }

private:
    bool releasedByPulse(std::uint32_t pulsesAtStart) {
        if (m_state->pulses.load() == pulsesAtStart) {
            return false;
        }
        if (m_state->manualReset) {
            return true;
        }
        std::uint32_t ticket = m_state->pulseTicket.load();
        while (ticket != 0 && std::int32_t(ticket - pulsesAtStart) > 0) {
            if (m_state->pulseTicket.compare_exchange_weak(ticket, 0)) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<SharedSegment> m_segment;
    EventState* m_state;
};

} // namespace
} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    auto init = [&](SharedSegment& segment) {
        auto* state = new (segment.state()) EventState{};
        state->signaled.store(initialState ? 1 : 0);
        state->manualReset = manualReset ? 1 : 0;
    };
    NamedSegment made = createNamedSegment(name, ObjectKind::Event, 0, 0, init, {}, &error);
    if (!made.segment) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = orvia::base::registerHandle(std::make_shared<Event>(made.segment));
    SetLastError(made.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    auto segment = openNamedSegment(name, ObjectKind::Event, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    return orvia::base::registerHandle(std::make_shared<Event>(segment));
}

BOOL SetEvent(HANDLE handle) {
    auto event = orvia::base::handleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = orvia::base::handleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

BOOL PulseEvent(HANDLE handle) {
    auto event = orvia::base::handleAs<Event>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->pulse();
    return TRUE;
}
