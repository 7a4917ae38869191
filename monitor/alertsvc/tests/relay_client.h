// A client of the relay as statwake is one: a TCP connection from 127.0.0.1 port P and a UDP
// socket on the same port that receives the forwarded traps.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace relaytest {

class RelayClient {
public:
    explicit RelayClient(std::uint16_t relayPort);
    ~RelayClient();
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    bool connected() const { return m_tcp >= 0 && m_udp >= 0; }
    bool send(const std::vector<std::uint8_t>& bytes);
    // The next forwarded datagram, or nothing within the bound.
    std::optional<std::vector<std::uint8_t>> receive(std::chrono::milliseconds bound);
    // Closes the control connection (an orderly end of stream); the UDP socket stays.
    void closeControl();
    // True when the relay closes the control connection within the bound.
    bool closedByPeer(std::chrono::milliseconds bound);

private:
    int m_tcp = -1;
    int m_udp = -1;
};

// Sets the port the relay programs read from the registry (HKLM "TrapPort").
void configureRelayPort(std::uint16_t port);

// Sends one datagram to 127.0.0.1:port.
void sendDatagram(std::uint16_t port, const std::vector<std::uint8_t>& bytes);

// Waits (with a generous bound) until the condition holds.
template <typename F>
bool waitUntil(const F& condition, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace relaytest
