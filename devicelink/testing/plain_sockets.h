// Plain sockets between processes, the benchmarks' measure of the device link: an echo process
// at the end of a connected pair of sockets, and a relay process that passes each message on to
// the next process and the answer back. A round trip through a relay and an echo crosses
// processes four times, as a device request does through linkhost or lpdadmin, with nothing
// else on its way: each process waits in a blocking read, no other thread, no other call.
// Both kinds the device link uses: a Unix stream socket and UDP on loopback.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvia::devlink::testing {

enum class SocketKind { UnixStream, Udp };

// Two sockets connected to each other: a Unix stream socket pair, or two UDP sockets on
// loopback, each connected to the other's address so that plain read and write carry datagrams.
inline bool connectedPair(SocketKind kind, int fds[2]) {
    if (kind == SocketKind::UnixStream) {
        return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
    }
    sockaddr_in addresses[2] = {};
    for (int i = 0; i < 2; ++i) {
        fds[i] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        addresses[i].sin_family = AF_INET;
        addresses[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addresses[i];
        if (fds[i] < 0 || ::bind(fds[i], reinterpret_cast<sockaddr*>(&addresses[i]), size) != 0 ||
            ::getsockname(fds[i], reinterpret_cast<sockaddr*>(&addresses[i]), &size) != 0) {
            return false;
        }
    }
    return ::connect(fds[0], reinterpret_cast<sockaddr*>(&addresses[1]), sizeof addresses[1]) ==
               0 &&
           ::connect(fds[1], reinterpret_cast<sockaddr*>(&addresses[0]), sizeof addresses[0]) == 0;
}

// A datagram lost on the way ends the round trip after this long instead of never.
inline void limitAnswerWait(int fd) {
    timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

// The processes of one chain; each ends with the object (or with the benchmark that died).
class PlainProcesses {
public:
    PlainProcesses() = default;
    ~PlainProcesses() {
        for (pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    PlainProcesses(const PlainProcesses&) = delete;
    PlainProcesses& operator=(const PlainProcesses&) = delete;

    // Answers each message read from `fd` with the same bytes.
    void echo(int fd) {
        start([fd] {
            char buffer[2048];
            for (;;) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0 || ::write(fd, buffer, size_t(n)) != n) {
                    return;
                }
            }
        });
    }

    // Passes each message read from `up` to `down`, and the one answer read from `down` back:
    // a stream answer as long as the message, a datagram whole.
    void relay(int up, int down, bool stream) {
        start([up, down, stream] {
            char buffer[2048];
            for (;;) {
                ssize_t n = ::read(up, buffer, sizeof buffer);
                if (n <= 0 || ::write(down, buffer, size_t(n)) != n) {
                    return;
                }
                ssize_t back = 0;
                do {
                    ssize_t m = ::read(down, buffer + back, sizeof buffer - size_t(back));
                    if (m <= 0) {
                        return;
                    }
                    back += m;
                } while (stream && back < n);
                if (::write(up, buffer, size_t(back)) != back) {
                    return;
                }
            }
        });
    }

private:
    template <class Body> void start(Body body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            body();
            ::_exit(0);
        }
        if (pid > 0) {
            m_pids.push_back(pid);
        }
    }

    std::vector<pid_t> m_pids;
};

// A message to an echo, straight or through a relay, and its answer back.
class PlainRoundTrip {
public:
    // An echo at the other end of one pair; with `relayed`, a relay between two pairs first.
    PlainRoundTrip(SocketKind kind, bool relayed) : m_stream(kind == SocketKind::UnixStream) {
        int near[2] = {-1, -1};
        if (!connectedPair(kind, near)) {
            closeAll(near);
            return;
        }
        m_fd = near[0];
        if (!m_stream) {
            limitAnswerWait(m_fd);
        }
        if (!relayed) {
            m_processes.echo(near[1]);
            ::close(near[1]);
            return;
        }
        int far[2] = {-1, -1};
        if (!connectedPair(kind, far)) {
            closeAll(far);
            ::close(near[1]);
            return;
        }
        if (!m_stream) {
            limitAnswerWait(far[0]);
        }
        m_processes.relay(near[1], far[0], m_stream);
        m_processes.echo(far[1]);
        ::close(near[1]);
        closeAll(far);
    }
    // Through a relay to `device`, a socket connected to a device's command port (taken over).
    explicit PlainRoundTrip(int device) : m_stream(false) {
        int near[2] = {-1, -1};
        if (connectedPair(SocketKind::Udp, near)) {
            m_fd = near[0];
            limitAnswerWait(m_fd);
            limitAnswerWait(device);
            m_processes.relay(near[1], device, false);
        }
        if (near[1] >= 0) {
            ::close(near[1]);
        }
        ::close(device);
    }
    ~PlainRoundTrip() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PlainRoundTrip(const PlainRoundTrip&) = delete;
    PlainRoundTrip& operator=(const PlainRoundTrip&) = delete;

    // Sends `size` bytes of `message` and reads the answer into `answer` (a stream's answer is
    // as long as the message); the answer's length, or -1.
    ssize_t roundTrip(const void* message, size_t size, void* answer, size_t capacity) {
        if (m_fd < 0 || ::write(m_fd, message, size) != ssize_t(size)) {
            return -1;
        }
        if (!m_stream) {
            return ::read(m_fd, answer, capacity);
        }
        size_t got = 0;
        while (got < size && got < capacity) {
            ssize_t n = ::read(m_fd, static_cast<char*>(answer) + got, capacity - got);
            if (n <= 0) {
                return -1;
            }
            got += size_t(n);
        }
        return ssize_t(got);
    }

private:
    static void closeAll(int fds[2]) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i] >= 0) {
                ::close(fds[i]);
            }
        }
    }

    bool m_stream;
    int m_fd{-1};
    PlainProcesses m_processes;
};

} // namespace orvia::devlink::testing
