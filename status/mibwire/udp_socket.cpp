// POSIX sockets behind mibwire's transport (see udp_socket.h).
#include "status/mibwire/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::mibwire {

namespace {
// Wraps one IPv4 datagram socket: `open` obtains the descriptor `m_fd`, the other methods use it
// and the destructor closes it, so `open` has to succeed first. `resolveHost` turns a host into an
// address, which `makeAddress` packs for connecting or sending. Receiving takes two steps:
// `waitReadable` waits up to a deadline, then `receive` fetches one datagram without blocking.
// Addresses stay in network byte order throughout; only the port is converted.
sockaddr_in makeAddress(DWORD address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    return sa;
}
} // namespace

bool parseDottedAddress(const char* text, DWORD& address) {
    in_addr parsed{};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1 ||
        parsed.s_addr == INADDR_BROADCAST) {
        return false;
    }
    address = parsed.s_addr;
    return true;
}

bool resolveHost(const char* host, DWORD& address) {
    if (host == nullptr || *host == 0) {
        return false;
    }
    if (parseDottedAddress(host, address)) {
        return true;
    }
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

UdpSocket::~UdpSocket() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool UdpSocket::open(bool allowBroadcast) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return false;
    }
    int on = 1;
    return !allowBroadcast || setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

bool UdpSocket::connectTo(DWORD address, std::uint16_t port) {
    sockaddr_in sa = makeAddress(address, port);
    return connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool UdpSocket::sendTo(DWORD address, std::uint16_t port, const std::uint8_t* bytes,
                       std::size_t size) {
    sockaddr_in sa = makeAddress(address, port);
    return sendto(m_fd, bytes, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ==
           static_cast<ssize_t>(size);
}

UdpSocket::Wait UdpSocket::waitReadable(Clock::time_point deadline) {
    for (;;) {
        // The remaining time is worked out afresh on each pass, so interruptions don't extend the
        // wait. The cast drops fractions: with 0.6 ms left the timeout is 0, and the loop polls
        // without blocking until the deadline passes.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd pfd{m_fd, POLLIN, 0};
        int ready = poll(&pfd, 1, timeout);
        if (ready > 0) {
            return Wait::Readable;
        }
        if (ready == 0) {
            // poll may wake a little early; wait out the rest of the deadline.
            if (Clock::now() >= deadline) {
                return Wait::TimedOut;
            }
            continue;
        }
        if (errno != EINTR) {
            return Wait::Failed;
        }
    }
}

long UdpSocket::receive(std::uint8_t* buffer, std::size_t capacity, DWORD& sender) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t n;
    do {
        // MSG_TRUNC makes Linux return the datagram's real length: 2000 bytes arriving for a
        // 1536-byte buffer give 2000, with 1536 stored. MSG_DONTWAIT gives -1 instead of blocking
        // when nothing is there after all.
        n = recvfrom(m_fd, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return -1;
    }
    sender = from.sin_addr.s_addr;
    return static_cast<long>(n);
}

} // namespace orvia::mibwire
