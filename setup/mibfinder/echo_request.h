// The reachability test of the installer, the address checker and the web page opener: one
// ICMP echo request of 44 bytes (identifier the low 16 bits of the process id, sequence 0, the
// millisecond tick count, 32 bytes of 0x45), answered when any datagram arrives within 3 s.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvia::setup {

inline constexpr std::size_t kEchoRequestSize = 44;

std::uint16_t internetChecksum(const BYTE* data, std::size_t size);
std::array<BYTE, kEchoRequestSize> buildEchoRequest(std::uint16_t identifier, DWORD tick);

// Resolves the address (first IPv4 address) and sends one request, on an ICMP datagram socket
// or, where those are not allowed, a raw one. True when an answer came.
bool pingHost(const std::string& address);

} // namespace orvia::setup
