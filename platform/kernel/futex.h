// Futex waits on 32-bit words in shared memory, usable between processes.
#pragma once

#include "platform/base/timing.h"

#include <cstdint>

namespace orvia::kernel {

// Sleeps while the word holds `expected`, until woken or the deadline passes. May return
// early (spurious wake-ups, signals): callers check their condition again.
void futexWait(const void* word, std::uint32_t expected, const base::Deadline& deadline);
void futexWakeAll(const void* word);

} // namespace orvia::kernel
