// The settings program's device choice through devpicker (loaded by name for each use and
// freed afterwards), and the start of the LAN manager when a network device is installed.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <string>

namespace orvia::launcher {

// devpicker's count of the suite's installed devices; 0 when devpicker or its export is missing.
int GetDeviceCount();

// The user's choice of a device: devpicker's SelectPrnDevice when exactly one is installed (no
// dialog), else its SelectPrinter with `current` preselected. Empty when nothing was chosen.
std::string SelectDevice(HWND owner, const std::string& current);

// The device to show for settings kind 1 or 2. Without a name: the stored target device, the
// suite's default printer, or the user's choice (then stored); with a name (the Select button):
// the user's choice, the given name when cancelled.
std::string ChooseDevice(HWND owner, const std::string& given, int kind);

// True when the spooler can open the printer.
bool CanOpenPrinter(const std::string& printerName);

// Starts the LAN manager (<install folder>/lpdadmin) without arguments in a new process group
// when a network device is installed and its window does not exist. True when started.
bool StartLpdManager();

} // namespace orvia::launcher
