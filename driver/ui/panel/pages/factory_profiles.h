// The profiles shipped in the driver folder, put into the shared store when a printer is
// installed; the first of them becomes the printer's default settings.
#pragma once

#include "driver/ui/panel/core/model_binding.h"
#include "platform/base/types.h"

namespace orvia::panel {

// 0 when the driver folder cannot be found, else 1.
int InstallFactoryProfiles(HANDLE printer, const SpecBinding* binding, const void* dataFile);

} // namespace orvia::panel
