/*
 * Plays the client side of the relay over loopback and feeds it datagrams from separate,
 * short-lived sockets. The constructor ties a TCP and a UDP socket to one port number and connects
 * the TCP one; a failure there leaves a descriptor at -1, which connected() reports. Control
 * messages then go out through send(), while receive() and closedByPeer() wait on the UDP and TCP
 * sockets with a time limit.
 */
#include "relay_client.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relaytest {

namespace {
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}
} // namespace

RelayClient::RelayClient(std::uint16_t relayPort) {
    m_tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free TCP port. getsockname writes the number back into own, so
    // the UDP bind after it asks for the same one; that order matters.
    sockaddr_in own = loopback(0);
    socklen_t length = sizeof own;
    if (::bind(m_tcp, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        ::getsockname(m_tcp, reinterpret_cast<sockaddr*>(&own), &length) != 0 ||
        ::bind(m_udp, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
        ::close(m_tcp);
        ::close(m_udp);
        m_tcp = m_udp = -1;
        return;
    }
    sockaddr_in relay = loopback(relayPort);
    if (::connect(m_tcp, reinterpret_cast<sockaddr*>(&relay), sizeof relay) != 0) {
        ::close(m_tcp);
        m_tcp = -1;
    }
}

RelayClient::~RelayClient() {
    if (m_tcp >= 0) {
        ::close(m_tcp);
    }
    if (m_udp >= 0) {
        ::close(m_udp);
    }
}

bool RelayClient::send(const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as failure.
    return ::send(m_tcp, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

void RelayClient::closeControl() {
    ::close(m_tcp);
    // The destructor skips -1, so the descriptor is not closed twice.
    m_tcp = -1;
}

std::optional<std::vector<std::uint8_t>> RelayClient::receive(std::chrono::milliseconds bound) {
    pollfd fd{m_udp, POLLIN, 0};
    if (::poll(&fd, 1, int(bound.count())) <= 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buffer(4096);
    const ssize_t n = ::recv(m_udp, buffer.data(), buffer.size(), 0);
    // An empty datagram has n == 0 and is returned as an empty vector, distinct from nothing
    // received.
    if (n < 0) {
        return std::nullopt;
    }
    buffer.resize(std::size_t(n));
    return buffer;
}

bool RelayClient::closedByPeer(std::chrono::milliseconds bound) {
    pollfd fd{m_tcp, POLLIN, 0};
    if (::poll(&fd, 1, int(bound.count())) <= 0) {
        return false;
    }
    char byte = 0;
    // poll also reports waiting data, so a read decides: 0 is an orderly end, negative an error
    // such as a reset. A byte that does arrive is consumed and gives false.
    return ::recv(m_tcp, &byte, 1, MSG_DONTWAIT) <= 0;
}

void configureRelayPort(std::uint16_t port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Device Monitor", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = port;
    ASSERT_EQ(RegSetValueEx(key, "TrapPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void sendDatagram(std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    // Nothing confirms delivery, so a caller that needs a datagram to arrive sends it repeatedly
    // inside waitUntil.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(port);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

} // namespace relaytest
