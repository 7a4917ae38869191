// The current device of the launcher: devpicker's choice among the suite's printers, with the
// command line's and the stored device preferred while they still exist.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::launcher {

struct DeviceChoiceInput {
    std::string requested;         // empty at start; the Device Select command names the current
    std::string commandLineDevice; // "-drv" of the command line
};

// Returns the device's printer name and sets `installedCount` (0 when devpicker is missing).
std::string ChooseLauncherDevice(const DeviceChoiceInput& input, unsigned* installedCount);

// Opens the printer and reads its driver name; the handle is closed in every case.
bool QueryPrinterDriver(const char* printerName, std::string* driverName);

// True when devpicker reports the printer's port as a LAN port. A missing devpicker is told to
// the user ("DLL Load Error - devpicker.dll") and gives false.
bool IsLanDevice(const char* printerName);

} // namespace orvia::launcher
