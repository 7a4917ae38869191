// What ReadFile, WriteFile and FlushFileBuffers work on, and the hook through which CreateFile
// opens device names. Files implement Stream here; the kernel layer's mailslots and pipes
// implement it too, and register openers for their namespaces at load time:
//
//     orvia::base::registerDeviceOpener("\\\\.\\mailslot\\", openMailslotClient);
//     orvia::base::registerDeviceOpener("\\\\.\\pipe\\", openPipeClient);
//
// so that platform/base does not depend on platform/kernel. An object behind a handle is a
// KernelObject (handles.h) that also derives from Stream.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>
#include <string_view>

namespace orvia::base {

class Stream {
public:
    virtual ~Stream() = default;
    // Each returns TRUE with *transferred set, or FALSE with the last error set. overlapped,
    // when not NULL, gives the file position; the call still completes before it returns.
    virtual BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED* overlapped) = 0;
    virtual BOOL write(const void* buffer, DWORD size, DWORD* transferred,
                       OVERLAPPED* overlapped) = 0;
    virtual BOOL flush() { return TRUE; }
};

// Opens a device name; returns a registered handle, or INVALID_HANDLE_VALUE with the last
// error set. The arguments are CreateFile's.
using DeviceOpener =
    std::function<HANDLE(std::string_view name, DWORD desiredAccess, DWORD shareMode,
                         DWORD creationDisposition, DWORD flagsAndAttributes)>;

// Names that start with prefix (compared without case, e.g. "\\.\pipe\") go to opener. A later
// registration of the same prefix replaces the earlier one.
void registerDeviceOpener(std::string prefix, DeviceOpener opener);

// Opens a device name through its opener; ERROR_FILE_NOT_FOUND when no opener claims it.
HANDLE openDevice(std::string_view name, DWORD desiredAccess, DWORD shareMode,
                  DWORD creationDisposition, DWORD flagsAndAttributes);

} // namespace orvia::base
