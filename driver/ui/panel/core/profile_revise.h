// Profile settings of an older driver revision brought up to date and fitted to the installed
// options before they are used or stored again.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/feature_tests.h"

#include <cstdint>

namespace orvia::panel {

// `revision` is the store's settings revision; without a context (or its binding) the settings
// are not fitted to any options.
void ReviseProfileSettings(DRVDEVMODEW& settings, std::uint32_t revision,
                           const FeatureContext* context);

} // namespace orvia::panel
