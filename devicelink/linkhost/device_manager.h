// The device manager object: the USB device objects (at most 8), the sequence counter of
// USB commands, and the lock that a request or a device notice holds while it talks to a
// device. Selection and the LAN transport join it with the command layer.
#pragma once

#include "devicelink/linkhost/usb_device_object.h"
#include "devicelink/packet/mfpp_packet.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvia::linkhost {

inline constexpr size_t kMaxUsbDevices = 8;

class DeviceManager {
public:
    // `onDeviceGone` runs (on any thread) when a device object finds its device disconnected
    // without a removal notice; it should get a detection pass run, which drops the object.
    explicit DeviceManager(DeviceEventCallback onEvent, std::function<void()> onDeviceGone = {})
        : m_onEvent(std::move(onEvent)), m_onDeviceGone(std::move(onDeviceGone)) {}
    ~DeviceManager() { releaseAll(); }

    // The detection pass: objects whose device went away are dropped; then every listed
    // still-image device of the suite's vendor whose product id is in the Device List gets an
    // object; a device that has one already is skipped.
    void detectDevices();
    // Closes and empties every entry.
    void releaseAll();
    // Index of the first object whose vendor and product id match (the serial is not compared),
    // leaving out objects whose device went away.
    std::optional<size_t> findObject(const USB_DEVICE_ID& id);

    // One command and one answer on a device object: the DEVMAN_ERR of the answer's status, 1
    // when the transfer failed, 8 for lengths beyond one USB packet.
    LONG usbCommand(size_t index, const DEVCMD_RECORD& command, DEVCMD_RECORD* answer);
    // Reads from the object's bulk IN pipe until `size` bytes came; false on a failed read.
    bool readAll(size_t index, BYTE* data, DWORD size);

    // Held (re-entrantly) by whoever talks to a device.
    std::recursive_mutex& lock() { return m_lock; }

    // How many entries hold an object, and their device paths (for traces and tests).
    std::vector<std::string> devicePaths();

private:
    void addDevice(const std::string& path, const USB_DEVICE_ID& id);
    void announceEnvironment(size_t index);

    std::recursive_mutex m_lock;
    std::array<std::unique_ptr<UsbDeviceObject>, kMaxUsbDevices> m_objects;
    orvia::mfpp::SequenceCounter m_sequence;
    DeviceEventCallback m_onEvent;
    std::function<void()> m_onDeviceGone;
};

// The product ids of the installed models (HKLM Device List, at most 8 entries).
std::vector<WORD> installedProductIds();
// Reads a device's descriptors; false when either cannot be read.
bool identifyDevice(const std::string& path, USB_DEVICE_ID* id);

} // namespace orvia::linkhost
