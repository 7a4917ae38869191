// CreateFile, ReadFile and WriteFile for mailslot and pipe names and handles.
#include "platform/kernel/stream.h"

#include "platform/base/errors.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/object_names.h"

namespace orvia::kernel {

// Routes file-style calls to kernel streams. Opening picks the mailslot or pipe client by the
// name's device prefix, while reading and writing resolve the handle to a stream and forward to
// its virtual method. Both zero the byte count before any check, so an early failure reports no
// bytes.
HANDLE CreateFileForObject(const char* name, DWORD desiredAccess) {
    if (hasDevicePrefix(name, "mailslot")) {
        return openMailslotClient(name);
    }
    if (hasDevicePrefix(name, "pipe")) {
        return openPipeClient(name, desiredAccess);
    }
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
}

BOOL ReadObject(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD done) {
    DWORD ignored = 0;
    // The stream gets a valid count pointer even when the caller passes null.
    DWORD* count = done != nullptr ? done : &ignored;
    *count = 0;
    auto stream = base::handleAs<Stream>(handle);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null buffer is refused only with a nonzero size; a zero-byte read still reaches the
    // stream.
    if (buffer == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return stream->read(buffer, size, count);
}

BOOL WriteObject(HANDLE handle, LPCVOID data, DWORD size, LPDWORD done) {
    DWORD ignored = 0;
    DWORD* count = done != nullptr ? done : &ignored;
    *count = 0;
    auto stream = base::handleAs<Stream>(handle);
    if (!stream) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (data == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return stream->write(data, size, count);
}

namespace {
// Lets the file layer's CreateFile reach the opener once this library is loaded.
[[maybe_unused]] const bool g_openerInstalled = [] {
    // Runs during static initialization, so the hook is filled without an explicit call.
    streamOpener.store(&CreateFileForObject);
    return true;
}();
} // namespace

} // namespace orvia::kernel
