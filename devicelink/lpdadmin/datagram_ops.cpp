// The LAN manager's socket operations (see datagram_ops.h), on mibwire's UDP socket.
#include "devicelink/lpdadmin/datagram_ops.h"

#include "status/mibwire/udp_socket.h"

#include <chrono>
#include <cstring>

namespace orvia::lpdadmin {

namespace {

using mibwire::UdpSocket;

// At most this many left-over datagrams are dropped before an exchange; the rest are told
// apart by their sender as any other datagram.
constexpr int kMaxStaleDatagrams = 64;

// The device's address; false for a host text that is too long or does not resolve.
bool addressOf(const char* host, DWORD& address) {
    // Looks at no more than 24 characters, so the longest accepted text has 23 and an unterminated
    // one is not read further.
    if (host == nullptr || strnlen(host, 24) >= 24) {
        return false;
    }
    return mibwire::resolveHost(host, address);
}

// Zero or negative seconds give a deadline of now.
UdpSocket::Clock::time_point after(int seconds) {
    return UdpSocket::Clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
}

// Receives the next datagram from the device; another sender's datagram is skipped. Its full
// length (may exceed the buffer), -1 on a receive error, -3 when the deadline passed.
long receiveFrom(UdpSocket& socket, DWORD device, UdpSocket::Clock::time_point deadline,
                 BYTE* buffer, std::size_t capacity) {
    // The deadline is a fixed point in time, so skipped datagrams and failed receives do not
    // lengthen the wait.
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
        // Only the address is compared, not the port or the content: a late answer of the same
        // device to an earlier exchange would match too, which is why a kept socket is emptied
        // before reuse.
        if (sender == device) {
            return size;
        }
    }
}

// The operations on an open socket; `broken` is set when the socket itself failed.
bool snmpOn(UdpSocket& socket, bool& broken, const char* host, std::uint16_t port,
            int timeoutSeconds, const BYTE* message, std::size_t length, SNMP_ANSWER& answer) {
    DWORD address = 0;
    // A host that does not resolve says nothing about the socket, so `broken` stays false and a
    // kept socket survives.
    if (!addressOf(host, address)) {
        return false;
    }
    if (!socket.sendTo(address, port, message, length)) {
        broken = true;
        return false;
    }
    long size =
        receiveFrom(socket, address, after(timeoutSeconds), answer.data, sizeof answer.data);
    // Only -1 condemns the socket; a time-out (-3) means just that the device stayed silent.
    broken = size == -1;
    // A size above the buffer means the datagram was cut, so it is refused. The bytes were
    // received straight into answer.data, which may therefore have changed even when this fails;
    // address and length are set on success only.
    if (size < 0 || static_cast<std::size_t>(size) > sizeof answer.data) {
        return false;
    }
    answer.address = address;
    answer.length = static_cast<DWORD>(size);
    return true;
}

int commandOn(UdpSocket& socket, bool& broken, const char* host, std::uint16_t port,
              const BYTE* packet, std::size_t length) {
    DWORD address = 0;
    if (!addressOf(host, address)) {
        return -1;
    }
    // Success means the datagram was sent; nothing here tells whether the device got it.
    broken = !socket.sendTo(address, port, packet, length);
    return broken ? -1 : 0;
}

int commandWithAnswerOn(UdpSocket& socket, bool& broken, const char* host, std::uint16_t port,
                        int timeoutSeconds, const BYTE* packet, std::size_t packetLength,
                        BYTE* answer, DWORD* length, int maxWaitSeconds) {
    if (answer == nullptr || length == nullptr || *length == 0) {
        return -1;
    }
    DWORD address = 0;
    if (!addressOf(host, address)) {
        return -1;
    }
    if (!socket.sendTo(address, port, packet, packetLength)) {
        broken = true;
        return -1;
    }
    // A positive timeoutSeconds wins, else maxWaitSeconds counts: 0 and 30 wait 30 seconds, 5 and
    // 30 wait 5.
    const int wait = timeoutSeconds > 0 ? timeoutSeconds : maxWaitSeconds;
    // Received into a local buffer first, so datagrams of other senders never reach the caller's
    // answer.
    BYTE received[kReceiveBuffer];
    long size = receiveFrom(socket, address, after(wait), received, sizeof received);
    broken = size == -1;
    if (size < 0) {
        // Hands on -1 or -3, so the caller can tell a time-out from a failure; answer and *length
        // are still untouched.
        return static_cast<int>(size);
    }
    const DWORD capacity = *length;
    // On entry *length is the capacity of answer. With 64, a 20-byte datagram gives 20 bytes, 44
    // zeros and *length 20; a 100-byte one gives 64 zeros, -1 and *length still 64.
    std::memset(answer, 0, capacity);
    if (static_cast<std::size_t>(size) > sizeof received || static_cast<DWORD>(size) > capacity) {
        return -1;
    }
    std::memcpy(answer, received, static_cast<std::size_t>(size));
    *length = static_cast<DWORD>(size);
    return 0;
}

} // namespace

