// Finding the suite's USB device while the script waits for it to be plugged in: the model INI
// match, one detection pass over the device records (which also readies the nodes for the
// drivers installed later), and the device id texts the script hands around.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

namespace orvia::setupkit {

// The model INI lists this hardware id: a section's PID&VID, or after it its USBdeviceIDString,
// is part of it (without regard to case). The walk stops at the first section without PID&VID,
// or without USBdeviceIDString once its PID&VID did not match.
bool IsSupportModelID(const std::string& ini, const std::string& deviceId);

// "Arventa" (with or without a blank), a series name of AddDrvInfoI.ini, then exactly one digit.
bool IsOrvSupportName(const char* text);

bool ContainsNoCase(const std::string& text, const std::string& part);

// What one pass found; all three texts are set only when the device was found whole.
struct UsbDetection {
    bool found{false};
    std::string modelName;
    std::string portName;
    std::string scannerId;
};

// One pass on the NT-family device tree: the scanner interface, the USB printing node and its
// printer child of the first supported device get their failed-install marks cleared, the
// printer its class, maker and description. `firstSupported` runs once, at the first supported
// node. The scanner node's instance id is kept for Orv_GetNewScanDevInstanceId.
UsbDetection FindPrinterUSB(const std::string& ini, const std::function<void()>& firstSupported);

// The scanner node's instance id of the last pass that reached it; empty when none did.
std::string lastScanDevInstanceId();

} // namespace orvia::setupkit
