// The device link's three devpicker calls: the user's choice of the target device, the number
// of installed devices, and whether a printer's port is a network port. devpicker is loaded for
// each call and freed after it.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

using HWND = struct HWND__*;

namespace orvia::devconsole {

// SelectPrnDevice with `current` preselected: 0 and the chosen printer name in `name`; the
// picker's other results (1: cancelled) with `name` empty; -1 when devpicker or its export is
// missing, after `apiError` (the message box) ran.
int SelectDevice(HWND parent, std::string& name, const std::string& current,
                 const std::function<void()>& apiError);
// GetInstallPrinterNumber: the count; 0 when none is installed; the picker's other results as
// they are; -1 when devpicker or its export is missing.
int GetInstalledDeviceCount();
// True when the printer's port is a network port (GetPortInfo kind 2).
bool IsNetworkDevice(const std::string& printerName);

} // namespace orvia::devconsole
