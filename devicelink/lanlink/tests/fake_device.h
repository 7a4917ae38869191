// Test helper: a UDP socket on 127.0.0.1 that plays a device whose every datagram the test
// sees and answers itself.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orvia::lanlink::testing {

class FakeDevice {
public:
    FakeDevice() {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    ~FakeDevice() { ::close(m_fd); }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    std::uint16_t port() const { return m_port; }
    // The port the last received datagram came from.
    std::uint16_t senderPort() const { return ntohs(m_from.sin_port); }

    // The next datagram within the time; its sender is kept for reply().
    std::optional<std::vector<std::uint8_t>> receive(std::chrono::milliseconds within) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) != 1) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> data(65536);
        m_fromLength = sizeof m_from;
        ssize_t n = ::recvfrom(m_fd, data.data(), data.size(), 0,
                               reinterpret_cast<sockaddr*>(&m_from), &m_fromLength);
        if (n < 0) {
            return std::nullopt;
        }
        data.resize(static_cast<std::size_t>(n));
        return data;
    }

    void reply(const std::vector<std::uint8_t>& data) {
        ::sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&m_from),
                 m_fromLength);
    }

private:
    int m_fd{-1};
    std::uint16_t m_port{0};
    sockaddr_in m_from{};
    socklen_t m_fromLength{0};
};

} // namespace orvia::lanlink::testing
