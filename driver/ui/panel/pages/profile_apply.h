// A stored profile put into the working settings: settings of an older driver revision brought
// up to date and fitted to the installed options first.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/profile_revise.h"
#include "driver/ui/panel/core/profile_store.h"

namespace orvia::panel {

// False when the profile cannot be loaded; the working settings are then untouched.
bool ApplyProfile(CProfileStore& store, DRVDEVMODEW& working, const PROFILEENTRY& entry,
                  const FeatureContext* context);

} // namespace orvia::panel
