// Completion of overlapped calls on stream objects, and the registration of the device
// openers through which CreateFile reaches mailslots and pipes.
#include "platform/kernel/stream_object.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/named_pipe.h"
#include "platform/kernel/sync_objects.h"

#include <string>

namespace orvia::kernel {

// Finishes overlapped calls on streams and connects the mailslot and pipe name prefixes to their
// client openers during static initialization. Completion stores the result before signaling the
// event, so a thread woken by it finds the fields filled in. The last error is saved first and
// restored afterwards, because SetEvent may change it.
BOOL StreamObject::complete(OVERLAPPED* overlapped, BOOL ok, DWORD transferred) {
    if (overlapped != nullptr) {
        DWORD error = GetLastError();
        overlapped->Internal = ok ? 0 : error;
        overlapped->InternalHigh = transferred;
        if (overlapped->hEvent != nullptr) {
            SetEvent(overlapped->hEvent);
        }
        SetLastError(error);
    }
    return ok;
}

// One matching right is enough. GENERIC_READ alone gives true here and false in accessWrites; an
// access of 0 gives false in both.
bool accessReads(DWORD desiredAccess) {
    return desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
}

bool accessWrites(DWORD desiredAccess) {
    return desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}

namespace {

[[maybe_unused]] const bool g_openersRegistered = [] {
    base::registerDeviceOpener("\\\\.\\mailslot\\",
                               [](std::string_view name, DWORD, DWORD, DWORD, DWORD) {
                                   // A string_view need not end in a null, so the name is copied;
                                   // the temporary string lives until the opener returns.
                                   return openMailslotClient(std::string(name).c_str());
                               });
    base::registerDeviceOpener("\\\\.\\pipe\\",
                               [](std::string_view name, DWORD access, DWORD, DWORD, DWORD) {
                                   return openPipeClient(std::string(name).c_str(), access);
                               });
    return true;
}();

} // namespace
} // namespace orvia::kernel
