// The notice receiver (see udp_receiver.h), on a POSIX datagram socket.
#include "devicelink/pushserve/udp_receiver.h"

#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/push_protocol.h"
#include "devicelink/pushserve/push_settings.h"
#include "platform/base/timing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace orvia::push {

// Takes UDP datagrams off a socket on a background thread and passes those that match a
// registration to that manager's mailslot. start() binds on the caller's thread, so its result
// already tells whether the port was obtained, and then hands the descriptor to run(), which
// closes it on leaving its loop. stop() and run() share m_stop, which the loop tests between polls
// of at most 200 ms, so the join in stop() has a short wait.
bool UdpReceiver::start(std::uint16_t port) {
    // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
    // thread is joined first; m_stop is cleared only after that.
    stop();
    m_stop = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port != 0 ? port : kDefaultPushPort);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    for (int attempt = 0;; ++attempt) {
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        // Only a port in use is worth another try. Attempts 0 to 4 have four sleeps of 500 ms
        // between them, so a failing start() blocks its caller for about two seconds.
        if (errno != EADDRINUSE || attempt == 4) {
            ::close(fd);
            return false;
        }
        Sleep(500);
    }
    m_thread = std::thread([this, fd] { run(fd); });
    return true;
}

void UdpReceiver::stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void UdpReceiver::run(int socket) {
    // The first 16 bytes are kept free for the sender's address, so the datagram is received in
    // its final place and needs no second copy.
    std::vector<BYTE> message(16 + kDatagramLimit);
    ULONGLONG window = GetTickCount64();
    unsigned inWindow = 0;
    while (!m_stop) {
        pollfd p{socket, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        BYTE* datagram = message.data() + 16;
        // MSG_TRUNC gives the whole length, so an oversized datagram is seen and dropped.
        ssize_t n = ::recvfrom(socket, datagram, kDatagramLimit, MSG_TRUNC | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            continue;
        }
        if (std::size_t(n) > kDatagramLimit || !m_registrations.peerAllowed(from.sin_addr.s_addr)) {
            continue;
        }
        ULONGLONG now = GetTickCount64();
        if (now - window >= 1000) {
            window = now;
            inWindow = 0;
        }
        // The count covers all allowed peers together and runs before the match, so unmatched
        // datagrams use it up too. The 201st in a window is dropped, until one arrives 1000 ms or
        // more after the window began.
        if (++inWindow > kDatagramsPerSecond) {
            continue;
        }
        auto manager = m_registrations.match(datagram, std::size_t(n));
        if (!manager) {
            continue;
        }
        // inet_ntop writes nothing behind its terminator, so a short address would otherwise be
        // followed by the tail of a longer earlier one. The longest dotted form, 15 characters and
        // the terminator, just fills the field.
        std::memset(message.data(), 0, 16);
        inet_ntop(AF_INET, &from.sin_addr, reinterpret_cast<char*>(message.data()), 16);
        sendMailslotMessage(*manager, devlink::OLMCMD_DATAGRAM, message.data(),
                            16 + std::size_t(n));
    }
    ::close(socket);
}

} // namespace orvia::push
