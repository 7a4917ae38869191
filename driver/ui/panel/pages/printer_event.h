// A new printer of this driver prepared once: its installed options, the names of the driver's
// programming-interface modules, the language cache and its stored devmode without owner names.
#pragma once

#include "platform/base/types.h"

namespace orvia::panel {

inline constexpr int kPrinterEventInitialize = 3;

// Always 1; only the initialisation event does anything.
BOOL DrvPrinterEvent(const char16_t* printerName, int event);

} // namespace orvia::panel
