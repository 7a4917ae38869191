// The last error lives per thread, as on Windows; the one table from errno keeps the
// translations consistent across the layer.
#include "platform/base/errors.h"

#include <cerrno>

namespace {
// Each thread starts with ERROR_SUCCESS and keeps its own value, so a failure in one thread
// doesn't disturb another's.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}
// Replaces the value outright. Reading doesn't clear it, so an old error stays until the next
// store; look at it only after a call has reported failure.
void SetLastError(DWORD error) {
    t_lastError = error;
}

namespace orvia::base {
DWORD errorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    // ENOENT doesn't tell a missing file from a missing folder; callers that must, such as
    // CreateDirectory, choose the code themselves before falling back to this table.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    default:
        return ERROR_GEN_FAILURE;
    }
}
} // namespace orvia::base
