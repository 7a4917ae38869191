// The device's LAN command port: command datagrams on UDP, answered from the device model as
// the USB side answers them; a data request (item or fax data) is answered by a push job
// instead. Tests can make it silent or answer with a wrong sequence number.
//
// Control lines it takes (runControl below):
//     lan-silent on|off            drop every command without an answer
//     lan-wrong-sequence <n>       answer the next n commands with a changed sequence number
//     register-answer <status|none> [n]  answer the next n PC registrations (application '1',
//                                  command 3) with that status (hex) or not at all; C4 else
// A PC's registration and release are printed as
//     register <sender> <28 bytes hex> | release <sender> <28 bytes hex>
#pragma once

#include "tools/devsim/control.h"
#include "tools/devsim/device_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    // Reads and answers one datagram waiting on the socket. The main loop's poll is level
    // triggered and comes back at once for the next: no read per wake-up that finds nothing.
    void handleReadable();

    // A LAN control line; nothing when the line is not one of this server's.
    std::optional<ControlOutcome> runControl(const std::string& line);

    std::function<void(const ReceivedCommand&)> onCommand;
    // A command of the scan application goes to the scanner when there is one; its answer
    // datagram, if any.
    std::function<std::optional<Bytes>(const Bytes&)> onScanPacket;
    // A data request came: the device pushes the data to the PC.
    std::function<void(const DeviceModel::LanData&)> onDataRequest;
    // A PC registered (code 3) or released (code 5): sender (network order) and the record.
    std::function<void(BYTE code, std::uint32_t sender, const Bytes& record)> onRegistration;

private:
    DeviceModel& m_model;
    int m_fd{-1};
    std::uint16_t m_port{0};
    bool m_silent{false};
    unsigned m_wrongSequence{0};
    std::vector<int> m_registerAnswers; // -1: no answer
};

} // namespace orvia::devsim
