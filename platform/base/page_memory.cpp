// The crossing to the kernel's page release (madvise) for buffers of private memory, and to the
// C library's for the memory its allocator holds free.
#include "platform/base/page_memory.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace orvia::base {

void discardPages(const void* start, std::size_t size) {
    static const auto unit = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    if (!start || size == 0 || unit == 0) {
        return;
    }
    const std::uintptr_t from = (at + unit - 1) / unit * unit, to = (at + size) / unit * unit;
    if (to > from) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

void returnFreeMemory() {
    malloc_trim(0);
}

} // namespace orvia::base
