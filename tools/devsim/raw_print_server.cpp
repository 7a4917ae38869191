// The raw printing port on loopback.
#include "tools/devsim/raw_print_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::devsim {

namespace {

constexpr size_t kMaxConnections = 16;

} // namespace

RawPrintServer::~RawPrintServer() {
    for (int fd : m_connections) {
        ::close(fd);
    }
    if (m_listen >= 0) {
        ::close(m_listen);
    }
}

bool RawPrintServer::listen(std::uint16_t port) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    // Reading the address back gives the port the kernel chose when 0 was asked for; for another
    // port it returns the same number.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    m_port = ntohs(address.sin_port);
    return true;
}

void RawPrintServer::addPollFds(std::vector<pollfd>* fds) const {
    if (m_listen >= 0) {
        fds->push_back({m_listen, POLLIN, 0});
    }
    for (int fd : m_connections) {
        fds->push_back({fd, POLLIN, 0});
    }
}

void RawPrintServer::handlePoll(const std::vector<pollfd>& fds) {
    // Walks the caller's list and not m_connections, so connections can be added and erased inside
    // the loop.
    for (const pollfd& p : fds) {
        if (p.revents == 0) {
            continue;
        }
        if (p.fd == m_listen) {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // A connection over the limit is accepted and closed at once. Left in the queue, it
            // would keep the listener readable and wake the loop on every turn.
            if (fd >= 0 && m_connections.size() < kMaxConnections) {
                m_connections.push_back(fd);
            } else if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        // The list may hold descriptors that belong to others; those are passed over here.
        if (std::find(m_connections.begin(), m_connections.end(), p.fd) == m_connections.end()) {
            continue;
        }
        // One read per turn: what exceeds 64 KiB stays in the socket, which is then still readable
        // on the next turn.
        std::vector<BYTE> data(64 * 1024);
        ssize_t n = ::read(p.fd, data.data(), data.size());
        if (n > 0) {
            data.resize(size_t(n));
            if (onData) {
                onData(data);
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Runs while the number still belongs to this connection, which PollSet::forget()
            // needs; after close() the kernel may give it out again. End of stream and real errors
            // come here, EAGAIN and EINTR do not.
            if (onClosing) {
                onClosing(p.fd);
            }
            ::close(p.fd);
            std::erase(m_connections, p.fd);
        }
    }
}

} // namespace orvia::devsim