bool snmpExchange(const char* host, std::uint16_t port, int timeoutSeconds, const BYTE* message,
                  std::size_t length, SNMP_ANSWER& answer) {
    UdpSocket socket;
    bool broken = false;
    // The socket lives for this call only, so `broken` needs no handling here.
    return socket.open(false) &&
           snmpOn(socket, broken, host, port, timeoutSeconds, message, length, answer);
}

int commandDatagram(const char* host, std::uint16_t port, const BYTE* packet, std::size_t length) {
    UdpSocket socket;
    bool broken = false;
    return socket.open(false) ? commandOn(socket, broken, host, port, packet, length) : -1;
}

int commandDatagramWithAnswer(const char* host, std::uint16_t port, int timeoutSeconds,
                              const BYTE* packet, std::size_t packetLength, BYTE* answer,
                              DWORD* length, int maxWaitSeconds) {
    if (answer == nullptr || length == nullptr || *length == 0) {
        return -1;
    }
    UdpSocket socket;
    bool broken = false;
    return socket.open(false)
               ? commandWithAnswerOn(socket, broken, host, port, timeoutSeconds, packet,
                                     packetLength, answer, length, maxWaitSeconds)
               : -1;
}

DatagramPort::DatagramPort() = default;
DatagramPort::~DatagramPort() = default;

// Gives the kept socket, opened on first use and again after a failure dropped it, or null when it
// cannot be opened. A socket is stored only once open, so the next call tries afresh.
UdpSocket* DatagramPort::ready() {
    if (!m_socket) {
        auto socket = std::make_unique<UdpSocket>();
        if (!socket->open(false)) {
            return nullptr;
        }
        m_socket = std::move(socket);
        return m_socket.get();
    }
    BYTE stale[kReceiveBuffer];
    DWORD sender = 0;
    // Ends at the first receive that returns a negative value; the limit keeps a steady sender
    // from holding the caller here.
    for (int i = 0; i < kMaxStaleDatagrams && m_socket->receive(stale, sizeof stale, sender) >= 0;
         ++i) {
    }
    return m_socket.get();
}

bool DatagramPort::snmpExchange(const char* host, std::uint16_t port, int timeoutSeconds,
                                const BYTE* message, std::size_t length, SNMP_ANSWER& answer) {
    UdpSocket* socket = ready();
    bool broken = false;
    bool answered =
        socket && snmpOn(*socket, broken, host, port, timeoutSeconds, message, length, answer);
    // Dropping the failed socket makes the next ready() open a new one. With no socket at all
    // `broken` is still false.
    if (broken) {
        m_socket.reset();
    }
    return answered;
}

int DatagramPort::commandDatagram(const char* host, std::uint16_t port, const BYTE* packet,
                                  std::size_t length) {
    UdpSocket* socket = ready();
    bool broken = false;
    int rc = socket ? commandOn(*socket, broken, host, port, packet, length) : -1;
    if (broken) {
        m_socket.reset();
    }
    return rc;
}

int DatagramPort::commandDatagramWithAnswer(const char* host, std::uint16_t port,
                                            int timeoutSeconds, const BYTE* packet,
                                            std::size_t packetLength, BYTE* answer, DWORD* length,
                                            int maxWaitSeconds) {
    // Checked before ready(), so a call with bad arguments neither opens a socket nor discards
    // waiting datagrams.
    if (answer == nullptr || length == nullptr || *length == 0) {
        return -1;
    }
    UdpSocket* socket = ready();
    bool broken = false;
    int rc = socket ? commandWithAnswerOn(*socket, broken, host, port, timeoutSeconds, packet,
                                          packetLength, answer, length, maxWaitSeconds)
                    : -1;
    // After a time-out the socket stays, and an answer that comes late is among what the next
    // ready() drops.
    if (broken) {
        m_socket.reset();
    }
    return rc;
}

} // namespace orvia::lpdadmin
