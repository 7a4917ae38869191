/*
 * Sends one hand-built ICMP echo request to an IPv4 host and waits up to three seconds for an
 * answer. pingHost resolves the name, opens a socket and asks buildEchoRequest for the packet,
 * which calls internetChecksum once its other fields are in place. A polling loop then runs until
 * a reply is accepted, an error comes or the deadline passes. Nothing is kept between calls.
 */
#include "setup/mibfinder/echo_request.h"

#include "platform/base/timing.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::setup {

// Adds the bytes as big-endian 16-bit words; an odd last byte counts as the high half of a word.
// Bytes 08 00 45 give 0x0800 + 0x4500 = 0x4D00, returned inverted as 0xB2FF.
std::uint16_t internetChecksum(const BYTE* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += std::uint32_t(data[i]) << 8 | data[i + 1];
    }
    if (size % 2) {
        sum += std::uint32_t(data[size - 1]) << 8;
    }
    // Folding can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return std::uint16_t(~sum);
}

std::array<BYTE, kEchoRequestSize> buildEchoRequest(std::uint16_t identifier, DWORD tick) {
    std::array<BYTE, kEchoRequestSize> r{};
    r[0] = 8;
    r[4] = BYTE(identifier >> 8);
    r[5] = BYTE(identifier);
    std::memcpy(&r[8], &tick, 4);
    std::memset(&r[12], 0x45, kEchoRequestSize - 12);
    // The sum must be taken while bytes 2 and 3 are still zero and after the rest is filled in.
    const std::uint16_t sum = internetChecksum(r.data(), r.size());
    r[2] = BYTE(sum >> 8);
    r[3] = BYTE(sum);
    return r;
}

bool pingHost(const std::string& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    sockaddr_in target{};
    std::memcpy(&target, found->ai_addr, sizeof target);
    freeaddrinfo(found);
    // A datagram socket hears only the echo replies to its own requests; a raw one hears every
    // ICMP message, so there only an echo reply from the asked address counts (an unreachable
    // report is no answer).
    bool raw = false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) {
        return false;
    }
    timeval wait{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto request = buildEchoRequest(std::uint16_t(getpid() & 0xFFFF), GetTickCount());
    bool answered = false;
    if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target) == ssize_t(request.size())) {
        // A fixed end time keeps unrelated datagrams on a raw socket from prolonging the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!answered) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1) {
                break;
            }
            BYTE datagram[1024];
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t size = recvfrom(fd, datagram, sizeof datagram, 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size < 0) {
                break; // an error report on a datagram socket
            }
            if (!raw) {
                answered = true;
                break;
            }
            // A raw socket delivers the IP header first, its length in the low four bits as 32-bit
            // words: 0x45 means 5 * 4 = 20, so the ICMP type is byte 20, and 0 there is an echo
            // reply.
            const std::size_t header = std::size_t(datagram[0] & 0x0F) * 4;
            answered = from.sin_addr.s_addr == target.sin_addr.s_addr &&
                       std::size_t(size) > header && datagram[header] == 0;
        }
    }
    close(fd);
    return answered;
}

} // namespace orvia::setup
