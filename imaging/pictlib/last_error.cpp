// The last-error value is shared by every CDIB of the process; an atomic keeps concurrent
// stores from different objects well-defined, although callers read it after their own call.
// The thread cell beside it holds what this thread stored.
#include "imaging/pictlib/last_error.h"

#include <atomic>

namespace orvia::pictlib {
namespace {
std::atomic<DWORD> g_lastError{kErrorNone};
thread_local DWORD t_lastError = kErrorNone;
} // namespace

void setLastImageError(DWORD code) {
    g_lastError.store(code, std::memory_order_relaxed);
    t_lastError = code;
}
DWORD lastImageError() {
    return g_lastError.load(std::memory_order_relaxed);
}
DWORD takeLastImageError() {
    return g_lastError.exchange(kErrorNone, std::memory_order_relaxed);
}

DWORD threadImageError() {
    return t_lastError;
}
void setThreadImageError(DWORD code) {
    t_lastError = code;
}

} // namespace orvia::pictlib
