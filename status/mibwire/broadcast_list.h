// The directed broadcast address of each of the PC's own network interfaces, for the
// device search.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvia::mibwire {

// One IPv4 address of an interface, with that interface's physical address.
struct InterfaceAddress {
    DWORD address = 0; // network byte order
    DWORD mask = 0;    // network byte order
    bool hasPhysical = false;
    std::array<std::uint8_t, 6> physical{};
};

// Broadcast addresses (address OR NOT mask) in row order, without the addresses 0.0.0.0 and
// 127.0.0.1, interfaces with no physical address, the adapters whose physical address begins
// with "DEST", is all zero or is 00 53 45 00 00 00 (dial-up), and without repeats.
std::vector<DWORD> broadcastAddressesFrom(const std::vector<InterfaceAddress>& rows);

// The PC's interfaces that are up, read with getifaddrs.
std::vector<InterfaceAddress> localInterfaceAddresses();

// broadcastAddressesFrom(localInterfaceAddresses()); empty when nothing can be read.
std::vector<DWORD> broadcastAddresses();

} // namespace orvia::mibwire
