// Plain sockets between processes, the benchmarks' measure of the device link: an echo process
// at the end of a connected pair of sockets, and a relay process that passes each message on to
// the next process and the answer back. A round trip through a relay and an echo crosses
// processes four times, as a device request does through linkhost or lpdadmin, with nothing
// else on its way: each process waits in a blocking read, no other thread, no other call.
// With Waits::Watching every wait also watches a second source, as each wait on a device
// request's way must (the caller serves its thread's messages, linkhost's worker watches its
// other connections and keeps the device read cancellable, the device watches its control
// input): a poll on the socket and an eventfd, then the read.
// Both kinds the device link uses: a Unix stream socket and UDP on loopback.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvia::devlink::testing {

enum class SocketKind { UnixStream, Udp };
enum class Waits { Blocking, Watching };

// How long a wait that watches two sources gives a datagram that may be lost.
inline constexpr int kWatchedWaitMs = 3000;

// Reads `fd` as a blocking read would; with `other` (an eventfd) >= 0, after a poll that also
// watches it. Nothing writes that eventfd: it stands for the second source a real wait has.
inline ssize_t readWaiting(int fd, int other, void* buffer, size_t size) {
    if (other >= 0) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {other, POLLIN, 0}};
        if (::poll(fds, 2, kWatchedWaitMs) <= 0) {
            return -1;
        }
    }
    return ::read(fd, buffer, size);
}

// The eventfd a watching wait polls beside its socket, or -1 for plain blocking reads.
inline int secondSource(Waits waits) {
    return waits == Waits::Watching ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
}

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
    void echo(int fd, Waits waits = Waits::Blocking) {
        start([fd, waits] {
            const int other = secondSource(waits);
            char buffer[2048];
            for (;;) {
                ssize_t n = readWaiting(fd, other, buffer, sizeof buffer);
                if (n <= 0 || ::write(fd, buffer, size_t(n)) != n) {
                    return;
                }
            }
        });
    }

    // Passes each message read from `up` to `down`, and the one answer read from `down` back:
    // a stream answer as long as the message, a datagram whole.
    void relay(int up, int down, bool stream, Waits waits = Waits::Blocking) {
        start([up, down, stream, waits] {
            const int other = secondSource(waits);
            char buffer[2048];
            for (;;) {
                ssize_t n = readWaiting(up, other, buffer, sizeof buffer);
                if (n <= 0 || ::write(down, buffer, size_t(n)) != n) {
                    return;
                }
                ssize_t back = 0;
                do {
                    ssize_t m =
                        readWaiting(down, other, buffer + back, sizeof buffer - size_t(back));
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
    // `waits` is how every process of the chain, this one's answer read included, waits.
    PlainRoundTrip(SocketKind kind, bool relayed, Waits waits = Waits::Blocking)
        : m_stream(kind == SocketKind::UnixStream), m_other(secondSource(waits)) {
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
            m_processes.echo(near[1], waits);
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
        m_processes.relay(near[1], far[0], m_stream, waits);
        m_processes.echo(far[1], waits);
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
        for (int fd : {m_fd, m_other}) {
            if (fd >= 0) {
                ::close(fd);
            }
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
            return readWaiting(m_fd, m_other, answer, capacity);
        }
        size_t got = 0;
        while (got < size && got < capacity) {
            ssize_t n =
                readWaiting(m_fd, m_other, static_cast<char*>(answer) + got, capacity - got);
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
    int m_other{-1}; // the second source this process's answer wait watches, if any
    int m_fd{-1};
    PlainProcesses m_processes;
};

} // namespace orvia::devlink::testing
