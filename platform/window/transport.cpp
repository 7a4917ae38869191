// The window socket of this process (served by a QThread's event loop) and this thread's
// connections to other processes. One connection per sending thread and peer keeps a
// thread's posted messages in order.
#include "platform/window/transport.h"

#include "platform/base/errors.h"
#include "platform/base/timing.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"
#include "platform/window/remote_policy.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::window {

namespace {

// Fills a socket address; a path too long for sun_path goes through /proc/self/fd of its
// folder, so deep sysroots still work.
bool socketAddress(const fs::path& path, sockaddr_un& addr, int& dirFd) {
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::string p = path.string();
    dirFd = -1;
    // The terminating zero has to fit too, so a path exactly as long as sun_path already takes the
    // detour. With Linux's 108 bytes, 107 characters go in directly and 108 do not.
    if (p.size() >= sizeof addr.sun_path) {
        // The short path resolves only while this descriptor is open, so on success the caller
        // keeps dirFd until bind or connect has run and closes it then. It stays -1 when the path
        // fitted, and a false return leaves nothing open.
        dirFd = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) {
            return false;
        }
        p = "/proc/self/fd/" + std::to_string(dirFd) + "/" + path.filename().string();
        if (p.size() >= sizeof addr.sun_path) {
            close(dirFd);
            dirFd = -1;
            return false;
        }
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    return true;
}

// The kernel supplies these values for a connected Unix socket, so they do not depend on anything
// the peer writes into its frames.
bool peerCredentials(int fd, ucred& cred) {
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
}

// Sends the whole buffer or returns false. False can also come after part of it went out, which
// leaves the stream in the middle of a frame.
bool writeAll(int fd, const std::vector<std::byte>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE could end the
        // process. A send that runs into the timeout of setSendTimeout also lands in the failure
        // branch below.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void setSendTimeout(int fd) {
    // A peer that stops reading must not stall us for good.
    timeval tv{2, 0};
    // The two seconds apply to one send call, so a large frame that keeps making slow progress may
    // take longer in total.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// ---- server ----

struct ServerConnection {
    int fd{-1};
    ucred peer{};
    wire::FrameReader reader;
    std::mutex writeLock;
    ~ServerConnection() {
        if (fd >= 0) {
            close(fd);
        }
    }
    // A reply carries its status in the flags field, where a Send frame carries its SMTO flags.
    // The sender matches it to its request by seq alone, so replies may go out in any order.
    void reply(std::uint64_t seq, wire::Status status, LRESULT result,
               std::vector<std::byte> data) {
        wire::Frame f;
        f.header.kind = static_cast<std::uint32_t>(wire::Kind::Reply);
        f.header.seq = seq;
        f.header.flags = static_cast<std::uint32_t>(status);
        f.header.result = result;
        f.payload = std::move(data);
        auto bytes = wire::encode(f);
        // Several window threads can finish messages from one connection at the same time; the
        // lock keeps their frames from mixing in the stream. Encoding is done before it to keep
        // the locked part short.
        std::lock_guard g(writeLock);
        writeAll(fd, bytes);
    }
};

// What decides whether a window takes a message from another process.
struct Receiver {
    std::string className;
    bool accepted{false}; // the window declared the message as carrying only numbers
};

// Finds the queue of the thread that owns the window and fills receiver for the later check by
// refused(). Returns null for an unknown window or one being destroyed, and receiver then keeps
// its defaults.
std::shared_ptr<ThreadQueue> queueOfWindow(HWND hwnd, UINT msg, Receiver& receiver) {
    DWORD tid = 0;
    {
        auto& table = WindowTable::instance();
        // Everything needed from the window is taken while the table is locked, because w may not
        // be used after that. The queue lookup happens once the lock is released.
        std::lock_guard g(table.lock());
        Window* w = table.find(hwnd);
        if (!w || w->destroying) {
            return nullptr;
        }
        tid = w->threadId;
        receiver.className = w->className;
        receiver.accepted = std::find(w->remoteAccepted.begin(), w->remoteAccepted.end(), msg) !=
                            w->remoteAccepted.end();
    }
    return findQueue(tid);
}

// A message from another process that would hand a handler one of its addresses, or data
// in a form its message does not take.
bool refused(const wire::Frame& f, const Receiver& receiver) {
    UINT msg = f.header.message;
    if (msg == kInvokeMessage) {
        return true;
    }
    switch (f.dataKind()) {
    // For these two data kinds the match between kind and message decides alone. Plain and inline
    // messages go on to the policy check, which also looks at the class and both parameters.
    case wire::DataKind::CopyData:
        return msg != WM_COPYDATA;
    case wire::DataKind::LParamBuffer:
        return msg != WM_GETTEXT && !takesStringLParam(msg);
    case wire::DataKind::None:
    case wire::DataKind::Inline:
        break;
    }
    return windowMessageRefused(receiver.className, msg, WPARAM(f.header.wParam),
                                LPARAM(f.header.lParam), receiver.accepted);
}

// Runs on the server thread and hands the message to the owning thread's queue, never calling a
// window itself. Sends that cannot be queued are answered here; queued ones are answered through
// their complete callback.
void route(const std::shared_ptr<ServerConnection>& conn, wire::Frame& f) {
    const auto& h = f.header;
    HWND hwnd = reinterpret_cast<HWND>(h.hwnd);
    Receiver receiver;
    switch (f.kind()) {
    case wire::Kind::Post:
    case wire::Kind::PostThread: {
        bool toThread = f.kind() == wire::Kind::PostThread;
        auto q = toThread ? findQueue(h.threadId) : queueOfWindow(hwnd, h.message, receiver);
        // The null test comes first because the thread branch uses q. A refused post is dropped
        // without an answer, since the posting side does not wait for one.
        bool refuse = !q || (toThread ? f.dataKind() != wire::DataKind::None ||
                                            threadMessageRefused(h.message, WPARAM(h.wParam),
                                                                 LPARAM(h.lParam),
                                                                 q->acceptsRemote(h.message))
                                      : refused(f, receiver));
        if (!refuse) {
            q->post(MSG{f.kind() == wire::Kind::Post ? hwnd : nullptr,
                        h.message,
                        static_cast<WPARAM>(h.wParam),
                        static_cast<LPARAM>(h.lParam),
                        GetTickCount(),
                        {}});
        }
        return;
    }
    case wire::Kind::Send: {
        auto q = queueOfWindow(hwnd, h.message, receiver);
        if (!q) {
            conn->reply(h.seq, wire::Status::InvalidWindow, 0, {});
            return;
        }
        if (refused(f, receiver)) {
            conn->reply(h.seq, wire::Status::Refused, 0, {});
            return;
        }
        // The sender's flag is tested here, before queueing, so a hung receiver gives an immediate
        // answer and never sees the message.
        if ((h.flags & SMTO_ABORTIFHUNG) && q->looksHung()) {
            conn->reply(h.seq, wire::Status::Hung, 0, {});
            return;
        }
        auto s = std::make_shared<SentMessage>();
        s->hwnd = hwnd;
        s->message = h.message;
        s->wParam = static_cast<WPARAM>(h.wParam);
        s->lParam = static_cast<LPARAM>(h.lParam);
        s->dataKind = f.dataKind();
        s->copyTag = h.copyTag;
        s->data = std::move(f.payload);
        if (s->dataKind == wire::DataKind::LParamBuffer) {
            if (s->message == WM_GETTEXT) {
                // The buffer is as large as what came, whatever size wParam claims.
                s->wParam = std::min<WPARAM>(s->wParam, s->data.size());
            }
            s->data.push_back(std::byte{0}); // the receiver always sees a terminated string
        }
        s->sender = MessageSender{conn->peer.pid, conn->peer.uid};
        // The queued message must not keep a dropped connection open. If the sender has
        // disconnected by the time the handler finishes, lock() gives null and the result is
        // discarded.
        std::weak_ptr<ServerConnection> weak = conn;
        std::uint64_t seq = h.seq;
        s->complete = [weak, seq](SentMessage& m, LRESULT result, bool delivered) {
            auto c = weak.lock();
            if (!c) {
                return;
            }
            std::vector<std::byte> back;
            // Only these kinds send their bytes back, as the handler may have changed them.
            // CopyData travels one way and returns an empty payload.
            if (m.dataKind == wire::DataKind::Inline ||
                m.dataKind == wire::DataKind::LParamBuffer) {
                back = std::move(m.data);
            }
            c->reply(seq, delivered ? wire::Status::Ok : wire::Status::InvalidWindow, result,
                     std::move(back));
        };
        // The queue can still turn the message away after the lookup above; answering at once
        // spares the sender its full timeout.
        if (!q->pushSent(s)) {
            conn->reply(h.seq, wire::Status::InvalidWindow, 0, {});
        }
        return;
    }
    case wire::Kind::Reply:
        return; // replies only travel on the sender's own connections
    }
}

class ServerThread : public QThread {
public:
    explicit ServerThread(int listenFd) : m_listenFd(listenFd) {}

protected:
    void run() override {
        // Created inside run() so that the notifier belongs to this thread and its event loop; the
        // lambdas then run here too, which is why m_connections has no lock.
        QSocketNotifier accepter(m_listenFd, QSocketNotifier::Read);
        QObject::connect(&accepter, &QSocketNotifier::activated, [this] { acceptOne(); });
        exec();
        // The notifiers have to be destroyed in the thread that made them, so the map is emptied
        // before run() returns and not in the destructor.
        m_connections.clear();
    }

private:
    // Members are destroyed in reverse order, so the notifier goes before this entry's hold on the
    // descriptor it watches.
    struct Entry {
        std::shared_ptr<ServerConnection> conn;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void acceptOne() {
        // Takes one connection per activation; if more are pending, the notifier fires again. The
        // listening socket does not block, so a client that has already gone cannot hold up the
        // loop.
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        auto conn = std::make_shared<ServerConnection>();
        conn->fd = fd;
        if (!peerCredentials(fd, conn->peer) || conn->peer.uid != geteuid()) {
            close(fd); // only this user's processes may send us messages
            return;
        }
        // Replies are written by the receiving threads; they block for a short while at most.
        int flags = fcntl(fd, F_GETFL);
        // Clearing O_NONBLOCK affects only the writes, because readFrom passes MSG_DONTWAIT on
        // each recv.
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        setSendTimeout(fd);
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd] { readFrom(fd); });
        m_connections[fd] = Entry{conn, std::move(notifier)};
    }

    void readFrom(int fd) {
        auto it = m_connections.find(fd);
        if (it == m_connections.end()) {
            return;
        }
        // This copy keeps the connection alive to the end of the function, even after drop() has
        // erased its entry.
        auto conn = it->second.conn;
        std::byte buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        if (n <= 0) {
            drop(it);
            return;
        }
        conn->reader.append(std::span<const std::byte>(buf, static_cast<std::size_t>(n)));
        // A stream has no message borders: one read may bring several frames or only part of one.
        // A frame of 150000 bytes needs at least three reads, and the reader holds the pieces
        // between activations.
        while (auto frame = conn->reader.next()) {
            route(conn, *frame);
        }
        if (conn->reader.failed()) {
            drop(it); // a peer that sends garbage loses its connection
        }
    }

    void drop(std::map<int, Entry>::iterator it) {
        it->second.notifier->setEnabled(false);
        // Erasing the entry may not close the descriptor, as a thread in the middle of a reply can
        // still hold the connection. The shutdown ends the traffic for both sides right away.
        shutdown(it->first, SHUT_RDWR);
        m_connections.erase(it);
    }

    int m_listenFd;
    std::map<int, Entry> m_connections;
};

ServerThread* g_server = nullptr;

void stopServer() {
    if (g_server) {
        g_server->quit();
        // Waiting until run() has returned means that no message is routed while the rest of the
        // process is taken down.
        g_server->wait();
    }
    // The process's windows cannot be reached any more: its socket and record go with it.
    unlink(socketFile(getpid()).c_str());
    unlink(publishedFile(getpid()).c_str());
}

// ---- client ----

struct ClientConnection {
    int fd{-1};
    // Tells this connection from a later one to the same pid. A send that began on generation 3
    // must not wait for its reply on generation 4, where it would never come.
    std::uint64_t generation{0};
    wire::FrameReader reader;
    // Replies read by a nested send on behalf of an outer one still waiting on this thread.
    std::map<std::uint64_t, wire::Frame> stash;
    // The seq numbers of sends on this thread that have not returned yet. Replies with other
    // numbers are thrown away.
    std::set<std::uint64_t> waiting;
};

struct ClientConnections {
    std::map<pid_t, ClientConnection> byPid;
    // One counter serves all peers of the thread. As connections are never shared between threads,
    // a number is unique on each of them.
    std::uint64_t seq{0};
    std::uint64_t generation{0};
    ~ClientConnections() {
        for (auto& [pid, c] : byPid) {
            close(c.fd);
        }
    }
    void drop(pid_t pid) {
        auto it = byPid.find(pid);
        if (it != byPid.end()) {
            close(it->second.fd);
            byPid.erase(it);
        }
    }
};
thread_local ClientConnections t_clients;

// The returned pointer stays valid until drop() for that pid, since map nodes do not move when
// others are added. A cached connection is not tested here; a dead one shows up when deliverFrame
// writes to it.
ClientConnection* connectionTo(pid_t pid) {
    auto it = t_clients.byPid.find(pid);
    if (it != t_clients.byPid.end()) {
        return &it->second;
    }
    sockaddr_un addr;
    int dirFd = -1;
    if (!socketAddress(socketFile(pid), addr, dirFd)) {
        return nullptr;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int rc = fd < 0 ? -1 : connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (dirFd >= 0) {
        close(dirFd);
    }
    ucred peer{};
    // The socket must be served by the process the handle names, running as us.
    if (rc != 0 || !peerCredentials(fd, peer) || peer.uid != geteuid() || peer.pid != pid) {
        if (fd >= 0) {
            close(fd);
        }
        return nullptr;
    }
    setSendTimeout(fd);
    // The entry is made only after all checks have passed, so a failed attempt leaves nothing in
    // the map and the next call tries again.
    auto& c = t_clients.byPid[pid];
    c.fd = fd;
    c.generation = ++t_clients.generation;
    return &c;
}

bool deliverFrame(pid_t pid, const std::vector<std::byte>& bytes) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        ClientConnection* c = connectionTo(pid);
        if (!c) {
            return false;
        }
        if (writeAll(c->fd, bytes)) {
            return true;
        }
        // Dropping also ends outer sends still waiting on the old connection: their generation no
        // longer matches, and they report the receiver as gone.
        t_clients.drop(pid); // a restarted peer: try a fresh connection once
    }
    return false;
}

} // namespace

