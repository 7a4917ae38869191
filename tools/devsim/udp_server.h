// The device's LAN command port: command datagrams on UDP, answered from the device model as
// the USB side answers them. Tests can make it silent or answer with a wrong sequence number.
//
// Control lines it takes (runControl below):
//     lan-silent on|off            drop every command without an answer
//     lan-wrong-sequence <n>       answer the next n commands with a changed sequence number
#pragma once

#include "tools/devsim/control.h"
#include "tools/devsim/device_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvia::devsim {

class UdpCommandServer {
public:
    explicit UdpCommandServer(DeviceModel& model) : m_model(model) {}
    ~UdpCommandServer();
    UdpCommandServer(const UdpCommandServer&) = delete;
    UdpCommandServer& operator=(const UdpCommandServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port); false with errno set.
    bool listen(std::uint16_t port);
    std::uint16_t port() const { return m_port; }
    int fd() const { return m_fd; }
    // Reads and answers every datagram waiting on the socket.
    void handleReadable();

    // A LAN control line; nothing when the line is not one of this server's.
    std::optional<ControlOutcome> runControl(const std::string& line);

    std::function<void(const ReceivedCommand&)> onCommand;

private:
    DeviceModel& m_model;
    int m_fd{-1};
    std::uint16_t m_port{0};
    bool m_silent{false};
    unsigned m_wrongSequence{0};
};

} // namespace orvia::devsim
