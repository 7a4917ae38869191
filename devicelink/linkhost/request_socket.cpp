// The request channel's listener and connections, served from the worker's poll, and the watch
// that answers a request which outlasts its time or linkhost's stop.
#include "devicelink/linkhost/request_socket.h"

#include "devicelink/include/devman_records.h"
#include "platform/kernel/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvia::linkhost {

struct ChannelConnection {
    int fd{-1};
    DWORD pid{0};
    orvia::devman::ChannelReader reader;
    ~ChannelConnection() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

RequestSocket::~RequestSocket() {
    close();
}

bool RequestSocket::open(DWORD timeoutMs) {
    if (m_listenFd >= 0) {
        return true;
    }
    auto path = orvia::devman::requestChannelPath();
    if (!path) {
        return false;
    }
    // One linkhost serves the name; a socket left by one that died is replaced.
    int lock = orvia::kernel::claimName(*path);
    if (lock < 0) {
        return false;
    }
    int fd = orvia::kernel::bindSocket(*path, SOCK_STREAM | SOCK_NONBLOCK);
    if (fd < 0 || ::listen(fd, 16) != 0) {
        orvia::kernel::abandonServer(*path, lock, fd);
        return false;
    }
    m_path = *path;
    m_nameLock = lock;
    m_listenFd = fd;
    m_timeout = std::chrono::milliseconds(std::max<DWORD>(timeoutMs, 1));
    m_closing = false;
    m_watch = std::thread([this] { watch(); });
    return true;
}

void RequestSocket::close() {
    if (m_watch.joinable()) {
        {
            std::lock_guard g(m_flightLock);
            m_closing = true;
        }
        m_flightChanged.notify_all();
        m_watch.join();
    }
    m_connections.clear();
    {
        std::lock_guard g(m_flightLock);
        m_flight.reset();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        orvia::kernel::releaseName(m_path, m_nameLock);
        m_nameLock = -1;
    }
}

void RequestSocket::addPollFds(std::vector<pollfd>* fds) const {
    if (m_listenFd < 0) {
        return;
    }
    if (!m_acceptPaused) {
        fds->push_back({m_listenFd, POLLIN, 0});
    }
    for (const auto& [fd, connection] : m_connections) {
        fds->push_back({fd, POLLIN, 0});
    }
}

void RequestSocket::service(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        if (p.fd == m_listenFd) {
            accept();
            continue;
        }
        auto it = m_connections.find(p.fd);
        if (it == m_connections.end()) {
            continue;
        }
        if (!it->second->reader.receive(p.fd)) {
            drop(p.fd); // the client went away; what it left unfinished goes with it
        }
    }
}

void RequestSocket::accept() {
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors or memory: the connection stays queued and the listener readable,
        // so it is left out of the poll until a connection ends or the worker idles.
        m_acceptPaused = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        return;
    }
    orvia::kernel::PeerCredentials peer;
    // Only this user's processes; beyond the bound a client keeps using the window.
    if (!orvia::kernel::peerCredentials(fd, peer) || peer.uid != ::geteuid() ||
        m_connections.size() >= kMaxConnections) {
        ::close(fd);
        return;
    }
    // A client that stops reading its answer is dropped rather than stalling the worker.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    auto connection = std::make_shared<ChannelConnection>();
    connection->fd = fd;
    connection->pid = DWORD(peer.pid);
    m_connections[fd] = std::move(connection);
}

void RequestSocket::drop(int fd) {
    auto it = m_connections.find(fd);
    if (it == m_connections.end()) {
        return;
    }
    ::shutdown(fd, SHUT_RDWR); // a request in flight still holds the descriptor
    m_connections.erase(it);
    m_acceptPaused = false;
}

std::optional<ChannelRequest> RequestSocket::take() {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        auto& connection = it->second;
        if (connection->reader.empty()) {
            continue;
        }
        if (auto frame = connection->reader.next()) {
            return ChannelRequest{connection, std::move(frame->body), connection->pid};
        }
        if (connection->reader.failed()) {
            drop(it->first); // not our client
            return take();
        }
    }
    return std::nullopt;
}

void RequestSocket::begin(const ChannelRequest& request) {
    // No notice to the watch: it looks again by itself before any request can be due.
    std::lock_guard g(m_flightLock);
    m_flight = request.connection;
    m_deadline = std::chrono::steady_clock::now() + m_timeout;
    m_answered = false;
}

void RequestSocket::answer(const ChannelRequest& request, LONG result,
                           std::span<const std::byte> data) {
    std::lock_guard g(m_flightLock);
    bool answeredByWatch = m_flight == request.connection && m_answered;
    m_flight.reset();
    m_answered = true;
    if (!answeredByWatch && !orvia::devman::sendFrame(request.connection->fd, result, data)) {
        ::shutdown(request.connection->fd, SHUT_RDWR);
    }
}

void RequestSocket::stopping() {
    {
        std::lock_guard g(m_flightLock);
        m_stopping = true;
    }
    m_flightChanged.notify_all();
}

void RequestSocket::watch() {
    std::unique_lock g(m_flightLock);
    while (!m_closing) {
        if (!m_flight || m_answered) {
            // A request begun during this wait is due only after it.
            m_flightChanged.wait_for(g, m_timeout);
            continue;
        }
        if (m_stopping || std::chrono::steady_clock::now() >= m_deadline) {
            // The worker drops its late result; the caller's data area stays as it was.
            m_answered = true;
            orvia::devman::sendFrame(m_flight->fd, DEVMAN_ERR_NODEVICE, {});
            continue;
        }
        m_flightChanged.wait_until(g, m_deadline);
    }
}

} // namespace orvia::linkhost
