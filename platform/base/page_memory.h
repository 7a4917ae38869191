// Memory given back to the system while its owner keeps the address: a large buffer whose
// contents are dead for a while (a page that has been handed on) stops counting towards the
// process's resident memory until it is written again.
#pragma once

#include <cstddef>

namespace orvia::base {

// The whole memory pages inside [start, start + size) go back to the system; they read as zero
// until written again. Partial pages at either end are left as they are.
void discardPages(const void* start, std::size_t size);

// Memory the allocator holds free (in every thread's arena) goes back to the system: after a
// burst of work on threads (a page coded on several), their freed blocks stop counting towards
// the process's resident memory.
void returnFreeMemory();

} // namespace orvia::base
