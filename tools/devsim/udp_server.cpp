// The device's LAN command port (see udp_server.h): the one place devsim's LAN side touches
// UDP sockets.
#include "tools/devsim/udp_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::devsim {

// Owns one non-blocking loopback socket and handles one datagram per call. listen() must succeed
// before handleReadable() has a descriptor to read. A datagram is tried as a registration or
// release, then as a scan packet, and otherwise goes to the device model, whose reply is sent back
// to the sender or gives way to a data push. runControl() sets the silence flag, the
// wrong-sequence counter and the queue of registration statuses that later datagrams consult.
UdpCommandServer::~UdpCommandServer() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool UdpCommandServer::listen(std::uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close() may overwrite errno, and the caller is promised the one from bind().
        int saved = errno;
        ::close(m_fd);
        m_fd = -1;
        errno = saved;
        return false;
    }
    // With port 0 the kernel picks the port, so the bound address is read back to learn it.
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

void UdpCommandServer::handleReadable() {
    BYTE buffer[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t n =
        ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        return; // nothing waiting
    }
    Bytes packet(buffer, buffer + n);
    // The length check comes first: it covers bytes 14 and 15 and the 20-byte header skipped
    // below. A 20-byte packet gives an empty record.
    if (n >= 20 && packet[14] == 0x31 && (packet[15] == 3 || packet[15] == 5)) {
        // The PC's registration at this device, and its release.
        Bytes record(packet.begin() + 20, packet.end());
        if (onRegistration) {
            onRegistration(packet[15], from.sin_addr.s_addr, record);
        }
        int status = 0xC4;
        if (!m_registerAnswers.empty()) {
            status = m_registerAnswers.front();
            m_registerAnswers.erase(m_registerAnswers.begin());
        }
        if (packet[15] == 3 && status >= 0 && !m_silent) {
            // The reply is the request's own 20-byte header with the status in place of the
            // command code.
            Bytes answer(packet.begin(), packet.begin() + 20);
            answer[15] = BYTE(status);
            answer[16] = 0;
            ::sendto(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLength);
        }
        return;
    }
    if (onScanPacket && n >= 20 && packet[14] == MFPP_APP_SCAN) {
        // While silent the callback isn't run at all, so the scanner never sees the packet.
        std::optional<Bytes> answer = m_silent ? std::nullopt : onScanPacket(packet);
        if (answer) {
            ::sendto(m_fd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLength);
        }
        return;
    }
    // The count tells whether handlePacket() recorded this packet; without it, lastReceived()
    // could report an earlier command again.
    std::size_t before = m_model.receivedCount();
    std::optional<Bytes> answer = m_model.handlePacket(packet, DeviceModel::Transport::Lan);
    if (onCommand && m_model.receivedCount() > before) {
        if (auto command = m_model.lastReceived()) {
            onCommand(*command);
        }
    }
    if (auto push = m_model.takeLanData()) {
        if (!m_silent && onDataRequest) {
            onDataRequest(*push);
        }
        return;
    }
    if (!answer || m_silent) {
        return;
    }
    // Reached only when a model answer is about to go out, so silent or unanswered commands don't
    // use up the count. XOR with a nonzero value always changes the byte: 0x01 becomes 0x5B.
    if (m_wrongSequence > 0) {
        --m_wrongSequence;
        (*answer)[12] ^= 0x5A;
    }
    ::sendto(m_fd, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&from),
             fromLength);
}

std::optional<ControlOutcome> UdpCommandServer::runControl(const std::string& line) {
    std::istringstream in(line);
    std::string verb, word, extra;
    in >> verb >> word >> extra;
    if (verb == "lan-silent") {
        if ((word != "on" && word != "off") || !extra.empty()) {
            return ControlOutcome{false, false, "usage: lan-silent on|off"};
        }
        m_silent = word == "on";
        return ControlOutcome{};
    }
    if (verb == "lan-wrong-sequence") {
        char* end = nullptr;
        unsigned long n = std::strtoul(word.c_str(), &end, 10);
        // Trailing characters as in "5x" leave end on the "x"; "-1" wraps to a huge value and
        // fails the upper limit.
        if (word.empty() || *end != 0 || n > 1000 || !extra.empty()) {
            return ControlOutcome{false, false, "usage: lan-wrong-sequence <n>"};
        }
        m_wrongSequence = static_cast<unsigned>(n);
        return ControlOutcome{};
    }
    if (verb == "register-answer") {
        char* end = nullptr;
        long status = word == "none" ? -1 : std::strtol(word.c_str(), &end, 16);
        unsigned long count = extra.empty() ? 1 : std::strtoul(extra.c_str(), nullptr, 10);
        // "none" never sets end, so the word is compared before end is dereferenced.
        if (word.empty() || (word != "none" && (*end != 0 || status < 0 || status > 255)) ||
            count == 0 || count > 1000) {
            return ControlOutcome{false, false, "usage: register-answer <status|none> [n]"};
        }
        // Appends to what is still queued: "c0 2" followed by "none" yields 0xC0, 0xC0, -1.
        m_registerAnswers.insert(m_registerAnswers.end(), count, int(status));
        return ControlOutcome{};
    }
    return std::nullopt;
}

} // namespace orvia::devsim
