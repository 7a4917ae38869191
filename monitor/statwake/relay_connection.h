// statwake's end of the trap relay: a TCP connection from 127.0.0.1 port P registered for every
// trap, and a UDP socket on 127.0.0.1 port P on which the relay forwards them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvia::monitor::statwake {

class RelayConnection {
public:
    explicit RelayConnection(std::uint16_t relayPort) : m_port(relayPort) {}
    ~RelayConnection() { close(false); }
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    // Connects with new sockets and registers for every trap; false when the relay is not there.
    bool connect();
    bool connected() const { return m_tcp >= 0; }
    // The next forwarded datagram within the bound; nothing when none came. Sets lost() when the
    // relay closed the connection.
    std::optional<std::vector<std::uint8_t>> receive(std::chrono::milliseconds bound);
    bool lost() const { return m_lost; }
    // Closes both sockets, first telling the relay so when asked.
    void close(bool sayClose);

private:
    bool sendControl(std::uint16_t command);

    std::uint16_t m_port;
    int m_tcp = -1;
    int m_udp = -1;
    bool m_lost = false;
};

} // namespace orvia::monitor::statwake
