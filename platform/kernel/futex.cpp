// Shared (not process-private) futex operations: the words live in shared mappings.
#include "platform/kernel/futex.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvia::kernel {

void futexWait(const void* word, std::uint32_t expected, const base::Deadline& deadline) {
    timespec timeout{};
    timespec* limit = nullptr;
    if (!deadline.infinite()) {
        auto left = deadline.at() - std::chrono::steady_clock::now();
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        if (ns <= 0) {
            return;
        }
        timeout.tv_sec = time_t(ns / 1000000000);
        timeout.tv_nsec = long(ns % 1000000000);
        limit = &timeout;
    }
    ::syscall(SYS_futex, word, FUTEX_WAIT, expected, limit, nullptr, 0);
}

void futexWakeAll(const void* word) {
    ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace orvia::kernel
