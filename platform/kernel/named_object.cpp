// Create-or-open for named kernel objects in shared memory.
#include "platform/kernel/named_object.h"

#include "platform/base/errors.h"
#include "platform/kernel/object_names.h"

namespace orvia::kernel {

NamedSegment createNamedSegment(const char* name, ObjectKind kind, std::uint64_t dataSize,
                                DWORD protect, const std::function<void(SharedSegment&)>& init,
                                const std::function<void(SharedSegment&)>& discard, DWORD* error) {
    if (name == nullptr || *name == 0) {
        auto segment = SharedSegment::create(kind, dataSize, protect, error);
        if (segment) {
            init(*segment);
        }
        return {segment, false};
    }
    auto path = sharedObjectPath(name, error);
    if (!path) {
        return {};
    }
    // Two creators may race: the loser of the publish opens the winner's object.
    for (int attempt = 0; attempt < 100; ++attempt) {
        DWORD openError = ERROR_SUCCESS;
        if (auto existing = SharedSegment::open(*path, kind, &openError)) {
            return {existing, true};
        }
        if (openError != ERROR_FILE_NOT_FOUND) {
            *error = openError;
            return {};
        }
        auto fresh = SharedSegment::create(kind, dataSize, protect, error, path->parent_path());
        if (!fresh) {
            return {};
        }
        init(*fresh);
        DWORD publishError = ERROR_SUCCESS;
        if (fresh->publish(*path, &publishError)) {
            return {fresh, false};
        }
        if (discard) {
            discard(*fresh);
        }
        if (publishError != ERROR_ALREADY_EXISTS) {
            *error = publishError;
            return {};
        }
    }
    *error = ERROR_GEN_FAILURE;
    return {};
}

std::shared_ptr<SharedSegment> openNamedSegment(const char* name, ObjectKind kind, DWORD* error) {
    if (name == nullptr || *name == 0) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto path = sharedObjectPath(name, error);
    if (!path) {
        return nullptr;
    }
    return SharedSegment::open(*path, kind, error);
}

} // namespace orvia::kernel
