// The user's named watermarks (the watermark dialog's store), read here only to tell whether a
// devmode's watermark is one of them.
#pragma once

#include "driver/ui/panel/core/model_binding.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvia::panel {

inline constexpr std::size_t kWatermarkRecordSize = 216;

// The user's store: the per-user driver folder and the model's name for it (item 6), else
// "stampstore.PWM".
std::string WatermarkStorePath(const SpecBinding* binding);
// Whether the store holds a record of the same name (ignoring ASCII case) that equals `record`
// in every other byte. A user without a store of their own has the one shipped in the driver
// folder.
bool IsStoredWatermark(const SpecBinding* binding, const std::uint8_t* record);

} // namespace orvia::panel