void startTransport() {
    static std::once_flag once;
    // A failed setup returns normally, so it counts as done and later calls do not try again.
    std::call_once(once, [] {
        ensureApplication();
        fs::path path = socketFile(getpid());
        // bind fails if the file already exists, for instance when an earlier process with the
        // same pid left it behind.
        unlink(path.c_str());
        sockaddr_un addr;
        int dirFd = -1;
        if (!socketAddress(path, addr, dirFd)) {
            return;
        }
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // The folder is the user's alone (0700), so the socket's mode before the chmod below
        // opens it to nobody; the process-wide umask is left alone, other threads run.
        int rc = fd < 0 ? -1 : bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        if (dirFd >= 0) {
            close(dirFd);
        }
        if (rc != 0 || listen(fd, 64) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            return;
        }
        chmod(path.c_str(), 0600);
        g_server = new ServerThread(fd);
        g_server->start();
        qAddPostRoutine(stopServer);
    });
}

namespace transport {

// True means that the frame was written to the socket, not that a window took it: the receiving
// side sends no answer to a post.
bool post(pid_t pid, const wire::Frame& frame) {
    if (!deliverFrame(pid, wire::encode(frame))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// Sends the request and waits for the reply with the same seq, running messages sent to this
// thread in the meantime. Handlers may call send again, so calls nest on one connection and each
// round checks that it still exists.
Outcome send(pid_t pid, wire::Frame& request, DWORD timeoutMs, std::vector<std::byte>* dataBack) {
    request.header.kind = static_cast<std::uint32_t>(wire::Kind::Send);
    const std::uint64_t seq = request.header.seq = ++t_clients.seq;
    request.header.timeoutMs = timeoutMs;
    if (!deliverFrame(pid, wire::encode(request))) {
        return Outcome{false, 0, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)};
    }
    // Read after delivery, because deliverFrame may have replaced the connection. From here on
    // current() gives null as soon as this exact connection is gone.
    const std::uint64_t generation = t_clients.byPid[pid].generation;
    auto current = [&]() -> ClientConnection* {
        auto it = t_clients.byPid.find(pid);
        return it != t_clients.byPid.end() && it->second.generation == generation ? &it->second
                                                                                  : nullptr;
    };
    const Outcome gone{false, 0, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)};
    auto me = currentQueue();
    base::Deadline deadline(timeoutMs);
    current()->waiting.insert(seq);
    // Every way out of the loop is a break, so the matching decrement after it is always reached.
    ++me->sendDepth;
    Outcome out{false, 0, static_cast<DWORD>(ERROR_TIMEOUT)};
    for (;;) {
        ClientConnection* c = current();
        if (!c) {
            out = gone; // a nested send found the receiver gone
            break;
        }
        std::optional<wire::Frame> reply;
        // A nested send may already have read this reply from the socket, so the stash is searched
        // before the stream.
        if (auto it = c->stash.find(seq); it != c->stash.end()) {
            reply = std::move(it->second);
            c->stash.erase(it);
        }
        // Uses up the frames already buffered before any waiting, since the socket would not
        // signal again for bytes that have been read.
        while (!reply) {
            auto f = c->reader.next();
            if (!f) {
                break;
            }
            if (f->kind() != wire::Kind::Reply) {
                continue;
            }
            if (f->header.seq == seq) {
                reply = std::move(f);
            } else if (c->waiting.count(f->header.seq)) {
                c->stash[f->header.seq] = std::move(*f);
            } // else: the late reply of a send that timed out
        }
        if (reply) {
            auto status = static_cast<wire::Status>(reply->header.flags);
            if (status == wire::Status::Ok) {
                out = Outcome{true, reply->header.result, 0};
                // The payload is handed over only on success; after a refusal or timeout the
                // caller's buffer is unchanged.
                if (dataBack) {
                    *dataBack = std::move(reply->payload);
                }
            } else {
                out = status == wire::Status::Hung      ? Outcome{false, 0, ERROR_TIMEOUT}
                      : status == wire::Status::Refused ? Outcome{false, 0, ERROR_ACCESS_DENIED}
                                                        : gone;
            }
            break;
        }
        if (c->reader.failed()) {
            t_clients.drop(pid);
            out = gone;
            break;
        }
        // Without this, two threads sending to each other would both wait until their timeouts.
        me->deliverSent();
        // A handler run just now may have sent to the same peer and dropped the connection, which
        // frees c. Going back to the top reports that without touching c again.
        if (!current()) {
            continue;
        }
        if (deadline.expired()) {
            break;
        }
        int fd = c->fd;
        // The wait also ends when the queue needs attention, so the socket may have nothing to
        // read. EAGAIN then simply leads to another round.
        if (me->waitWake(deadline.remaining(), fd) && current()) {
            std::byte buf[65536];
            ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                t_clients.drop(pid); // the receiver went away
                out = gone;
                break;
            }
            if (n > 0) {
                c->reader.append(std::span<const std::byte>(buf, static_cast<std::size_t>(n)));
            }
        }
    }
    // If the connection was replaced, its waiting set and stash went with it. Otherwise the number
    // is removed here: when send 7 times out, a later reply 7 is no longer in waiting and is
    // discarded, not stashed for good.
    if (ClientConnection* c = current()) {
        c->waiting.erase(seq);
        c->stash.erase(seq);
    }
    --me->sendDepth;
    return out;
}

} // namespace transport
} // namespace orvia::window
