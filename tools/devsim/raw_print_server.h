// The device's raw printing port (the LAN side of its printer interface): TCP connections on
// loopback whose bytes are print data, handed on as the USB printer interface's are.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <poll.h>
#include <vector>

namespace orvia::devsim {

class RawPrintServer {
public:
    RawPrintServer() = default;
    ~RawPrintServer();
    RawPrintServer(const RawPrintServer&) = delete;
    RawPrintServer& operator=(const RawPrintServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port); false with errno set.
    bool listen(std::uint16_t port);
    std::uint16_t port() const { return m_port; }
    void addPollFds(std::vector<pollfd>* fds) const;
    // Accepts connections and reads what the polled ones sent.
    void handlePoll(const std::vector<pollfd>& fds);

    std::function<void(const std::vector<BYTE>&)> onData;
    // Called with a connection's descriptor before it is closed.
    std::function<void(int)> onClosing;

private:
    int m_listen{-1};
    std::uint16_t m_port{0};
    std::vector<int> m_connections;
};

} // namespace orvia::devsim
