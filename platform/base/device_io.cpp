// DeviceIoControl and CancelIo dispatch to the object behind the handle; the OVERLAPPED of a
// completed call keeps its outcome for GetOverlappedResult.
#include "platform/base/device_io.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"

using namespace orvia::base;

namespace orvia::base {

void completeOverlapped(OVERLAPPED* overlapped, BOOL ok, DWORD transferred) {
    if (overlapped) {
        overlapped->Internal = ok ? ERROR_SUCCESS : GetLastError();
        overlapped->InternalHigh = transferred;
    }
}

} // namespace orvia::base

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                     LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
    if (bytesReturned) {
        *bytesReturned = 0;
    }
    auto object = handleAs<IoControl>(device);
    if (!object) {
        SetLastError(lookupHandle(device) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
        completeOverlapped(overlapped, FALSE, 0);
        return FALSE;
    }
    if ((inBuffer == nullptr && inBufferSize > 0) || (outBuffer == nullptr && outBufferSize > 0)) {
        SetLastError(ERROR_NOACCESS);
        completeOverlapped(overlapped, FALSE, 0);
        return FALSE;
    }
    DWORD returned = 0;
    BOOL ok = object->ioControl(ioControlCode, inBuffer, inBufferSize, outBuffer, outBufferSize,
                                &returned);
    if (bytesReturned) {
        *bytesReturned = returned;
    }
    completeOverlapped(overlapped, ok, returned);
    return ok;
}

BOOL CancelIo(HANDLE file) {
    auto object = lookupHandle(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (auto cancel = std::dynamic_pointer_cast<IoCancel>(object)) {
        cancel->cancelIo();
    }
    return TRUE; // an object without blocking calls has nothing in progress
}

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                         BOOL wait) {
    if (overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lookupHandle(file)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only a call of another layer that really pends (ConnectNamedPipe) leaves this status;
    // it sets the OVERLAPPED's event when it completes.
    constexpr ULONG_PTR kStatusPending = 0x103;
    if (overlapped->Internal == kStatusPending) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        WaitForSingleObject(overlapped->hEvent ? overlapped->hEvent : file, INFINITE);
    }
    if (bytesTransferred) {
        *bytesTransferred = DWORD(overlapped->InternalHigh);
    }
    if (overlapped->Internal != ERROR_SUCCESS) {
        SetLastError(DWORD(overlapped->Internal));
        return FALSE;
    }
    return TRUE;
}
