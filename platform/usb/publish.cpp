// Lists the attached real devices under the still-image class key, the way the system's
// device installation would on Windows. Not exercised by the tests: no USB bus here.
#include "platform/usb/usb_device.h"

#include "platform/usb/class_key.h"
#include "platform/usb/libusb_device.h"

#include <algorithm>
#include <cstdio>

namespace orvia::usb {
namespace {
constexpr WORD kOrviaVendorId = 0x2F6B; // the suite's devices
} // namespace

int publishLibusbDevices() {
    std::vector<AttachedDevice> attached;
    if (!listLibusbDevices(kOrviaVendorId, &attached)) {
        return -1;
    }
    const std::string prefix = std::string(kPathPrefix) + "usb\\";
    auto entries = listClassKeys();
    for (const auto& entry : entries) {
        bool real = entry.createFileName.compare(0, prefix.size(), prefix) == 0;
        bool present = std::any_of(attached.begin(), attached.end(), [&](const auto& d) {
            return prefix + d.location == entry.createFileName;
        });
        if (real && !present) {
            removeClassKey(entry.subkey);
        }
    }
    for (const auto& device : attached) {
        std::string path = prefix + device.location;
        bool listed = std::any_of(entries.begin(), entries.end(),
                                  [&](const auto& e) { return e.createFileName == path; });
        if (!listed) {
            char matching[32];
            std::snprintf(matching, sizeof matching, "USB\\VID_%04X&PID_%04X", kOrviaVendorId,
                          device.productId);
            addClassKey(path, "Orvia USB Device", matching);
        }
    }
    return int(attached.size());
}

} // namespace orvia::usb
