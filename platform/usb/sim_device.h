// Handles on the simulated device: each is one connection to the device's socket, over which
// reads, writes and driver requests travel as the frames of usbsim_protocol.h.
#pragma once

#include "platform/base/types.h"
#include "platform/usb/usb_path.h"

namespace orvia::usb {

// Opens the control handle or a pipe of a simulated device in this sysroot; INVALID_HANDLE_VALUE
// with ERROR_FILE_NOT_FOUND when no such device listens.
HANDLE openSimulatedDevice(const DevicePath& path, DWORD desiredAccess);

} // namespace orvia::usb
