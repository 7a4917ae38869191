// Which pages a property sheet gets: the document sheet's and the device sheet's pages by the
// model's page flags, the settings' capabilities and the model's feature flags.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"

#include <vector>

namespace orvia::panel {

// Dialog template ids of the pages, in the order they are added.
inline constexpr unsigned kPageBasic = 100, kPageOutput = 150, kPageQuality = 200,
                          kPageEffects = 950, kPageProfile = 550, kPageSupport = 900,
                          kPageFormTray = 1200, kPageDevice = 300, kPageJobType = 250;

// Empty for an unknown sheet kind.
std::vector<unsigned> SelectSheetPages(const SpecBinding* binding, const DRVDEVMODEW& working,
                                       unsigned kind);

} // namespace orvia::panel
