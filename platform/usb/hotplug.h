// Arrivals and removals of real USB devices of one vendor, from libusb's hot-plug events (the
// udev monitor underneath), as the system's device-interface notices would bring them.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <memory>
#include <string>

namespace orvia::usb {

struct HotplugEvent {
    bool arrived{false};
    WORD vendorId{0};
    WORD productId{0};
    std::string devicePath; // "\\.\OrviaUsb\usb\<bus>-<ports>", as the class key lists it
    // The device-interface name programs match their models against:
    // "\\?\USB#VID_vvvv&PID_pppp#<bus>-<ports>#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}".
    std::string interfaceName;
};

class HotplugMonitor {
public:
    // Devices attached already are reported as arrivals first. The callback runs on the
    // monitor's own thread. Nothing (a null monitor) when libusb has no hot-plug support here.
    static std::unique_ptr<HotplugMonitor> start(WORD vendorId,
                                                 std::function<void(const HotplugEvent&)> onEvent);
    ~HotplugMonitor(); // stops the thread; no callback runs after it
    HotplugMonitor(const HotplugMonitor&) = delete;
    HotplugMonitor& operator=(const HotplugMonitor&) = delete;

    struct State;

private:
    explicit HotplugMonitor(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace orvia::usb
