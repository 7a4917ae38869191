// The port record of a network printer: the sub-key of the spooler's standard TCP/IP port
// monitor named like the port, with the device's address ("HostName", or "IPAddress") and the
// MAC address of the device the port was set up for ("Orv MACAddress").
#pragma once

#include "platform/base/registry.h"

#include <optional>
#include <string>

namespace orvia::setup::addrcheck {

inline constexpr const char* kPortsKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";
inline constexpr const char* kHostName = "HostName";
inline constexpr const char* kAddressValue = "IPAddress";
inline constexpr const char* kMacValue = "Orv MACAddress";
inline constexpr const char* kUnknownMac = "00:00:00:00:00:00";
// Address and MAC texts are read into buffers of this size (terminator included); a longer value
// counts as unreadable.
inline constexpr DWORD kTextSize = 20;

// The port's sub-key opened for reading and writing (or reading only); the registry's error
// code, 0 when opened.
LONG OpenPortKey(HKEY root, const std::string& port, HKEY* key, bool write = true);
// The port's address: "HostName" resolved to its dotted form when it resolves, else the
// address value; empty when neither holds one.
std::optional<std::string> ReadPortAddress(HKEY key);
// The new address goes to "HostName".
LONG WritePortAddress(HKEY key, const std::string& address);
LONG WritePortMac(HKEY key, const std::string& mac);
// "Orv MACAddress" as stored (empty when missing or unreadable).
std::string ReadPortMac(HKEY key);
// A stored MAC text that names no device yet.
bool unknownMac(const std::string& mac);
// A REG_SZ text, or the empty text when missing, empty or of another type.
std::string GetRegText(HKEY root, const std::string& key, const char* value);

} // namespace orvia::setup::addrcheck
