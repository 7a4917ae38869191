// The LPD listener (see lpd_listener.h), on POSIX sockets.
#include "devicelink/pushserve/lpd_listener.h"

#include "devicelink/include/push_records.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::push {

using namespace devlink;

LpdListener::LpdListener(Registrations& registrations, const PushSettings& settings,
                         std::string receiveFolder)
    : m_registrations(registrations), m_settings(settings), m_folder(std::move(receiveFolder)) {}

LpdListener::~LpdListener() {
    stop();
}

// Stopping first makes a restart possible: the old thread, connections and descriptors are gone
// before new ones are made. A later failure also goes through stop(), which copes with a
// half-built listener because it tests each descriptor and the thread before touching them.
int LpdListener::start(std::uint16_t port) {
    stop();
    // stop() leaves the flag set, and the accept loop would end at once if it stayed so.
    m_stop = false;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        return -99;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) {
        stop();
        return -2;
    }
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port != 0 ? port : kDefaultPushPort);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        stop();
        return -2;
    }
    if (::listen(m_listen, 5) != 0) {
        stop();
        return -4;
    }
    m_thread = std::thread([this] { acceptLoop(); });
    return 0;
}

// The order matters: the accept thread is joined first, so no connection can be added once the
// list has been taken. Repeated calls do no harm.
void LpdListener::stop() {
    m_stop = true;
    if (m_wake >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Swapped out under the lock but destroyed after it, since each destructor joins a thread and
    // dispatch() would otherwise be held up meanwhile.
    std::list<Served> connections;
    {
        std::lock_guard guard(m_lock);
        connections.swap(m_connections);
    }
    connections.clear(); // each stops its thread and closes its socket
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
    }
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
    m_counter = 0;
}

void LpdListener::reap() {
    // Declared outside the lock's scope, so the joins in the connections' destructors run after
    // the lock is released.
    std::list<Served> done;
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (it->connection->finished()) {
                done.push_back(std::move(*it));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
}

bool LpdListener::placeFor(std::uint32_t peer) const {
    DWORD total = 0;
    DWORD mine = 0;
    for (const Served& s : m_connections) {
        // A finished connection awaiting reap() takes no place, so a device may reconnect at once.
        if (!s.connection->finished()) {
            ++total;
            mine += s.peer == peer ? 1 : 0;
        }
    }
    if (total >= m_settings.maxConnections || mine >= connectionsPerPeer(m_settings)) {
        return false;
    }
    // The last place stays free for a device that holds none.
    return mine == 0 || total + 1 < m_settings.maxConnections;
}

void LpdListener::acceptLoop() {
    while (!m_stop) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // The 200 ms limit lets finished connections be reaped even when nobody connects.
        int ready = ::poll(p, 2, 200);
        reap();
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready <= 0 || !(p[0].revents & POLLIN)) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Held until the new connection is listed, so a manager's quick answer waits in dispatch()
        // instead of missing its id.
        std::lock_guard guard(m_lock);
        // Only the devices a manager named; and no peer takes every place.
        if (!m_registrations.peerAllowed(peer.sin_addr.s_addr) || !placeFor(peer.sin_addr.s_addr)) {
            ::close(fd);
            continue;
        }
        // From here the connection owns the descriptor and closes it in its destructor.
        auto connection =
            std::make_unique<LpdConnection>(fd, ++m_counter, m_registrations, m_settings, m_folder);
        connection->start();
        m_connections.push_back(Served{std::move(connection), peer.sin_addr.s_addr});
    }
}

void LpdListener::dispatch(const BYTE* message, std::size_t size) {
    if (size < 8) {
        return;
    }
    DWORD command = 0;
    DWORD id = 0;
    std::memcpy(&command, message, 4);
    std::memcpy(&id, message + 4, 4);
    // Keeps the connection from being reaped and destroyed while a command is delivered to it.
    std::lock_guard guard(m_lock);
    for (auto& served : m_connections) {
        auto& connection = served.connection;
        if (connection->id() != id) {
            continue;
        }
        // The record is copied from offset 4, so it begins with the connection id already read
        // above.
        if (command == OLMCMD_INSTRUCTION && size >= 4 + sizeof(OLMINSTRUCTION)) {
            OLMINSTRUCTION instruction;
            std::memcpy(&instruction, message + 4, sizeof instruction);
            // The name may fill its whole array without a terminator, hence the bounded length.
            connection->instruction(
                instruction.mode,
                std::string(instruction.name, strnlen(instruction.name, sizeof instruction.name)));
        } else if (command == OLMCMD_ABORT) {
            // This only sets a flag, which the connection's own thread acts on.
            connection->abort();
        } else if (command == OLMCMD_IDLE_QUESTION && size >= 12) {
            DWORD limit = 0;
            std::memcpy(&limit, message + 8, 4);
            connection->idleCheck(limit);
        }
        return;
    }
}

} // namespace orvia::push
