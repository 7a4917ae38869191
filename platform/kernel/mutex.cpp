// Mutexes on robust, recursive, process-shared pthread mutexes: the kernel marks a mutex
// whose owning thread ended (EOWNERDEAD), which becomes WAIT_ABANDONED here.
#include "platform/base/errors.h"
#include "platform/kernel/named_object.h"
#include "platform/kernel/sync_objects.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace orvia::kernel {
namespace {

static_assert(sizeof(pthread_mutex_t) <= SharedSegment::kStateBytes);

class Mutex : public base::Waitable {
public:
    explicit Mutex(std::shared_ptr<SharedSegment> segment) : m_segment(std::move(segment)) {}

    base::Acquire tryAcquire() override { return taken(::pthread_mutex_trylock(mutex())); }

    void undoAcquire() override { release(); }

    base::Acquire waitAcquire(DWORD milliseconds) override {
        if (milliseconds == INFINITE) {
            return taken(::pthread_mutex_lock(mutex()));
        }
        timespec at{};
        ::clock_gettime(CLOCK_MONOTONIC, &at);
        at.tv_sec += milliseconds / 1000;
        at.tv_nsec += long(milliseconds % 1000) * 1000000;
        if (at.tv_nsec >= 1000000000) {
            at.tv_sec += 1;
            at.tv_nsec -= 1000000000;
        }
        int rc;
        do {
            rc = ::pthread_mutex_clocklock(mutex(), CLOCK_MONOTONIC, &at);
        } while (rc == EINTR);
        return taken(rc);
    }

    bool release() {
        if (::pthread_mutex_unlock(mutex()) != 0) {
            return false;
        }
        --m_segment->heldLocks;
        return true;
    }

private:
    pthread_mutex_t* mutex() { return static_cast<pthread_mutex_t*>(m_segment->state()); }

    base::Acquire taken(int rc) {
        if (rc == 0) {
            ++m_segment->heldLocks;
            return base::Acquire::Acquired;
        }
        if (rc == EOWNERDEAD) {
            ::pthread_mutex_consistent(mutex());
            ++m_segment->heldLocks;
            return base::Acquire::Abandoned;
        }
        return base::Acquire::NotSignaled;
    }

    std::shared_ptr<SharedSegment> m_segment;
};

void initMutex(SharedSegment& segment) {
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    ::pthread_mutex_init(static_cast<pthread_mutex_t*>(segment.state()), &attributes);
    ::pthread_mutexattr_destroy(&attributes);
}

} // namespace
} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    // The creator owns a new mutex before anyone else can see it; the mapping it is locked
    // through is the one this process keeps, as the robust list needs.
    auto init = [&](SharedSegment& segment) {
        initMutex(segment);
        if (initialOwner) {
            ::pthread_mutex_lock(static_cast<pthread_mutex_t*>(segment.state()));
            ++segment.heldLocks;
        }
    };
    auto discard = [&](SharedSegment& segment) {
        if (initialOwner) {
            ::pthread_mutex_unlock(static_cast<pthread_mutex_t*>(segment.state()));
            --segment.heldLocks;
        }
    };
    NamedSegment made = createNamedSegment(name, ObjectKind::Mutex, 0, 0, init, discard, &error);
    if (!made.segment) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = orvia::base::registerHandle(std::make_shared<Mutex>(made.segment));
    SetLastError(made.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    auto segment = openNamedSegment(name, ObjectKind::Mutex, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    return orvia::base::registerHandle(std::make_shared<Mutex>(segment));
}

BOOL ReleaseMutex(HANDLE handle) {
    auto mutex = orvia::base::handleAs<Mutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mutex->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
