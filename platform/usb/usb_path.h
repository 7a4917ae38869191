// Parsing the device paths of usb_device.h: which backend, which device, which pipe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvia::usb {

inline constexpr const char* kPathPrefix = "\\\\.\\OrviaUsb\\";

enum class Backend { Simulated, Libusb };

struct DevicePath {
    Backend backend{Backend::Simulated};
    std::string device;      // simulated: its name; libusb: "<bus>-<port>.<port>..."
    std::optional<int> pipe; // none for the control handle
};

// Simulated device names: 1 to 32 of A-Z a-z 0-9 _ - . and not only dots, so a name is one
// file name in the socket folder.
bool validSimulatedName(std::string_view name);

// Parses a path (the prefix compared without case, as CreateFile names are); nothing for any
// other form. Pipe numbers are 0..USB_MAX_PIPES-1 in decimal.
std::optional<DevicePath> parseDevicePath(std::string_view path);

} // namespace orvia::usb
