// What devconsole's start decides without a window: its options, the per-user settings under
// HKCU Software\Arventa\Orvia\Devconsole, the first read of the device with its retries, and
// which report a device error gets.
#pragma once

#include "remote/devconsole/device_link.h"

#include <functional>
#include <optional>
#include <string>

namespace orvia::devconsole {

struct ConsoleOptions {
    int page{-1};       // "-tp": 0 OneTouch, 1 Directory, 2 Setup, 3 Journal, 4 Caller ID
    std::string device; // "-drv": the printer name
};
// Each argument whose predecessor is an option name (any case) is that option's value; a later
// pair overrides an earlier one, and an option given last has no value.
ConsoleOptions ParseConsoleOptions(int argc, const char* const* argv);

// PrinterName: "" when missing, empty or not text.
std::string GetDeviceName();
void SetDeviceName(const char* name);
// DispFirstConfirm: the first-use notice is shown unless the value is there and not 1.
bool ShowFirstConfirm();
// "Don't show this again": DispFirstConfirm = 0.
void HideFirstConfirm();

// The first read: device information and the tables sized from it, five tries one second
// apart while the record is refused (9) or the tables cannot be sized. Nothing when the data
// is ready; otherwise the code to report: the failed read's last result (0 after a header
// error, which is a connection failure), or 7 (busy) after five tries.
std::optional<int> ReadDeviceAtStart(CDeviceLink& link, CDeviceData& data,
                                     const std::function<void(int milliseconds)>& sleep);

// How a device error is shown: busy codes (2, 7) as a message with one device or none, else
// the busy dialog; other codes as the connection dialog with several devices (devpicker
// missing counts as several) or a network device, else the connection message.
enum class ErrorReport { BusyMessage, BusyDialog, ConnectionDialog, ConnectionMessage };
ErrorReport ChooseErrorReport(int code, int installedDevices, bool networkDevice);

} // namespace orvia::devconsole
