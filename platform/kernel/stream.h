// The file-like kernel objects (mailslots and named pipes) as seen by CreateFile, ReadFile
// and WriteFile.
//
// Interface for the file layer:
//   - isStreamObjectName(name): true for "\\.\mailslot\..." and "\\.\pipe\..." names, which
//     CreateFile hands to CreateFileForObject instead of opening a file.
//   - A handle whose object is an orvia::kernel::Stream is read and written through its
//     virtual read/write (or ReadObject/WriteObject); both set the last error on failure.
// Stream and the opener hook are header-only, so the file layer can dispatch to them
// without linking this library; orvia_kernel installs the opener when it is loaded.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/types.h"

#include <atomic>
#include <cstring>
#include <strings.h>

namespace orvia::kernel {

class Stream : public base::KernelObject {
public:
    // ReadFile / WriteFile semantics: TRUE with the byte count, or FALSE with the last error
    // (ERROR_MORE_DATA still delivers `*done` bytes of a longer message).
    virtual BOOL read(void* buffer, DWORD size, DWORD* done) = 0;
    virtual BOOL write(const void* data, DWORD size, DWORD* done) = 0;
};

inline bool isStreamObjectName(const char* name) {
    return name != nullptr && (::strncasecmp(name, "\\\\.\\mailslot\\", 13) == 0 ||
                               ::strncasecmp(name, "\\\\.\\pipe\\", 9) == 0);
}

// Opens a stream object by name: CreateFile's job for those names (INVALID_HANDLE_VALUE with
// the last error on failure). Null until orvia_kernel is loaded.
using StreamOpener = HANDLE (*)(const char* name, DWORD desiredAccess);
inline std::atomic<StreamOpener> streamOpener{nullptr};

// The client side of CreateFile for a mailslot or pipe name. `desiredAccess` takes
// GENERIC_READ (0x80000000) and GENERIC_WRITE (0x40000000); 0 means both.
HANDLE CreateFileForObject(const char* name, DWORD desiredAccess);
BOOL ReadObject(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD done);
BOOL WriteObject(HANDLE handle, LPCVOID data, DWORD size, LPDWORD done);

} // namespace orvia::kernel
