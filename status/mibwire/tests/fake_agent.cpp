// A scripted SNMP agent on a loopback address (see fake_agent.h).
#include "fake_agent.h"

#include "status/mibwire/mibwire.h"
#include "test_messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::mibwire::testing {

DWORD loopback(int lastByte) {
    return htonl(0x7F000000u | static_cast<std::uint32_t>(lastByte));
}

FakeAgent::FakeAgent(DWORD address, std::uint16_t port, std::vector<Reply> replies)
    : m_address(address), m_replies(std::move(replies)) {
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    // When the bind fails no thread starts and m_fd returns to -1, so listening() is false and the
    // destructor has nothing to join or close.
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    m_thread = std::thread([this] { serve(); });
}

FakeAgent::~FakeAgent() {
    m_stop = true;
    if (m_thread.joinable()) {
        // The join must come before the close, because serve() still polls and reads m_fd until it
        // sees m_stop.
        m_thread.join();
    }
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void FakeAgent::serve() {
    std::uint8_t buffer[2048];
    while (!m_stop) {
        pollfd pfd{m_fd, POLLIN, 0};
        // The 20 ms limit lets an idle loop look at m_stop again, which keeps the destructor's
        // wait short.
        if (poll(&pfd, 1, 20) <= 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t length = sizeof from;
        long n =
            recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n > 0) {
            // Counted before parsing, so a datagram that answer() drops as unreadable still counts
            // as seen.
            ++m_requests;
            answer(buffer, n, &from);
        }
    }
}

void FakeAgent::answer(const std::uint8_t* request, long size, const void* to) {
    SNMP_PDU* pdu = snmp_parse(request, static_cast<int>(size), 0);
    if (pdu == nullptr) {
        return;
    }
    for (const Reply& reply : m_replies) {
        Bytes message = buildMessage(
            SNMP_PDU_RESPONSE, pdu->requestId + reply.idOffset,
            {{"1.3.6.1.2.1.1.5.0", SNMP_TYPE_OCTETS, bytesOfText(reply.sysName)}}, pdu->community);
        int fd = m_fd;
        // Another source address needs its own socket. Its port is left at 0, so the system picks
        // one and the reply does not come from the agent's port.
        if (reply.from != m_address) {
            fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = reply.from;
            bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        }
        sendto(fd, message.data(), message.size(), 0, static_cast<const sockaddr*>(to),
               sizeof(sockaddr_in));
        if (fd != m_fd) {
            close(fd);
        }
    }
    free_snmp_pdu(pdu);
}

} // namespace orvia::mibwire::testing
