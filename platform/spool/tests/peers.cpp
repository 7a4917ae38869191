// Test listeners (see peers.h).
#include "platform/spool/tests/peers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace spooltest {

// Plays the printer's end of a connection, raw or LPD, and records what each sender delivered. The
// constructor binds to loopback with port 0, reads back the port the system chose, and starts the
// thread last, once the socket is ready. That thread serves one connection at a time and adds each
// result to m_received under m_lock, which wakes waitFor. The stop and hold flags are looked at
// between short waits.
Listener::Listener(bool lpd) : m_lpd(lpd) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096; // a small window: a held listener stalls the sender soon
    // Set before listen so that accepted connections inherit the small buffer.
    setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    listen(m_listen, 4);
    m_thread = std::thread([this] { run(); });
}

Listener::~Listener() {
    // The thread has to end before the socket closes, as it may still be polling that descriptor.
    m_stop = true;
    m_thread.join();
    close(m_listen);
}

void Listener::hold(bool held) {
    // Stops the reading, not the accepting: a held sender still connects and then fills its
    // window.
    m_held = held;
}

bool Listener::waitFor(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_lock);
    // Counts connections finished since the start, including those cut off. A timeout gives false.
    return m_done.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
}

std::vector<Received> Listener::received() {
    std::lock_guard guard(m_lock);
    return m_received;
}

void Listener::run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++m_accepted;
        // Starts again at 0 for each connection, while m_accepted keeps growing.
        m_bytes = 0;
        Received r;
        if (m_lpd) {
            serveLpd(fd, r);
        } else {
            serveRaw(fd, r);
        }
        close(fd);
        std::lock_guard guard(m_lock);
        m_received.push_back(std::move(r));
        m_done.notify_all();
    }
}

bool Listener::readExact(int fd, std::string& out, size_t n) {
    char buf[8192];
    while (n > 0 && !m_stop) {
        if (m_held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        // Never takes more than is still wanted, so the bytes of the next LPD part stay in the
        // socket.
        ssize_t got = recv(fd, buf, std::min(n, sizeof buf), 0);
        if (got <= 0) {
            return false;
        }
        out.append(buf, size_t(got));
        m_bytes += size_t(got);
        n -= size_t(got);
    }
    return n == 0;
}

bool Listener::readLine(int fd, std::string& line) {
    line.clear();
    std::string c;
    // Reads single bytes, because a file's content may follow the newline directly.
    while (readExact(fd, c, 1)) {
        if (c == "\n") {
            return true;
        }
        line += c;
        c.clear();
    }
    return false;
}

void Listener::serveRaw(int fd, Received& r) {
    char buf[8192];
    while (!m_stop) {
        if (m_held) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got == 0) {
            // Raw printing has no end mark; the sender closing its side is the end of the
            // document.
            r.complete = true; // an orderly end
            return;
        }
        if (got < 0) {
            return; // reset: the sender cut the document off
        }
        r.data.append(buf, size_t(got));
        m_bytes += size_t(got);
    }
}

// The daemon side of RFC 1179's "receive a printer job" and its two subcommands.
void Listener::serveLpd(int fd, Received& r) {
    // The empty literal still holds its NUL, and that one zero byte is the positive answer.
    auto ack = [&] { send(fd, "", 1, MSG_NOSIGNAL); };
    std::string line;
    if (!readLine(fd, line) || line.size() < 2 || line[0] != '\x02') {
        return;
    }
    r.queue = line.substr(1);
    ack();
    bool haveData = false, haveControl = false;
    while (readLine(fd, line)) {
        if (line.size() < 2 || (line[0] != '\x02' && line[0] != '\x03')) {
            return;
        }
        // The number ends at the space before the file's name: "125 dfA001host" gives 125.
        size_t count = std::stoul(line.substr(1));
        ack();
        std::string body;
        std::string zero;
        if (!readExact(fd, body, count) || !readExact(fd, zero, 1) || zero[0] != '\0') {
            return; // cut off: the daemon drops the job
        }
        ack();
        if (line[0] == '\x03') {
            r.data = std::move(body);
            haveData = true;
        } else {
            r.control = std::move(body);
            haveControl = true;
        }
    }
    // A job needs both its control file and its data file, in either order.
    r.complete = haveData && haveControl;
}

} // namespace spooltest
