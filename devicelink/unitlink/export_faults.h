// unitlink's answer to a fault that escapes an export: a failed allocation is the resource
// error, anything else leaves the device unavailable, and an export that opens a handle
// answers no handle.
#pragma once

#include "platform/base/export_guard.h"
#include "devicelink/unitlink/unitlink.h"

#include <type_traits>

namespace orvia::unitlink {

struct DevmanFaults {
    template <class R> R operator()(orvia::base::ExportFault fault) const noexcept {
        if constexpr (std::is_same_v<R, HANDLE>) {
            return INVALID_HANDLE_VALUE;
        } else {
            return fault == orvia::base::ExportFault::OutOfMemory ? DEVMAN_ERR_RESOURCE
                                                                  : DEVMAN_ERR_UNAVAILABLE;
        }
    }
};

// Runs an export's body under unitlink's mapper.
template <class Body> auto guarded(Body&& body) noexcept {
    return orvia::base::exportGuard(DevmanFaults{}, body);
}

} // namespace orvia::unitlink
