// The driver devmode in its two shapes: the wide one of the UI modules (220-byte public part)
// and the narrow one of the spooler layer and devmodefix (156-byte public part); the private
// part is the same bytes in both.
#pragma once

#include "driver/include/drvdevmode.h"

#include <cstddef>

namespace orvia::panel {

// The narrow form of a wide driver devmode; texts are converted, a private part other than the
// driver's leaves the narrow one without (dmDriverExtra 0).
void NarrowDriverDevmode(const DRVDEVMODEW& wide, DRVDEVMODEA& narrow);
// The wide form of a narrow devmode of which `held` bytes can be read.
void WidenDriverDevmode(const DEVMODEA* narrow, std::size_t held, DRVDEVMODEW& wide);

} // namespace orvia::panel
