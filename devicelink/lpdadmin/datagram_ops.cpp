// The LAN manager's socket operations (see datagram_ops.h), on mibwire's UDP socket.
#include "devicelink/lpdadmin/datagram_ops.h"

#include "status/mibwire/udp_socket.h"

#include <chrono>
#include <cstring>

namespace orvia::lpdadmin {

namespace {

using mibwire::UdpSocket;

// The socket and the device's address; false when either cannot be had.
bool prepare(UdpSocket& socket, const char* host, DWORD& address) {
    if (host == nullptr || strnlen(host, 24) >= 24) {
        return false;
    }
    return socket.open(false) && mibwire::resolveHost(host, address);
}

UdpSocket::Clock::time_point after(int seconds) {
    return UdpSocket::Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
}

// Receives the next datagram from the device; another sender's datagram is skipped. Its full
// length (may exceed the buffer), -1 on a receive error, -3 when the deadline passed.
long receiveFrom(UdpSocket& socket, DWORD device, UdpSocket::Clock::time_point deadline,
                 BYTE* buffer, std::size_t capacity) {
    for (;;) {
        switch (socket.waitReadable(deadline)) {
        case UdpSocket::Wait::TimedOut:
            return -3;
        case UdpSocket::Wait::Failed:
            return -1;
        case UdpSocket::Wait::Readable:
            break;
        }
        DWORD sender = 0;
        long size = socket.receive(buffer, capacity, sender);
        if (size < 0) {
            continue; // e.g. a port-unreachable report: the time-out decides
        }
        if (sender == device) {
            return size;
        }
    }
}

} // namespace

bool snmpExchange(const char* host, std::uint16_t port, int timeoutSeconds, const BYTE* message,
                  std::size_t length, SNMP_ANSWER& answer) {
    UdpSocket socket;
    DWORD address = 0;
    if (!prepare(socket, host, address) || !socket.sendTo(address, port, message, length)) {
        return false;
    }
    long size =
        receiveFrom(socket, address, after(timeoutSeconds), answer.data, sizeof answer.data);
    if (size < 0 || static_cast<std::size_t>(size) > sizeof answer.data) {
        return false;
    }
    answer.address = address;
    answer.length = static_cast<DWORD>(size);
    return true;
}

int commandDatagram(const char* host, std::uint16_t port, const BYTE* packet, std::size_t length) {
    UdpSocket socket;
    DWORD address = 0;
    if (!prepare(socket, host, address)) {
        return -1;
    }
    return socket.sendTo(address, port, packet, length) ? 0 : -1;
}

int commandDatagramWithAnswer(const char* host, std::uint16_t port, int timeoutSeconds,
                              const BYTE* packet, std::size_t packetLength, BYTE* answer,
                              DWORD* length, int maxWaitSeconds) {
    if (answer == nullptr || length == nullptr || *length == 0) {
        return -1;
    }
    UdpSocket socket;
    DWORD address = 0;
    if (!prepare(socket, host, address) || !socket.sendTo(address, port, packet, packetLength)) {
        return -1;
    }
    const int wait = timeoutSeconds > 0 ? timeoutSeconds : maxWaitSeconds;
    BYTE received[kReceiveBuffer];
    long size = receiveFrom(socket, address, after(wait), received, sizeof received);
    if (size < 0) {
        return static_cast<int>(size);
    }
    const DWORD capacity = *length;
    std::memset(answer, 0, capacity);
    if (static_cast<std::size_t>(size) > sizeof received || static_cast<DWORD>(size) > capacity) {
        return -1;
    }
    std::memcpy(answer, received, static_cast<std::size_t>(size));
    *length = static_cast<DWORD>(size);
    return 0;
}

} // namespace orvia::lpdadmin
