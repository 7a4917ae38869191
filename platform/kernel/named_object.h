// The steps that CreateMutex, CreateEvent, CreateSemaphore and CreateFileMapping share:
// open the object of that name, or make, fill in and publish a new one.
#pragma once

#include "platform/kernel/shared_segment.h"

#include <functional>

namespace orvia::kernel {

struct NamedSegment {
    std::shared_ptr<SharedSegment> segment;
    bool existed{false};
};

// A null or empty name makes an unnamed object. `init` fills in a new segment before anyone
// can see it; `discard` undoes what init did when another process published the name first.
// Null segment with the error set on failure.
NamedSegment createNamedSegment(const char* name, ObjectKind kind, std::uint64_t dataSize,
                                DWORD protect, const std::function<void(SharedSegment&)>& init,
                                const std::function<void(SharedSegment&)>& discard, DWORD* error);

std::shared_ptr<SharedSegment> openNamedSegment(const char* name, ObjectKind kind, DWORD* error);

} // namespace orvia::kernel
