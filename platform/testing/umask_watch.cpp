// A umask() that counts its calls before doing the real one, for tests (see umask_watch.h).
#include "platform/testing/umask_watch.h"

#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> g_calls{0};
} // namespace

extern "C" mode_t umask(mode_t mask) {
    ++g_calls;
    return mode_t(::syscall(SYS_umask, mask));
}

namespace orvia::testing {

int umaskCalls() {
    return g_calls.load();
}

} // namespace orvia::testing
