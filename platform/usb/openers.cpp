// Registers the CreateFile openers for "\\.\OrviaUsb\..." (each path to its backend) and for
// the still-image driver's numbered names "\\.\USBSCAN<n>".
#include "platform/usb/usb_device.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/stream.h"
#include "platform/usb/class_key.h"
#include "platform/usb/libusb_device.h"
#include "platform/usb/sim_device.h"
#include "platform/usb/usb_path.h"

#include <charconv>
#include <cstdio>
#include <mutex>

namespace orvia::usb {
namespace {

constexpr const char* kNumberedPrefix = "\\\\.\\USBSCAN";

HANDLE openUsbPath(std::string_view name, DWORD desiredAccess, DWORD, DWORD creationDisposition,
                   DWORD) {
    auto path = parseDevicePath(name);
    if (!path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (creationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return path->backend == Backend::Simulated ? openSimulatedDevice(*path, desiredAccess)
                                               : openLibusbDevice(*path, desiredAccess);
}

// "\\.\USBSCAN<n>": the device listed under the class key's subkey n ("0000" for 0), as the
// driver numbers the devices it serves in the order they arrive.
HANDLE openNumberedName(std::string_view name, DWORD desiredAccess, DWORD shareMode,
                        DWORD creationDisposition, DWORD flags) {
    std::string_view digits = name.substr(std::string_view(kNumberedPrefix).size());
    // "<n>\<pipe>" opens a pipe of the device, as the path of the device does.
    std::string_view pipe;
    if (auto slash = digits.find('\\'); slash != std::string_view::npos) {
        pipe = digits.substr(slash);
        digits = digits.substr(0, slash);
    }
    unsigned number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        number > 9999) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    char subkey[8];
    std::snprintf(subkey, sizeof subkey, "%04u", number);
    for (const ClassKeyEntry& entry : listClassKeys()) {
        if (entry.subkey == subkey) {
            return openUsbPath(entry.createFileName + std::string(pipe), desiredAccess, shareMode,
                               creationDisposition, flags);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// Also registered when a program links the library without including usb_device.h.
[[maybe_unused]] const bool g_registered = registerOpeners();

} // namespace

bool registerOpeners() {
    static std::once_flag once;
    std::call_once(once, [] {
        base::registerDeviceOpener(kPathPrefix, openUsbPath);
        base::registerDeviceOpener(kNumberedPrefix, openNumberedName);
    });
    return true;
}

std::string simulatedDevicePath(const std::string& name) {
    return std::string(kPathPrefix) + "sim\\" + name;
}

} // namespace orvia::usb
