// The kept connection to linkhost's request channel.
#include "devicelink/unitlink/linkhost_connection.h"

#include "devicelink/table/request_channel.h"
#include "platform/base/timing.h"
#include "platform/kernel/unix_socket.h"
#include "platform/window/message.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace orvia::unitlink {

namespace {

// The channel's send waits at most this long for linkhost to take a request.
constexpr time_t kSendTimeoutSeconds = 10;

// Forks this process came through: a connection is this process's while the count is the one
// it was made under, which every request checks without asking the kernel for the process id.
std::atomic<unsigned> g_forks{0};
void countFork() {
    g_forks.fetch_add(1, std::memory_order_relaxed);
}
const bool g_forksCounted = ::pthread_atfork(nullptr, nullptr, &countFork) == 0;

unsigned forksSeen() {
    // Without the count every request asks for the process id instead.
    return g_forksCounted ? g_forks.load(std::memory_order_relaxed) : unsigned(::getpid());
}

} // namespace

LinkhostConnection& linkhostConnection() {
    static LinkhostConnection connection;
    return connection;
}

bool LinkhostConnection::kept() {
    std::unique_lock g(m_lock, std::try_to_lock);
    // Held: a request of this thread is under way on it (see transact).
    return !g.owns_lock() || (m_fd >= 0 && m_owner == forksSeen());
}

void LinkhostConnection::close() {
    std::lock_guard g(m_lock);
    drop();
}

void LinkhostConnection::drop() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool LinkhostConnection::connect() {
    auto path = orvia::devman::requestChannelPath();
    if (!path) {
        return false;
    }
    int fd = orvia::kernel::connectSocket(*path, SOCK_STREAM);
    if (fd < 0) {
        return false;
    }
    orvia::kernel::PeerCredentials peer;
    if (!orvia::kernel::peerCredentials(fd, peer) || peer.uid != ::geteuid()) {
        ::close(fd);
        return false;
    }
    timeval limit{kSendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    m_fd = fd;
    m_owner = forksSeen();
    return true;
}

// A connection made by this process. One that linkhost closed since (it ended or restarted)
// fails the next send at once: the peer of a Unix stream socket is gone for good.
bool LinkhostConnection::usable() {
    if (m_fd < 0) {
        return false;
    }
    if (m_owner != forksSeen()) {
        // Our parent's, inherited through fork: closing our copy leaves the parent's alone.
        drop();
        return false;
    }
    return true;
}

std::optional<LONG> LinkhostConnection::transact(std::span<const std::byte> area,
                                                 DEVMANREQUEST* request, DWORD timeoutMs) {
    // While this thread waits for an answer it serves messages sent to it; a handler that makes
    // a request of its own finds the connection busy and takes the window's way, which nests.
    std::unique_lock g(m_lock, std::try_to_lock);
    if (!g.owns_lock()) {
        return std::nullopt;
    }
    base::Deadline deadline(timeoutMs);
    bool sent = false;
    // A kept connection may have ended since the last request (linkhost restarted): then once
    // more on a fresh one. A send that failed delivered nothing.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (!usable() && !connect()) {
            return std::nullopt;
        }
        sent = orvia::devman::sendFrame(m_fd, 0, area);
        if (!sent) {
            drop();
        }
    }
    if (!sent) {
        return std::nullopt;
    }
    orvia::devman::ChannelReader reader;
    for (;;) {
        if (auto frame = reader.next()) {
            // The answer's data area is the request's whole data area, or none.
            bool dataBack = !frame->body.empty();
            if (dataBack && (!request->data || frame->body.size() != request->length)) {
                drop();
                return DEVMAN_ERR_NODEVICE;
            }
            if (dataBack) {
                std::memcpy(request->data, frame->body.data(), frame->body.size());
            }
            return LONG(frame->result);
        }
        if (reader.failed() || !window::waitReadableServingSent(m_fd, deadline.remaining()) ||
            !reader.receive(m_fd)) {
            // linkhost went away, answered what we cannot read or not in time. A late answer
            // must not meet the next request: the connection goes.
            drop();
            return DEVMAN_ERR_NODEVICE;
        }
    }
}

} // namespace orvia::unitlink
