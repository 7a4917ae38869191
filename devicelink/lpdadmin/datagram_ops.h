// The LAN manager's socket operations for the clients of the network request channel: an SNMP
// exchange, a command datagram, and a command datagram with one answer. The free functions use
// a UDP socket of their own, closed when they end; a DatagramPort keeps one for its life.
#pragma once

#include "platform/base/types.h"
#include "status/mibwire/mibwire.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvia::mibwire {
class UdpSocket;
}

namespace orvia::lpdadmin {

inline constexpr std::size_t kReceiveBuffer = 1536;

// Where the operations send: the device command port and the SNMP agent port.
struct DevicePorts {
    std::uint16_t command{3892};
    std::uint16_t snmp{161};
};

// Sends an encoded SNMP message and waits up to timeoutSeconds (0: no wait) for one datagram
// from the device; true with the answer filled.
bool snmpExchange(const char* host, std::uint16_t port, int timeoutSeconds, const BYTE* message,
                  std::size_t length, SNMP_ANSWER& answer);

// 0 when the datagram went out whole; -1 when no socket, no address or the send failed.
int commandDatagram(const char* host, std::uint16_t port, const BYTE* packet, std::size_t length);

// 0 with the answer copied and *length set to its size; -1 failure (also an answer larger than
// the capacity *length offers, which is dropped, not cut); -3 no answer within timeoutSeconds.
// The wait is never unbounded: a time-out of 0 or less waits maxWaitSeconds.
int commandDatagramWithAnswer(const char* host, std::uint16_t port, int timeoutSeconds,
                              const BYTE* packet, std::size_t packetLength, BYTE* answer,
                              DWORD* length, int maxWaitSeconds = 20);

// The same operations on one socket kept between them (the request channel's, for its life):
// opened on first use and again after a socket failure. Datagrams that came after their
// exchange ended (an answer later than its time-out) are dropped before the next one sends, so
// an exchange sees only what came after its own request. One thread at a time.
class DatagramPort {
public:
    DatagramPort();
    ~DatagramPort();
    DatagramPort(const DatagramPort&) = delete;
    DatagramPort& operator=(const DatagramPort&) = delete;

    bool snmpExchange(const char* host, std::uint16_t port, int timeoutSeconds, const BYTE* message,
                      std::size_t length, SNMP_ANSWER& answer);
    int commandDatagram(const char* host, std::uint16_t port, const BYTE* packet,
                        std::size_t length);
    int commandDatagramWithAnswer(const char* host, std::uint16_t port, int timeoutSeconds,
                                  const BYTE* packet, std::size_t packetLength, BYTE* answer,
                                  DWORD* length, int maxWaitSeconds = 20);

private:
    // The kept socket with nothing waiting in it; null when none can be opened. A socket that
    // failed is given up at once, so that the next exchange opens a new one.
    mibwire::UdpSocket* ready();

    std::unique_ptr<mibwire::UdpSocket> m_socket;
};

} // namespace orvia::lpdadmin
