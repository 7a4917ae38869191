// Registers the CreateFile opener for "\\.\OrviaUsb\..." and sends each path to its backend.
#include "platform/usb/usb_device.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/stream.h"
#include "platform/usb/libusb_device.h"
#include "platform/usb/sim_device.h"
#include "platform/usb/usb_path.h"

#include <mutex>

namespace orvia::usb {
namespace {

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

// Also registered when a program links the library without including usb_device.h.
[[maybe_unused]] const bool g_registered = registerOpeners();

} // namespace

bool registerOpeners() {
    static std::once_flag once;
    std::call_once(once, [] { base::registerDeviceOpener(kPathPrefix, openUsbPath); });
    return true;
}

std::string simulatedDevicePath(const std::string& name) {
    return std::string(kPathPrefix) + "sim\\" + name;
}

} // namespace orvia::usb
