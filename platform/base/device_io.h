// DeviceIoControl, CancelIo and GetOverlappedResult, and the interfaces through which a handle's
// object serves them. Like ReadFile and WriteFile (stream.h), the calls go to the object behind
// the handle: a device object derives from IoControl for DeviceIoControl and from IoCancel when
// a call on it can block (a wait for a device event, a read that waits for data).
//
// Every call completes before it returns, also with an OVERLAPPED: it never answers
// ERROR_IO_PENDING. The OVERLAPPED then holds the outcome (Internal = the call's error,
// InternalHigh = the bytes transferred), so GetOverlappedResult gives the count afterwards.
// The OVERLAPPED's event is not touched: the caller knows the call is complete.
//
// CancelIo makes every call in progress on the handle return FALSE with
// ERROR_OPERATION_ABORTED, whichever thread issued it (CancelIoEx's reach), so another thread
// can stop a blocked wait. CloseHandle does the same and fails every later call on the object.
#pragma once

#include "platform/base/types.h"

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped);
// TRUE also when nothing was in progress; FALSE with ERROR_INVALID_HANDLE for a bad handle.
BOOL CancelIo(HANDLE file);
// The outcome that the completed call left in overlapped. A call that is still pending (only
// ConnectNamedPipe pends) gives ERROR_IO_INCOMPLETE, or with wait is waited for on the
// OVERLAPPED's event.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait);

namespace orvia::base {

class IoControl {
public:
    virtual ~IoControl() = default;
    // TRUE with *returned set, or FALSE with the last error set (ERROR_INVALID_FUNCTION for a
    // code the object does not know). in and out may be NULL when their sizes are 0.
    virtual BOOL ioControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                           DWORD* returned) = 0;
};

class IoCancel {
public:
    virtual ~IoCancel() = default;
    // Ends the calls in progress on the object with ERROR_OPERATION_ABORTED; later calls run.
    virtual void cancelIo() = 0;
    // The handle is being closed: ends the calls in progress and fails every later call.
    virtual void closeIo() = 0;
};

// Records a completed call's outcome in overlapped (when not NULL) for GetOverlappedResult.
void completeOverlapped(OVERLAPPED* overlapped, BOOL ok, DWORD transferred);

} // namespace orvia::base
