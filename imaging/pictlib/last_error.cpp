// The last-error value is shared by every CDIB of the process; an atomic keeps concurrent
// stores from different objects well-defined, although callers read it after their own call.
#include "imaging/pictlib/last_error.h"

#include <atomic>

namespace orvia::pictlib {
namespace {
std::atomic<DWORD> g_lastError{kErrorNone};
}

void setLastImageError(DWORD code) {
    g_lastError.store(code, std::memory_order_relaxed);
}
DWORD lastImageError() {
    return g_lastError.load(std::memory_order_relaxed);
}
DWORD takeLastImageError() {
    return g_lastError.exchange(kErrorNone, std::memory_order_relaxed);
}

} // namespace orvia::pictlib
