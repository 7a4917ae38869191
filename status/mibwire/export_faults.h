// mibwire's answer to a fault that escapes an export: the failure result of the export's type
// (NULL for a record, -1 for a status).
#pragma once

#include "platform/base/export_guard.h"

#include <type_traits>

namespace orvia::mibwire {

struct MibwireFaults {
    template <class R> R operator()(orvia::base::ExportFault) const noexcept {
        if constexpr (std::is_pointer_v<R>) {
            return nullptr;
        } else {
            return -1;
        }
    }
};

// Runs an export's body under mibwire's mapper.
template <class Body> auto guarded(Body&& body) noexcept {
    return orvia::base::exportGuard(MibwireFaults{}, body);
}

} // namespace orvia::mibwire
