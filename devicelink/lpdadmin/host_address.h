// This PC's address and hardware address on the interface that leads to a device, as the
// registration record carries them.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvia::lpdadmin {

// The local IPv4 address (network order) the system would send to `device` from, or the
// first address of the PC's host name when the route cannot be had.
std::uint32_t localAddressToward(std::uint32_t device);
// The hardware address of the interface holding `local`, or that of the last interface with
// one; zeros when there is none.
void hardwareAddressOf(std::uint32_t local, BYTE address[6]);

// A dotted IPv4 text as it is, or a host name's first IPv4 address.
std::optional<std::uint32_t> resolveAddress(const std::string& host);
std::string dottedAddress(std::uint32_t address);

} // namespace orvia::lpdadmin
