/*
 * Receives UDP datagrams on one thread, queues them in a ring, and on a second thread serves the
 * loopback TCP clients and sends them the traps their filters match. start() allocates the ring,
 * opens the sockets with retries and launches both threads; stop() wakes them through an eventfd,
 * joins them and then closes what they used. The threads meet in the ring, whose two indexes each
 * have a single writer, while eventfds wake the side that has to wait. The client list belongs to
 * the send thread as long as that thread runs.
 */
#include "monitor/alertsvc/trap_relay.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <list>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvia::monitor::relay {

namespace {

constexpr int kReceiveBuffer = 65535;
// The ring keeps one slot empty to tell full from empty, so 8 slots hold 7 datagrams.
constexpr std::size_t kMinSlots = 8;

struct Slot {
    sockaddr_in sender{};
    // The extra byte takes the zero written behind a datagram of exactly kMaxTrapBytes.
    std::uint8_t data[kMaxTrapBytes + 1]{};
    std::uint32_t length = 0;
};

// Has no destructor that closes its descriptors, so whoever erases a Client must close both first.
// The address is the client's end of the TCP connection and is also the destination of its UDP
// copies.
struct Client {
    int control = -1;
    int forward = -1;
    sockaddr_in address{};
    bool registered = false;
    Filter filter;
    ControlReader reader;
};

// Resets the descriptor to -1, so a repeated call does nothing and cannot close a number the
// system has since given to another file.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Adds 1 to the eventfd's counter. Several signals before a read merge into one wake-up, so a
// signal means "look again" and not "one more item".
void signalFd(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void drainFd(int fd) {
    std::uint64_t value = 0;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

bool isLoopback(const sockaddr_in& a) {
    return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

// Exists only between a successful start and stop(); a null m_state is how the other methods know
// that the relay is not running.
struct TrapRelay::State {
    std::unique_ptr<Slot[]> slots;
    std::size_t slotCount = 0;
    // Equal indexes mean an empty ring. With 8 slots, write at 7 and read at 0, next(7) is 0, so
    // the ring counts as full with 7 datagrams in it.
    std::atomic<std::size_t> write{0}; // moved by the receive thread only
    std::atomic<std::size_t> read{0};  // moved by the send thread only
    int udp = -1;
    int tcp = -1;
    int stopFd = -1;  // set once by stop()
    int dataFd = -1;  // receive thread -> send thread: the ring has datagrams
    int spaceFd = -1; // send thread -> receive thread: a slot was freed
    std::list<Client> clients;
    std::thread receiver;
    std::thread sender;

    std::size_t next(std::size_t i) const { return i + 1 == slotCount ? 0 : i + 1; }
    // For the receive thread, which owns write and can load it relaxed. The acquire on read pairs
    // with the release in forward(), so a slot is reused only after the send thread has finished
    // with it.
    bool full() const {
        return next(write.load(std::memory_order_relaxed)) == read.load(std::memory_order_acquire);
    }
};

TrapRelay::TrapRelay(RelayOptions options) : m_options(std::move(options)) {}

TrapRelay::~TrapRelay() {
    stop();
}

std::size_t TrapRelay::ringSlots() const {
    return m_state ? m_state->slotCount : 0;
}

namespace {

// One attempt at the sockets; 0, or the event number of what failed.
int openSockets(int& udp, int& tcp, std::uint16_t wanted, std::uint16_t& port) {
    udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Non-blocking, because the accept loop runs until accept4 fails for want of another
    // connection.
    tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (udp < 0 || tcp < 0) {
        closeFd(udp);
        closeFd(tcp);
        return int(Event::NetworkInit);
    }
    int code = 0;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(wanted);
    socklen_t length = sizeof any;
    // getsockname overwrites the requested port with the bound one. If 0 was asked for and the
    // system chose 40123, the TCP socket below is then bound to 40123 as well.
    if (::bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::getsockname(udp, reinterpret_cast<sockaddr*>(&any), &length) != 0) {
        code = int(Event::UdpBind);
    }
    if (!code) {
        // Registration is for programs of this machine: the control port listens on loopback.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = any.sin_port;
        // Lets a restarted relay bind the port while connections of the previous run are still in
        // TIME_WAIT.
        const int on = 1;
        ::setsockopt(tcp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(tcp, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            code = int(Event::TcpBind);
        } else if (::listen(tcp, 5) != 0) {
            code = int(Event::TcpListen);
        }
    }
    if (!code) {
        int current = 0;
        socklen_t size = sizeof current;
        // Never lower what the system gives (Linux reports twice the size it was set to).
        if (::getsockopt(udp, SOL_SOCKET, SO_RCVBUF, &current, &size) != 0 ||
            (current < kReceiveBuffer && ::setsockopt(udp, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer,
                                                      sizeof kReceiveBuffer) != 0)) {
            code = int(Event::SocketOption);
        }
    }
    if (code) {
        closeFd(udp);
        closeFd(tcp);
        return code;
    }
    port = ntohs(any.sin_port);
    return 0;
}

void log(const RelayOptions& options, Event event, int count) {
    if (!options.eventLog.empty()) {
        writeEventLog(options.eventLog, event, count);
    }
}

} // namespace

int TrapRelay::start() {
    std::lock_guard g(m_runLock);
    return startLocked();
}

// The caller holds m_runLock. Failures return before m_state is set, so a later start() begins
// afresh; a relay that already runs gives 0 and is left alone.
int TrapRelay::startLocked() {
    if (m_state) {
        return 0;
    }
    auto state = std::make_unique<State>();
    // Halves the request until an allocation succeeds: 256, 128, 64 and so on down to 8. A request
    // of 100 tries 100, 50, 25 and 12, then gives up, since 6 is below the minimum.
    for (std::size_t n = std::max(m_options.ringSlots, kMinSlots); n >= kMinSlots; n /= 2) {
        // The nothrow form gives null where plain new would throw, which lets the loop go on to a
        // smaller size.
        state->slots.reset(new (std::nothrow) Slot[n]);
        if (state->slots) {
            state->slotCount = n;
            break;
        }
    }
    if (!state->slots) {
        log(m_options, Event::MemoryFailure, 0);
        log(m_options, Event::StartFailed, 0);
        return 1;
    }
    int code = 0;
    for (int attempt = 1; attempt <= m_options.attempts; ++attempt) {
        code = openSockets(state->udp, state->tcp, m_options.port, m_port);
        if (!code) {
            break;
        }
        log(m_options, Event(code), attempt);
        // No pause follows the last attempt: 15 attempts with 4000 ms between them make 14 pauses,
        // so a start that fails takes at least 56 seconds.
        if (attempt < m_options.attempts) {
            std::this_thread::sleep_for(m_options.retryPause);
        }
    }
    if (code) {
        log(m_options, Event::StartFailed, 0);
        return code;
    }
    state->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state->dataFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state->spaceFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->stopFd < 0 || state->dataFd < 0 || state->spaceFd < 0) {
        closeFd(state->stopFd);
        closeFd(state->dataFd);
        closeFd(state->spaceFd);
        closeFd(state->udp);
        closeFd(state->tcp);
        log(m_options, Event::StartFailed, 0);
        return int(Event::NetworkInit);
    }
    // Must come before the threads start: they keep references into *m_state, which stays in place
    // until stop() has joined them.
    m_state = std::move(state);
    State& s = *m_state;
    RelayCounters& counters = m_counters;
    const std::size_t maxClients = m_options.maxClients;

    s.receiver = std::thread([&s, &counters] {
        for (;;) {
            const bool full = s.full();
            // A full ring is waited out on spaceFd, because the UDP socket could stay readable and
            // make poll return at once, over and over. Datagrams meanwhile queue in the socket's
            // buffer. A slot freed between full() and poll has already raised spaceFd, so the
            // wake-up is not lost.
            pollfd fds[2] = {{s.stopFd, POLLIN, 0}, {full ? s.spaceFd : s.udp, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Tested before the data, so a stop does not wait for a busy socket to run dry.
            // Neither thread drains stopFd, so one signal reaches both.
            if (fds[0].revents) {
                return;
            }
            if (full) {
                drainFd(s.spaceFd);
                continue;
            }
            bool moved = false;
            while (!s.full()) {
                const std::size_t w = s.write.load(std::memory_order_relaxed);
                Slot& slot = s.slots[w];
                socklen_t length = sizeof slot.sender;
                // MSG_TRUNC answers the datagram's real length: a longer one is dropped, never
                // forwarded cut.
                const ssize_t n =
                    ::recvfrom(s.udp, slot.data, kMaxTrapBytes, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&slot.sender), &length);
                if (n < 0) {
                    break;
                }
                // The write index has not moved, so the next datagram overwrites this slot.
                if (std::size_t(n) > kMaxTrapBytes) {
                    ++counters.oversize;
                    continue;
                }
                slot.data[n] = 0;
                slot.length = std::uint32_t(n);
                // Publishes the slot, so it must follow the writes of data, sender and length; the
                // release makes them visible to the send thread's acquire load.
                s.write.store(s.next(w), std::memory_order_release);
                ++counters.received;
                moved = true;
            }
            // One signal covers the whole batch. It is also sent when the batch filled the ring,
            // before this thread waits for space.
            if (moved) {
                signalFd(s.dataFd);
            }
        }
    });

    s.sender = std::thread([&s, &counters, maxClients] {
        // Closes the client's descriptors, corrects both counters and returns the following
        // iterator, so the caller's loop can continue after the erase.
        auto removeClient = [&](std::list<Client>::iterator it) {
            if (it->registered) {
                --counters.registered;
            }
            closeFd(it->control);
            closeFd(it->forward);
            --counters.clients;
            return s.clients.erase(it);
        };
        auto accept = [&] {
            for (;;) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                const int fd = ::accept4(s.tcp, reinterpret_cast<sockaddr*>(&peer), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    return;
                }
                if (peer.sin_family != AF_INET || !isLoopback(peer) ||
                    s.clients.size() >= maxClients) {
                    ::close(fd);
                    continue;
                }
                Client client;
                client.control = fd;
                client.address = peer;
                client.forward = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (client.forward < 0) {
                    ::close(fd);
                    continue;
                }
                // The new client is polled from the next round on, and gets no traps until it has
                // registered.
                s.clients.push_back(std::move(client));
                ++counters.clients;
            }
        };
        // Reads what waits on a client's connection and acts on every whole message; false
        // when the client is gone (closed, lost, or asked to be removed).
        auto serve = [&](Client& client) {
            std::uint8_t buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(client.control, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0) {
                    return false; // an orderly close ends the registration
                }
                if (n < 0) {
                    // Having nothing more to read, or being interrupted, keeps the client; other
                    // errors count as a lost connection.
                    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                }
                client.reader.feed(buffer, std::size_t(n));
                // One recv may bring part of a message or several, so messages are taken until the
                // reader has none left.
                while (auto message = client.reader.next()) {
                    if (message->command == kCmdClose) {
                        return false;
                    }
                    if (message->command == kCmdRegister) {
                        // A repeated registration replaces the filter but is counted once.
                        client.filter = parseFilterText(message->data.data(), message->data.size());
                        if (!client.registered) {
                            client.registered = true;
                            ++counters.registered;
                        }
                    }
                }
            }
        };
        // Empties the ring. Each trap is parsed once and its outgoing datagram is built at the
        // first matching client, then reused: three matches cost one buildForward and three sends.
        auto forward = [&] {
            bool freed = false;
            for (std::size_t r = s.read.load(std::memory_order_relaxed);
                 r != s.write.load(std::memory_order_acquire); r = s.next(r)) {
                const Slot& slot = s.slots[r];
                if (auto enterprise = parseTrapEnterprise(slot.data, slot.length)) {
                    std::vector<std::uint8_t> datagram;
                    for (Client& client : s.clients) {
                        if (!client.registered || !filterMatches(client.filter, *enterprise)) {
                            continue;
                        }
                        if (datagram.empty()) {
                            datagram =
                                buildForward(slot.sender.sin_addr.s_addr, slot.data, slot.length);
                        }
                        // Does not block, so a client whose socket cannot take the copy loses that
                        // copy without delaying the others.
                        const ssize_t sent =
                            ::sendto(client.forward, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                     reinterpret_cast<const sockaddr*>(&client.address),
                                     sizeof client.address);
                        if (sent == ssize_t(datagram.size())) {
                            ++counters.forwarded;
                        } else {
                            ++counters.skipped;
                        }
                    }
                } else {
                    ++counters.malformed;
                }
                // Hands the slot back to the receive thread, which may overwrite it at once, so
                // this must follow the last use of slot.
                s.read.store(s.next(r), std::memory_order_release);
                freed = true;
            }
            if (freed) {
                signalFd(s.spaceFd);
            }
        };
        std::vector<pollfd> fds;
        for (;;) {
            // Rebuilt each round because the clients change. Positions 0 to 2 are fixed, and
            // clients follow from 3 in list order.
            fds.clear();
            fds.push_back({s.stopFd, POLLIN, 0});
            fds.push_back({s.dataFd, POLLIN, 0});
            fds.push_back({s.tcp, POLLIN, 0});
            for (const Client& client : s.clients) {
                fds.push_back({client.control, POLLIN, 0});
            }
            // After an interrupted poll the revents are still the zeros set above, so the round
            // passes through harmlessly to forward().
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[0].revents) {
                return;
            }
            // Drained before forward() reads the ring: a datagram published later raises dataFd
            // again and causes another round.
            if (fds[1].revents) {
                drainFd(s.dataFd);
            }
            // Clients first, in the order they were accepted, so a trap that came with a
            // registration already reaches it.
            std::size_t at = 3;
            // The position advances even when a client is removed, because fds keeps its entry.
            // With A, B and C at 3, 4 and 5, removing B leads to C and 5 together.
            for (auto it = s.clients.begin(); it != s.clients.end() && at < fds.size(); ++at) {
                if (fds[at].revents && !serve(*it)) {
                    it = removeClient(it);
                } else {
                    ++it;
                }
            }
            // Runs after the loop above, which pairs list entries with poll entries made before
            // these clients existed.
            if (fds[2].revents) {
                accept();
            }
            forward();
        }
    });

    log(m_options, Event::Started, 0);
    return 0;
}

void TrapRelay::stop() {
    std::lock_guard g(m_runLock);
    if (!m_state) {
        return;
    }
    State& s = *m_state;
    // Signal, join, then close: the threads use the descriptors and the client list without a
    // lock, so these may be touched here only after both joins.
    signalFd(s.stopFd);
    if (s.receiver.joinable()) {
        s.receiver.join();
    }
    if (s.sender.joinable()) {
        s.sender.join();
    }
    for (Client& client : s.clients) {
        closeFd(client.control);
        closeFd(client.forward);
    }
    s.clients.clear();
    // The clients were closed without removeClient, so the two current counts are reset here; the
    // running totals are kept.
    m_counters.clients = 0;
    m_counters.registered = 0;
    closeFd(s.udp);
    closeFd(s.tcp);
    closeFd(s.stopFd);
    closeFd(s.dataFd);
    closeFd(s.spaceFd);
    m_state.reset();
}

std::uint16_t configuredPort() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Device Monitor", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return kDefaultPort;
    }
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG result =
        RegQueryValueEx(key, "TrapPort", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The range is checked before the cast, which would otherwise turn 70000 into 4464.
    if (result != ERROR_SUCCESS || type != REG_DWORD || value == 0 || value > 0xFFFF) {
        return kDefaultPort;
    }
    return std::uint16_t(value);
}

} // namespace orvia::monitor::relay
