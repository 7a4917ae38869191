// One USB device of the suite as linkhost holds it: the control handle, the bulk pipes for
// commands and answers, and the interrupt pipe with the thread that waits for device events.
#pragma once

#include "devicelink/include/mfpp_records.h"
#include "platform/base/types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace orvia::linkhost {

// Called on the interrupt thread for every event the device reports.
using DeviceEventCallback = std::function<void(BYTE application, BYTE event, const BYTE* data,
                                               BYTE length, const USB_DEVICE_ID& device)>;

class UsbDeviceObject {
public:
    UsbDeviceObject() = default;
    ~UsbDeviceObject();
    UsbDeviceObject(const UsbDeviceObject&) = delete;
    UsbDeviceObject& operator=(const UsbDeviceObject&) = delete;

    // Opens the control handle and the pipes of the device at `path`. The device id is kept
    // only when every part opened, except that a device whose pipe configuration cannot be read
    // keeps its id without pipes.
    // `onGone` runs (on any thread) once the device is found to be disconnected.
    void open(const std::string& path, const USB_DEVICE_ID& id, DeviceEventCallback onEvent,
              std::function<void()> onGone = {});
    // Stops the interrupt thread and closes every handle.
    void close();

    // The whole buffer to the write pipe; true only when every byte went out.
    bool writePacket(const BYTE* data, DWORD size);
    // One read of at most `size` bytes; true when at least one byte came.
    bool read(BYTE* data, DWORD size, DWORD* received);

    const std::string& path() const { return m_path; }
    bool hasId() const { return m_hasId; }
    const USB_DEVICE_ID& id() const { return m_id; }
    DWORD lastError() const { return m_lastError; }
    // The device went away without a removal notice (its peer closed, or it was pulled while
    // nobody listened): every call through the object fails; detection drops it.
    bool gone() const { return m_gone->flag; }

private:
    // Shared with the interrupt thread, which may notice the disconnection first.
    struct GoneState {
        std::atomic<bool> flag{false};
        std::function<void()> notify;
        void mark() {
            if (!flag.exchange(true) && notify) {
                notify();
            }
        }
    };
    void noteFailure(DWORD error);

    // The interrupt thread's parameter block, shared with the thread so that a thread that
    // outlives its object (stuck in the device layer) never touches freed memory.
    struct InterruptBlock {
        HANDLE pipe{nullptr};
        std::atomic<bool> stop{false};
        std::atomic<bool> running{true};
        DeviceEventCallback onEvent;
        USB_DEVICE_ID device{};
        std::shared_ptr<GoneState> gone;
    };
    static void interruptLoop(std::shared_ptr<InterruptBlock> block);

    std::string m_path;
    HANDLE m_control{nullptr};
    HANDLE m_writePipe{nullptr};
    HANDLE m_readPipe{nullptr};
    HANDLE m_interruptPipe{nullptr};
    USB_DEVICE_ID m_id{};
    bool m_hasId{false};
    DWORD m_lastError{0};

    std::thread m_interruptThread;
    std::shared_ptr<InterruptBlock> m_interrupt;
    DeviceEventCallback m_onEvent;
    std::shared_ptr<GoneState> m_gone{std::make_shared<GoneState>()};
};

} // namespace orvia::linkhost
