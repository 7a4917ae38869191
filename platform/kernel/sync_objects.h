// Mutexes, events and semaphores, named or unnamed, shared between processes of one sysroot
// and user. Handles are waited on with WaitForSingleObject / WaitForMultipleObjects and
// closed with CloseHandle (platform/base/handles.h). A named object lives while any process
// holds a handle to it. Create* set the last error to ERROR_ALREADY_EXISTS when the name
// existed (and to 0 otherwise); a name held by an object of another kind fails with
// ERROR_INVALID_HANDLE.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/process.h" // SYNCHRONIZE, shared with the process rights
#include "platform/base/types.h"

inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;

// A mutex is owned by a thread and may be taken again by that thread (each take needs a
// release). When its owner ends without releasing it, the next wait returns WAIT_ABANDONED
// and owns it.
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fails with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// A manual-reset event stays signaled until reset; an auto-reset event lets exactly one
// waiter through per SetEvent and resets itself.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                   LPCSTR name);
HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting in WaitForSingleObject at this moment (one of them for an
// auto-reset event) and leaves the event reset. Waits for several objects do not see a
// pulse, which is as unreliable as Windows documents it to be.
BOOL PulseEvent(HANDLE event);

// ReleaseSemaphore refuses a release that would pass the maximum (ERROR_TOO_MANY_POSTS)
// and changes nothing then; `previousCount` receives the count before the release.
HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                       LPCSTR name);
HANDLE OpenSemaphore(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
