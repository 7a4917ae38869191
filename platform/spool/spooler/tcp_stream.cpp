// TCP connections for the raw and LPR ports (see tcp_stream.h).
#include "platform/spool/spooler/tcp_stream.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::spool {

namespace {

// Runs one TCP connection over a non-blocking socket: a call that cannot go on yet waits in poll
// for a limited time. A successful connect must come first, as it fills the descriptor that
// sending, receiving and ending share; -1 means no connection. After the data, finish lets the
// peer drain them, while reset discards what is unsent; both end in close.
constexpr DWORD kErrorBadNetPath = 53; // ERROR_BAD_NETPATH

// Also true when poll reports just an error or hang-up, so the caller's next socket call has to
// find out which. An interrupted wait starts over with the full time.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int rc = poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        return rc > 0;
    }
}

} // namespace

bool TcpStream::connect(const std::string& host, unsigned port, int timeoutMs) {
    // Leaves m_fd at -1, which the check after the address loop takes as failure.
    close();
    if (host.empty() || port == 0 || port > 65535) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) {
        SetLastError(kErrorBadNetPath);
        return false;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // Writable only means the attempt is over; SO_ERROR tells how it went. The limit applies
        // per address: two silent ones at 5000 ms take about 10 s.
        if (rc != 0 && errno == EINPROGRESS && waitFor(fd, POLLOUT, timeoutMs)) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
        }
        if (rc == 0) {
            m_fd = fd;
            break;
        }
        ::close(fd);
    }
    freeaddrinfo(list);
    if (m_fd < 0) {
        SetLastError(kErrorBadNetPath);
        return false;
    }
    return true;
}

bool TcpStream::sendAll(const void* data, size_t size, int timeoutMs) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process.
        ssize_t n = send(m_fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Each stall gets the full time again, so the limit bounds silence, not the whole
        // transfer.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(m_fd, POLLOUT, timeoutMs)) {
            continue;
        }
        SetLastError(n < 0 && errno != EAGAIN ? base::errorFromErrno(errno) : ERROR_TIMEOUT);
        return false;
    }
    return true;
}

long TcpStream::receive(void* data, size_t size, int timeoutMs) {
    if (!waitFor(m_fd, POLLIN, timeoutMs)) {
        return 0;
    }
    for (;;) {
        ssize_t n = recv(m_fd, data, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        return long(n);
    }
}

bool TcpStream::finish(int timeoutMs) {
    if (m_fd < 0) {
        return false;
    }
    shutdown(m_fd, SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char sink[512];
    while (std::chrono::steady_clock::now() < deadline) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count());
        // The deadline may pass after the loop's test; a negative time would make poll wait
        // without limit, so -3 becomes 1.
        if (!waitFor(m_fd, POLLIN, std::max(left, 1))) {
            break;
        }
        ssize_t n = recv(m_fd, sink, sizeof sink, 0);
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) {
            break; // the peer closed: everything was read
        }
    }
    close();
    return true;
}

void TcpStream::reset() {
    if (m_fd >= 0) {
        // Lingering for zero seconds makes close discard unsent data and send a reset.
        linger l{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close();
    }
}

void TcpStream::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a repeated close harmless, since the system may reuse the number.
        m_fd = -1;
    }
}

} // namespace orvia::spool
