/*
 * Opens and tears down the pair of loopback sockets through which the relay's traps arrive, and
 * reads them one datagram at a time. connect() has to succeed before receive() can return
 * anything: it ties both sockets to one port number and then registers over TCP. From then on the
 * traps come in by UDP, while the TCP side shows whether the relay is still there.
 */
#include "monitor/statwake/relay_connection.h"

#include "monitor/alertsvc/relay_wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::monitor::statwake {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Room for the largest datagram the relay forwards (its header and 1,535 bytes of trap).
constexpr std::size_t kDatagramRoom = relay::kMaxForwardBytes;
constexpr int kReceiveBuffer = 65535;

} // namespace

bool RelayConnection::connect() {
    close(false);
    m_lost = false;
    m_tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in own = loopback(0);
    socklen_t length = sizeof own;
    sockaddr_in relay = loopback(m_port);
    int current = 0;
    socklen_t size = sizeof current;
    // Binding to port 0 lets the kernel choose; getsockname() writes the chosen port back into
    // own, and the UDP socket then binds to that same number. Both binds come before the
    // registration, so the first forwarded datagram already has a socket to land in.
    const bool ok = m_tcp >= 0 && m_udp >= 0 &&
                    ::bind(m_tcp, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
                    ::getsockname(m_tcp, reinterpret_cast<sockaddr*>(&own), &length) == 0 &&
                    ::bind(m_udp, reinterpret_cast<sockaddr*>(&own), sizeof own) == 0 &&
                    ::connect(m_tcp, reinterpret_cast<sockaddr*>(&relay), sizeof relay) == 0;
    if (ok && ::getsockopt(m_udp, SOL_SOCKET, SO_RCVBUF, &current, &size) == 0 &&
        current < kReceiveBuffer) {
        ::setsockopt(m_udp, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    }
    if (!ok || !sendControl(relay::kCmdRegister)) {
        close(false);
        return false;
    }
    return true;
}

bool RelayConnection::sendControl(std::uint16_t command) {
    // A fresh connection takes four bytes at once; a blocking send never drops the request.
    const std::vector<std::uint8_t> message = relay::buildControl(command, {});
    return ::send(m_tcp, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

std::optional<std::vector<std::uint8_t>> RelayConnection::receive(std::chrono::milliseconds bound) {
    if (!connected()) {
        return std::nullopt;
    }
    pollfd fds[2] = {{m_tcp, POLLIN, 0}, {m_udp, POLLIN, 0}};
    if (::poll(fds, 2, int(bound.count())) <= 0) {
        return std::nullopt;
    }
    // Hang-ups and errors count here as well as data. A read of 0 bytes means the peer closed the
    // connection; a byte that does arrive is discarded.
    if (fds[0].revents) {
        char byte = 0;
        const ssize_t n = ::recv(m_tcp, &byte, 1, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            m_lost = true; // the relay is gone; the caller connects again
            close(false);
            return std::nullopt;
        }
    }
    if (!(fds[1].revents & POLLIN)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> datagram(kDatagramRoom);
    const ssize_t n = ::recv(m_udp, datagram.data(), datagram.size(), MSG_DONTWAIT);
    if (n <= 0) {
        return std::nullopt;
    }
    datagram.resize(std::size_t(n));
    return datagram;
}

// May be called repeatedly: both descriptors become -1, so a later call, or the destructor, finds
// nothing left to close.
void RelayConnection::close(bool sayClose) {
    if (sayClose && m_tcp >= 0) {
        sendControl(relay::kCmdClose);
    }
    if (m_tcp >= 0) {
        ::close(m_tcp);
    }
    if (m_udp >= 0) {
        ::close(m_udp);
    }
    m_tcp = m_udp = -1;
}

} // namespace orvia::monitor::statwake
