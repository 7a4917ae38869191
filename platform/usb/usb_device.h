// The still-image USB driver's interface as the device link uses it: device paths opened with
// CreateFile, the driver requests of DeviceIoControl and their records, and the class key
// under which attached devices are listed.
//
// Device paths (the "CreateFileName" of a class key):
//     \\.\OrviaUsb\sim\<name>            the simulated device (tools/devsim --usb <name>)
//     \\.\OrviaUsb\usb\<bus>-<ports>     a real device through libusb, e.g. \\.\OrviaUsb\usb\1-2.4
// The path opens the control handle; "<path>\<n>" opens pipe n of the pipe configuration.
// On a pipe handle WriteFile writes the bulk OUT pipe (at most 3000 ms for the whole buffer),
// ReadFile reads the bulk IN pipe (at least one byte, or fails after 30 s without data), and
// STILL_IOCTL_WAIT_ON_DEVICE_EVENT waits on the interrupt pipe without a time limit until an
// event comes, CancelIo or CloseHandle. When the device goes away every call on its handles
// fails with ERROR_DEVICE_NOT_CONNECTED.
//
// Including this header registers the openers for these paths (see kUsbOpenersRegistered).
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>

// Driver requests.
inline constexpr DWORD STILL_IOCTL_WAIT_ON_DEVICE_EVENT = 0x80002008;
inline constexpr DWORD STILL_IOCTL_GET_DEVICE_DESCRIPTOR = 0x80002018;
inline constexpr DWORD STILL_IOCTL_GET_USB_DESCRIPTOR = 0x80002020;
inline constexpr DWORD STILL_IOCTL_GET_PIPE_CONFIGURATION = 0x80002028;

// Output of STILL_IOCTL_GET_DEVICE_DESCRIPTOR.
#pragma pack(push, 1)
struct STILL_DEVICE_DESCRIPTOR {
    WORD vendorId;
    WORD productId;
    WORD release;  // bcdDevice
    WORD language; // first language of the device's strings, 0 when it has none
};
#pragma pack(pop)
static_assert(sizeof(STILL_DEVICE_DESCRIPTOR) == 8 &&
              offsetof(STILL_DEVICE_DESCRIPTOR, release) == 4);

// Input of STILL_IOCTL_GET_USB_DESCRIPTOR. The output is the descriptor as the device sends
// it (for a string: length byte, type byte 3, UTF-16 characters), cut to the output size.
#pragma pack(push, 1)
struct STILL_DESCRIPTOR_REQUEST {
    BYTE descriptorType; // 3 = string
    BYTE index;          // 3 = serial number string of the suite's devices
    WORD languageId;     // 0x0409
};
#pragma pack(pop)
static_assert(sizeof(STILL_DESCRIPTOR_REQUEST) == 4 &&
              offsetof(STILL_DESCRIPTOR_REQUEST, languageId) == 2);
inline constexpr BYTE USB_STRING_DESCRIPTOR_TYPE = 3;

// Output of STILL_IOCTL_GET_PIPE_CONFIGURATION (its input is ignored).
inline constexpr DWORD USB_PIPE_CONTROL = 0;
inline constexpr DWORD USB_PIPE_ISOCHRONOUS = 1;
inline constexpr DWORD USB_PIPE_BULK = 2;
inline constexpr DWORD USB_PIPE_INTERRUPT = 3;
inline constexpr DWORD USB_MAX_PIPES = 8;
#pragma pack(push, 1)
struct USB_PIPE_ENTRY {
    WORD maximumPacketSize;
    BYTE endpointAddress; // bit 7 set for IN
    BYTE interval;
    DWORD pipeType; // USB_PIPE_...
};
struct USB_PIPE_CONFIGURATION {
    DWORD numberOfPipes;
    USB_PIPE_ENTRY pipes[USB_MAX_PIPES];
};
#pragma pack(pop)
static_assert(sizeof(USB_PIPE_ENTRY) == 8 && offsetof(USB_PIPE_ENTRY, pipeType) == 4);
static_assert(sizeof(USB_PIPE_CONFIGURATION) == 68 && offsetof(USB_PIPE_CONFIGURATION, pipes) == 4);

// The printer interface of the suite's devices beside the still-image one: pipe 7 (not in the
// still-image pipe configuration) takes print data on its bulk OUT endpoint, and on its handle
// IOCTL_USBPRINT_GET_1284_ID answers the IEEE 1284 device ID (a big-endian 16-bit length that
// counts itself, then the text).
inline constexpr DWORD USB_PRINT_PIPE = 7;
inline constexpr DWORD IOCTL_USBPRINT_GET_1284_ID = 0x00220034;

// HKLM key whose numbered subkeys ("0000", "0001" ...) list the attached still-image devices.
inline constexpr const char* STILL_IMAGE_CLASS_KEY =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";

namespace orvia::usb {

inline constexpr DWORD kWriteTimeoutMs = 3000;
inline constexpr DWORD kReadTimeoutMs = 30000;
// Descriptor and configuration requests.
inline constexpr DWORD kControlTimeoutMs = 5000;

// Registers the CreateFile openers of the device paths; safe to call more than once. Returns
// true so that it can initialise a variable.
bool registerOpeners();

// The device path of the simulated device of that name.
std::string simulatedDevicePath(const std::string& name);

// Lists the attached devices of vendor 0x2F6B under the class key (a new numbered subkey with
// "CreateFileName", "DriverDesc" and "MatchingDeviceId" each) and removes the subkeys of real
// devices that are gone. Returns the number of attached devices, or -1 when libusb cannot be
// used.
int publishLibusbDevices();

} // namespace orvia::usb

// A program that includes this header references the library, so the linker keeps it and the
// openers are in place before main.
inline const bool kUsbOpenersRegistered = orvia::usb::registerOpeners();
