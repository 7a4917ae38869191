// Handle table and the generic waits. Waits on several objects poll with a short backoff:
// the objects may live in other processes, and their kinds differ (processes, shared-memory
// mutexes and events), so there is no single kernel primitive to block on.
#include "platform/base/handles.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/timing.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace orvia::base {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next{4};
};

HandleTable& table() {
    static HandleTable* t = new HandleTable; // outlives static destructors of other modules
    return *t;
}

} // namespace

HANDLE registerHandle(std::shared_ptr<KernelObject> object) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

void PollBackoff::pause() {
    // 0.1 ms at first, growing to 5 ms: a signal is seen within a few milliseconds.
    unsigned us = m_round < 10 ? 100 : (m_round < 40 ? 1000 : 5000);
    ++m_round;
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

Acquire Waitable::waitAcquire(DWORD milliseconds) {
    Deadline deadline(milliseconds);
    PollBackoff backoff;
    for (;;) {
        Acquire r = tryAcquire();
        if (r != Acquire::NotSignaled || deadline.expired()) {
            return r;
        }
        backoff.pause();
    }
}

} // namespace orvia::base

using namespace orvia::base;

BOOL CloseHandle(HANDLE handle) {
    auto& t = table();
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // Closing ends the calls still blocked on the object (they hold it alive meanwhile).
    if (auto io = std::dynamic_pointer_cast<IoCancel>(object)) {
        io->closeIo();
    }
    object.reset(); // destroyed outside the table lock: a destructor may close other handles
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = handleAs<Waitable>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    switch (object->waitAcquire(milliseconds)) {
    case Acquire::Acquired:
        return WAIT_OBJECT_0;
    case Acquire::Abandoned:
        return WAIT_ABANDONED_0;
    case Acquire::NotSignaled:
        break;
    }
    return WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = handleAs<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (count == 1) {
        return WaitForSingleObject(handles[0], milliseconds);
    }

    Deadline deadline(milliseconds);
    PollBackoff backoff;
    for (;;) {
        if (waitAll) {
            // Take every object or none: a partial take is given back before the next round.
            std::vector<DWORD> taken;
            bool abandoned = false;
            for (DWORD i = 0; i < count; ++i) {
                Acquire r = objects[i]->tryAcquire();
                if (r == Acquire::NotSignaled) {
                    break;
                }
                abandoned = abandoned || r == Acquire::Abandoned;
                taken.push_back(i);
            }
            if (taken.size() == count) {
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
            for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
                objects[*it]->undoAcquire();
            }
        } else {
            // The lowest index wins, as on Windows.
            for (DWORD i = 0; i < count; ++i) {
                Acquire r = objects[i]->tryAcquire();
                if (r == Acquire::Acquired) {
                    return WAIT_OBJECT_0 + i;
                }
                if (r == Acquire::Abandoned) {
                    return WAIT_ABANDONED_0 + i;
                }
            }
        }
        if (deadline.expired()) {
            return WAIT_TIMEOUT;
        }
        backoff.pause();
    }
}
