// setupkit's answer to a fault that escapes an export: the export's failure result (0 for every
// result type the family has), so the script goes on as after any failure.
#pragma once

#include "platform/base/export_guard.h"

namespace orvia::setupkit {

struct SetupkitFaults {
    template <class R> R operator()(orvia::base::ExportFault) const noexcept { return R{}; }
};

// Runs an export's body under setupkit's mapper.
template <class Body> auto guarded(Body&& body) noexcept {
    return orvia::base::exportGuard(SetupkitFaults{}, body);
}

} // namespace orvia::setupkit
