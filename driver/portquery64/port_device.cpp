// The device behind a port: its kind from the name, a network port's address from the port
// monitors' keys (resolved here: the one place this module asks the resolver), and a USB
// port's IEEE 1284 device ID from the printer interface.
#include "driver/portquery64/portquery.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/usb/usb_device.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <strings.h>

namespace orvia::portquery {

namespace {

constexpr const char* kMonitorsKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
constexpr const char* kUsbptKey = "SOFTWARE\\Arventa\\USBPT\\";
constexpr std::size_t kAddressBuffer = 128;
constexpr int kMaxKeyDepth = 8;
constexpr DWORD kDeviceIdBytes = 300;

std::optional<std::string> textValue(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    // The first call passes no buffer and asks only for type and size; the second fetches the
    // data. A value that is missing, not REG_SZ or empty counts as absent, which lets searchPort
    // go on to its next value name.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0)
        return std::nullopt;
    // The address goes to a 128-byte buffer: a longer value is no address.
    if (size > kAddressBuffer)
        return std::nullopt;
    std::string text(size, '\0');
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The stored size normally counts the terminator, but a registry string may lack one. Cutting
    // at the first NUL within size handles both.
    text.resize(strnlen(text.c_str(), size));
    if (text.empty())
        return std::nullopt;
    return text;
}

// Depth first below `key` for a key named as the port; its address value.
std::optional<std::string> searchPort(HKEY key, const std::string& port, int depth) {
    // The monitors key itself is depth 0, so keys down to depth 8 are enumerated and the recursion
    // ends below that.
    if (depth > kMaxKeyDepth)
        return std::nullopt;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyEx overwrites size with the length of the name it returned, so the full buffer
        // size must be set again for each key.
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return std::nullopt;
        HKEY child = nullptr;
        if (RegOpenKeyEx(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        std::optional<std::string> found;
        // Key names are compared without regard to case. A matching key is not searched further
        // down; if it holds neither value, the search goes on with its siblings.
        if (strcasecmp(name, port.c_str()) == 0) {
            found = textValue(child, "IPAddress");
            if (!found)
                found = textValue(child, "HostName");
        } else {
            found = searchPort(child, port, depth + 1);
        }
        // The child is closed before the result is looked at, so no handle stays open on the way
        // out of the recursion.
        RegCloseKey(child);
        if (found)
            return found;
    }
}

// Unlike textValue, this can return an empty string, so callers test for that too.
std::optional<std::string> registryText(const std::string& key, const char* value) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> out;
    if (RegQueryValueEx(k, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size > 0 && size < 1024) {
        std::string text(size, '\0');
        if (RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                            &size) == ERROR_SUCCESS) {
            text.resize(strnlen(text.c_str(), size));
            out = text;
        }
    }
    RegCloseKey(k);
    return out;
}

// The device path of a USB port's printer: a "USBPT" port's symbolic link, or the device path
// of the spooler's USB port of that name (where the platform lists its printer interfaces).
std::optional<std::string> usbDevicePath(const std::string& port) {
    if (port.size() <= 3 || port.compare(0, 3, "USB") != 0)
        return std::nullopt;
    // This test comes first because a "USBPT" name also begins with "USB" and would otherwise be
    // looked up under the USB monitor's ports.
    if (port.compare(0, 5, "USBPT") == 0) {
        auto link = registryText(kUsbptKey + port, "SymbolicLink");
        if (!link || link->empty())
            return std::nullopt;
        return "\\\\.\\" + *link;
    }
    auto path =
        registryText(std::string(kMonitorsKey) + "\\USB Monitor\\Ports\\" + port, "Device Path");
    if (!path || path->empty())
        return std::nullopt;
    return path;
}

} // namespace

bool isDottedAddress(const std::string& text) {
    if (text.size() < 7 || text.size() > 15)
        return false;
    int parts = 0;
    std::size_t at = 0;
    // The loop also runs with at equal to the text's length, so a trailing dot yields an empty
    // last part and is refused.
    while (at <= text.size()) {
        std::size_t end = text.find('.', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(at, end - at);
        // The size and digit tests come before std::stoi, which therefore sees one to three digits
        // and cannot throw.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

std::optional<std::string> resolveHost(const std::string& host) {
    if (isDottedAddress(host))
        return host;
    if (host.empty())
        return std::nullopt;
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid. Of several
    // addresses the first is used.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // The address is stored in network byte order, so its bytes print from left to right on any
    // machine. They belong to the resolver's list, which is why it is freed only after the text is
    // made.
    const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(found);
    return std::string(text);
}

// The test is case-sensitive and looks at the first one or two letters: "FILE:" is a file, "LPT1:"
// parallel, "USB001" USB. Everything else, a null or empty name included, counts as a network
// port.
DWORD portKind(const char* name) {
    if (!name || !name[0])
        return PORTKIND_NETWORK;
    if (name[0] == 'F' && name[1] == 'I')
        return PORTKIND_FILE;
    if (name[0] == 'L')
        return PORTKIND_PARALLEL;
    if (name[0] == 'P' || name[0] == 'U')
        return PORTKIND_USB;
    return PORTKIND_NETWORK;
}

std::optional<std::string> printerAddress(const std::string& portName) {
    if (portName.empty())
        return std::nullopt;
    HKEY monitors = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMonitorsKey, 0, KEY_READ, &monitors) != ERROR_SUCCESS)
        return std::nullopt;
    auto value = searchPort(monitors, portName, 0);
    RegCloseKey(monitors);
    if (!value)
        return std::nullopt;
    // The stored value may be a host name, so this can wait on the resolver; the registry key is
    // closed by then.
    return resolveHost(*value);
}

std::optional<std::vector<BYTE>> usbDeviceId(const std::string& portName) {
    auto path = usbDevicePath(portName);
    if (!path)
        return std::nullopt;
    // The printer interface answers the device ID on its print pipe.
    const std::string pipe = *path + "\\" + std::to_string(USB_PRINT_PIPE);
    // A share mode of 0 asks for the device exclusively, so the open fails while another handle to
    // it is in use, and the caller then gets no ID.
    HANDLE device = CreateFile(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_WRITE_THROUGH, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
        return std::nullopt;
    std::vector<BYTE> id(kDeviceIdBytes, 0);
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(device, IOCTL_USBPRINT_GET_1284_ID, nullptr, 0, id.data(),
                                    kDeviceIdBytes, &returned, nullptr);
    CloseHandle(device);
    if (!ok)
        return std::nullopt;
    // The vector is cut to the bytes the device really returned, so readers can take its size as
    // the amount of data and do not see the zero fill.
    id.resize(std::min<DWORD>(returned, kDeviceIdBytes));
    return id;
}

} // namespace orvia::portquery
