// The one place where mibwire touches the operating system's sockets: a UDP socket over
// IPv4 with bounded waits. Addresses are IPv4 in network byte order, as the records hold them.
#pragma once

#include "platform/base/types.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orvia::mibwire {

// Parses a dotted IPv4 address. "255.255.255.255" is not taken as an address: callers treat
// it as a name, which makes the broadcast search use the PC's own broadcast addresses.
bool parseDottedAddress(const char* text, DWORD& address);

// A dotted address, else the first IPv4 address the host name resolves to.
bool resolveHost(const char* host, DWORD& address);

class UdpSocket {
public:
    using Clock = std::chrono::steady_clock;

    UdpSocket() = default;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    bool open(bool allowBroadcast);
    // Restricts the socket to one peer: datagrams from any other address or port are dropped.
    bool connectTo(DWORD address, std::uint16_t port);
    bool sendTo(DWORD address, std::uint16_t port, const std::uint8_t* bytes, std::size_t size);

    enum class Wait { Readable, TimedOut, Failed };
    Wait waitReadable(Clock::time_point deadline);

    // Receives one datagram. Returns its full length (which may exceed capacity: then the
    // datagram was cut and is to be dropped) or -1.
    long receive(std::uint8_t* buffer, std::size_t capacity, DWORD& sender);

private:
    int m_fd{-1};
};

} // namespace orvia::mibwire
