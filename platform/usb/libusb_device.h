// Handles on real devices through libusb-1.0. The handles of one device share one libusb
// handle and its claimed interface 0, whose endpoints make the pipe configuration.
// Not exercised by the tests: the build machine has no USB bus.
#pragma once

#include "platform/base/types.h"
#include "platform/usb/usb_path.h"

#include <string>
#include <vector>

struct libusb_device;

namespace orvia::usb {

HANDLE openLibusbDevice(const DevicePath& path, DWORD desiredAccess);

struct AttachedDevice {
    std::string location; // "<bus>-<ports>"
    WORD productId{0};
};
// The attached devices of a vendor; false when libusb cannot be used.
bool listLibusbDevices(WORD vendorId, std::vector<AttachedDevice>* devices);

// A device's "<bus>-<ports>" location (the device part of its path); empty when libusb gives
// no port numbers.
std::string locationOf(libusb_device* device);

} // namespace orvia::usb
