// The address checker's questions to the network, through mibfinder: is the device at an
// address the expected one, and which of the suite's devices answer the search (with their
// model, name, address and MAC address, one entry per device, in the order found).
#pragma once

#include <string>
#include <vector>

namespace orvia::setup::addrcheck {

inline constexpr int kDeviceExpected = 0;
inline constexpr int kDeviceUnreachable = -1;
inline constexpr int kDeviceOther = -2;
// The exemption value that keeps a printer out of the search.
inline constexpr long kExempt = 4;

// 1 when the description belongs to the suite: with a driver name, a Device List entry whose
// "Driver Name" occurs in the driver name and whose "Search Name" occurs in the text; without,
// some entry's "Search Name" occurs in the text.
int MatchDevice(const std::string& text, const std::string* driver);

struct DeviceAnswer {
    std::string mac;
    long exemption = 0;
};
// 0 expected, -1 not reachable (or mibfinder missing), -2 another device.
int CheckDeviceAt(const std::string& address, const std::string* driver,
                  DeviceAnswer* answer = nullptr);

struct SearchEntry {
    std::string model; // "Arventa " + the private model name
    std::string name;
    std::string address;
    std::string mac;
};
std::vector<SearchEntry> SearchDevices(const std::string* driver);

// The address of the first entry whose MAC equals mac (case-insensitive).
const SearchEntry* FindAddressByMac(const std::string& mac, const std::vector<SearchEntry>& list);

// Whether the address lies in a network of one of the PC's own interfaces: a device is only
// followed to an address on a local network.
bool onLocalNetwork(const std::string& address);

} // namespace orvia::setup::addrcheck
