// Connections of the USB stand-in. Answers are sent with a bounded blocking send: a handle that
// stops reading is dropped instead of stalling the device.
#include "tools/devsim/usb_server.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvia::devsim {

namespace sim = orvia::usb::sim;

bool UsbServer::listen(const std::filesystem::path& socketPath) {
    m_listenFd = sim::listenSocket(socketPath);
    if (m_listenFd < 0) {
        return false;
    }
    m_path = socketPath;
    return true;
}

void UsbServer::addPollFds(std::vector<pollfd>* fds) const {
    if (m_listenFd >= 0) {
        fds->push_back({m_listenFd, POLLIN, 0});
    }
    for (const auto& [fd, c] : m_connections) {
        fds->push_back({fd, POLLIN, 0});
    }
}

void UsbServer::handlePoll(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        if (p.fd == m_listenFd) {
            accept();
        } else if (m_connections.count(p.fd)) {
            receive(p.fd);
        }
    }
}

void UsbServer::accept() {
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Only this user's programs reach the device, as only they could open its socket file.
    if (!sim::peerIsSameUser(fd)) {
        ::close(fd);
        return;
    }
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    m_connections[fd].fd = fd;
    m_usb.connect(fd);
}

void UsbServer::receive(int fd) {
    Connection& c = m_connections[fd];
    ssize_t n = c.reader.receive(fd);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        drop(fd);
        return;
    }
    if (n < 0) {
        return;
    }
    std::vector<SimulatedUsb::Outgoing> out;
    bool broken = false;
    while (auto frame = c.reader.next()) {
        if (!m_usb.handle(fd, *frame, &out)) {
            broken = true;
            break;
        }
    }
    broken = broken || c.reader.failed();
    send(out);
    if (broken) {
        drop(fd);
    }
}

void UsbServer::serveWaiting() {
    std::vector<SimulatedUsb::Outgoing> out;
    m_usb.serveWaiting(&out);
    send(out);
}

void UsbServer::send(std::vector<SimulatedUsb::Outgoing>& out) {
    // Each frame goes out first without waiting; what a full socket did not take follows with
    // waiting, once every other frame is out. So a Result that its handle waits for (a write's)
    // never waits behind read data for a handle that is not reading yet.
    struct Rest {
        size_t item;
        size_t sent;
    };
    std::vector<Rest> rest;
    auto waitingBehind = [&rest, &out](int connection) {
        for (const Rest& r : rest) {
            if (out[r.item].connection == connection) {
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& item = out[i];
        if (!m_connections.count(item.connection)) {
            continue;
        }
        if (waitingBehind(item.connection)) {
            rest.push_back({i, 0}); // frames of one connection keep their order
            continue;
        }
        size_t sent = 0;
        if (!sendFrom(item.connection, item.frame, &sent, MSG_DONTWAIT)) {
            drop(item.connection);
        } else if (sent < item.frame.size()) {
            rest.push_back({i, sent});
        }
    }
    for (Rest& r : rest) {
        const auto& item = out[r.item];
        if (m_connections.count(item.connection) &&
            (!sendFrom(item.connection, item.frame, &r.sent, 0) || r.sent < item.frame.size())) {
            drop(item.connection);
        }
    }
    out.clear();
}

bool UsbServer::sendFrom(int fd, const Bytes& frame, size_t* sent, int flags) {
    while (*sent < frame.size()) {
        ssize_t n = ::send(fd, frame.data() + *sent, frame.size() - *sent, MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true; // the rest waits for the second round
        }
        if (n <= 0) {
            return false; // gone, or not reading within the send time limit
        }
        *sent += size_t(n);
    }
    return true;
}

void UsbServer::drop(int fd) {
    m_usb.disconnect(fd);
    m_connections.erase(fd);
    if (onClosing) {
        onClosing(fd);
    }
    ::close(fd);
}

void UsbServer::close() {
    while (!m_connections.empty()) {
        drop(m_connections.begin()->first);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
}

} // namespace orvia::devsim
