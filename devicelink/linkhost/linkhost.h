// linkhost, the hidden program that owns every conversation with the devices: its process
// state, and what the program that runs it plugs in (the request handlers and the receiver
// of device events).
#pragma once

#include "devicelink/linkhost/device_manager.h"
#include "devicelink/linkhost/log_buffer.h"
#include "devicelink/linkhost/worker.h"
#include "devicelink/table/devman_table.h"
#include "devicelink/table/shared_table.h"
#include "platform/usb/hotplug.h"
#include "platform/window/message_ids.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>

namespace orvia::linkhost {

// Runs one request on the worker thread and gives its DEVMAN_ERR. `data` is linkhost's copy
// of the caller's data area; what the handler leaves in it goes back to the caller. `client`
// is the calling process, as the kernel reported it.
using RequestHandler =
    std::function<LONG(const DEVMANREQUEST& request, std::span<std::byte> data, DWORD client)>;

struct Hooks {
    RequestHandler runRequest;
    DeviceEventCallback deviceEvent;
    // How long the relay (and the request channel) waits for a request before it answers 1
    // (30 minutes).
    DWORD requestTimeoutMs{30 * 60 * 1000};
    // A WM_COPYDATA from the LAN manager (window thread).
    std::function<void(ULONG_PTR dwData, const BYTE* data, DWORD size)> copyData;
    // Run on the worker: once before its first request, and for each fax decline posted to it.
    std::function<void()> workerStart;
    std::function<void()> declineFax;
    // Run on the worker whenever it waited a while without a request or command.
    std::function<void()> idle;
};

// The answer of a request whose command linkhost cannot run.
LONG unavailableHandler(const DEVMANREQUEST& request, std::span<std::byte> data, DWORD client);

class Linkhost {
public:
    explicit Linkhost(Hooks hooks);

    Hooks hooks;
    std::atomic<HWND> window{nullptr}; // read by the worker and interrupt threads too
    HWND logEdit{nullptr};
    orvia::devman::SharedTable table;
    HANDLE requestMutex{nullptr};
    HANDLE deviceNotification{nullptr};
    // Real USB devices: libusb's hot-plug events, turned into the window's device notices.
    std::unique_ptr<orvia::usb::HotplugMonitor> usbMonitor;
    // Set once the stop begins; every loop and wait of linkhost ends on it.
    std::atomic<bool> stopping{false};
    bool stopped{false};
    // Clients' requests straight to the worker (the window's relay stays for other senders).
    RequestSocket requestSocket;
    Worker worker;
    DeviceManager devices;
    LogBuffer log;
    LogText logText;
    std::string logFile; // where "Save" writes, once chosen

    // Appends a line to the debug log from any thread and asks the window to show it.
    void logLine(const std::string& text);

private:
    // An event from a USB device's interrupt thread: logged, then handed to the hook.
    void usbEvent(BYTE application, BYTE event, const BYTE* data, BYTE length,
                  const USB_DEVICE_ID& device);
};

// The process's linkhost (the window procedure reaches it through this).
Linkhost& current();

// The program: a second instance exits with 0; otherwise runs until its window closes.
int runLinkhost(int argc, char** argv, Hooks hooks);

} // namespace orvia::linkhost
