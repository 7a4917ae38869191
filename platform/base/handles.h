// The process's handle table and the waitable objects behind handles. Handles are small
// numbers, never 0 or -1; a named object lives while any process holds a handle to it.
#pragma once

#include "platform/base/types.h"

#include <memory>

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

BOOL CloseHandle(HANDLE handle);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace orvia::base {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

enum class Acquire { NotSignaled, Acquired, Abandoned };

// An object that WaitForSingleObject and WaitForMultipleObjects can wait on.
class Waitable : public KernelObject {
public:
    // Takes the object if it is signaled: owns a mutex, consumes a semaphore count or an
    // auto-reset event. A process or a manual-reset event is only looked at.
    virtual Acquire tryAcquire() = 0;
    // Gives back what tryAcquire took, when a wait for all objects cannot complete.
    virtual void undoAcquire() {}
    // Blocks until acquired or the time-out passes (NotSignaled). The default polls
    // tryAcquire; objects with a native blocking wait override it.
    virtual Acquire waitAcquire(DWORD milliseconds);
};

HANDLE registerHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

template <class T> std::shared_ptr<T> handleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookupHandle(handle));
}

// Sleeps a little longer each round, so polling waits stay cheap yet answer quickly.
class PollBackoff {
public:
    void pause();

private:
    unsigned m_round{0};
};

} // namespace orvia::base
