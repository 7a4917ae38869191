// Named pipe servers and clients. Each pipe name served by this process has a listener: a
// seqpacket socket and a thread that answers connecting clients, handing each to a free
// instance (or answering "busy") and answering WaitNamedPipe's probes.
#include "platform/kernel/named_pipe.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/object_names.h"
#include "platform/kernel/pipe_end.h"
#include "platform/kernel/pipe_protocol.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::kernel {
namespace {

constexpr DWORD kStatusPending = 0x103;
// How long either side waits for the other's half of the handshake.
constexpr DWORD kHandshakeMs = 5000;
constexpr DWORD kDefaultWaitMs = 50;

class PipeInstance;

class PipeListener {
public:
    PipeListener(fs::path path, int lockFd, int socketFd, DWORD pipeMode, DWORD maxInstances,
                 DWORD defaultTimeout)
        : path(std::move(path)), pipeMode(pipeMode), maxInstances(maxInstances),
          defaultTimeout(defaultTimeout), m_lockFd(lockFd), m_socket(socketFd),
          m_stop(::eventfd(0, EFD_CLOEXEC)) {
        m_thread = std::thread([this] { serve(); });
    }
    ~PipeListener();

    const fs::path path;
    const DWORD pipeMode;
    const DWORD maxInstances;
    const DWORD defaultTimeout;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<PipeInstance*> instances; // in creation order; the first free one connects

private:
    void serve();
    void answer(int fd);

    int m_lockFd;
    int m_socket;
    int m_stop;
    std::thread m_thread;
};

class PipeInstance : public PipeEnd {
public:
    PipeInstance(std::shared_ptr<PipeListener> listener, bool canRead, bool canWrite)
        : PipeEnd(listener->pipeMode & PIPE_TYPE_MESSAGE,
                  listener->pipeMode & PIPE_READMODE_MESSAGE, canRead, canWrite),
          m_listener(std::move(listener)) {}

    ~PipeInstance() override {
        std::lock_guard guard(m_listener->lock);
        auto& list = m_listener->instances;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // Called by the listener's thread with the listener locked.
    bool isFree() const { return !m_taken; }
    bool take(int fd, const PeerCredentials& peer, const PipeReply& reply) {
        if (!attachAfter(fd, peer, &reply, sizeof reply)) {
            return false;
        }
        m_taken = true;
        if (m_overlapped != nullptr) {
            m_overlapped->Internal = 0;
            m_overlapped->InternalHigh = 0;
            if (m_overlapped->hEvent != nullptr) {
                SetEvent(m_overlapped->hEvent);
            }
            m_overlapped = nullptr;
        }
        return true;
    }

    BOOL connect(OVERLAPPED* overlapped) {
        std::unique_lock guard(m_listener->lock);
        if (m_taken) {
            SetLastError(ERROR_PIPE_CONNECTED);
            return FALSE;
        }
        if (overlapped != nullptr) {
            overlapped->Internal = kStatusPending;
            if (overlapped->hEvent != nullptr) {
                ResetEvent(overlapped->hEvent);
            }
            m_overlapped = overlapped;
            SetLastError(ERROR_IO_PENDING);
            return FALSE;
        }
        m_listener->changed.wait(guard, [this] { return m_taken; });
        return TRUE;
    }

    BOOL disconnect() {
        detach();
        std::lock_guard guard(m_listener->lock);
        m_taken = false;
        m_overlapped = nullptr;
        return TRUE;
    }

protected:
    DWORD notConnectedError() const override { return ERROR_PIPE_LISTENING; }

private:
    std::shared_ptr<PipeListener> m_listener;
    // Guarded by the listener's lock.
    bool m_taken{false}; // a client was handed to this instance
    OVERLAPPED* m_overlapped{nullptr};
};

class PipeClient : public PipeEnd {
public:
    PipeClient(int fd, const PeerCredentials& server, bool messageType, DWORD access)
        : PipeEnd(messageType, false, accessReads(access), accessWrites(access)) {
        attach(fd, server);
    }

protected:
    DWORD notConnectedError() const override { return ERROR_PIPE_NOT_CONNECTED; }
};

struct ListenerRegistry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<PipeListener>> listeners;
};

ListenerRegistry& registry() {
    static auto* r = new ListenerRegistry;
    return *r;
}

PipeListener::~PipeListener() {
    std::uint64_t one = 1;
    (void)!::write(m_stop, &one, sizeof one);
    m_thread.join();
    // Under the registry lock, so that a new CreateNamedPipe of this name waits until the
    // name is free again.
    auto& r = registry();
    std::lock_guard guard(r.lock);
    if (auto it = r.listeners.find(path.string());
        it != r.listeners.end() && it->second.expired()) {
        r.listeners.erase(it);
    }
    ::close(m_socket);
    releaseName(path, m_lockFd);
    ::close(m_stop);
}

void PipeListener::serve() {
    for (;;) {
        if (!waitReadable(m_socket, base::Deadline(INFINITE), m_stop)) {
            return;
        }
        int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            answer(fd);
        }
    }
}

void PipeListener::answer(int fd) {
    PeerCredentials peer;
    PipeRequest raw{};
    std::optional<PipeRequest> request;
    if (peerCredentials(fd, peer) && peer.uid == ::getuid() &&
        waitReadable(fd, base::Deadline(kHandshakeMs), m_stop)) {
        ssize_t n = ::recv(fd, &raw, sizeof raw, MSG_DONTWAIT);
        request = parsePipeRequest(&raw, n > 0 ? std::size_t(n) : 0);
    }
    if (!request) {
        ::close(fd);
        return;
    }
    PipeReply reply{};
    reply.magic = kPipeMagic;
    reply.pipeMode = pipeMode & PIPE_TYPE_MESSAGE;
    reply.defaultTimeout = defaultTimeout;
    std::lock_guard guard(lock);
    auto free = std::find_if(instances.begin(), instances.end(),
                             [](PipeInstance* instance) { return instance->isFree(); });
    bool connect = request->kind == std::uint8_t(PipeRequestKind::Connect);
    reply.status = std::uint8_t(free == instances.end() ? PipeReplyStatus::Busy
                                : connect               ? PipeReplyStatus::Connected
                                                        : PipeReplyStatus::Free);
    if (reply.status == std::uint8_t(PipeReplyStatus::Connected)) {
        // The reply goes first, so that it precedes anything the server writes.
        if ((*free)->take(fd, peer, reply)) {
            changed.notify_all();
            return;
        }
    } else {
        ::send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
}

// Connects to the pipe's listener and sends a request; the reply or a Win32 error.
struct Handshake {
    int fd{-1};
    PipeReply reply{};
    PeerCredentials server;
    DWORD error{ERROR_SUCCESS};
};

Handshake handshake(const fs::path& path, PipeRequestKind kind) {
    Handshake h;
    h.fd = connectSocket(path, SOCK_SEQPACKET);
    if (h.fd < 0) {
        h.error = errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
                  : errno == EAGAIN                        ? ERROR_PIPE_BUSY
                                                           : base::errorFromErrno(errno);
        return h;
    }
    PipeRequest request{kPipeMagic, std::uint8_t(kind), {}};
    std::optional<PipeReply> reply;
    if (!peerCredentials(h.fd, h.server) || h.server.uid != ::getuid()) {
        h.error = ERROR_ACCESS_DENIED;
    } else if (::send(h.fd, &request, sizeof request, MSG_NOSIGNAL) != sizeof request) {
        h.error = ERROR_PIPE_BUSY;
    } else if (!waitReadable(h.fd, base::Deadline(kHandshakeMs))) {
        h.error = ERROR_PIPE_BUSY; // the server does not answer
    } else {
        PipeReply raw{};
        ssize_t n = ::recv(h.fd, &raw, sizeof raw, MSG_DONTWAIT);
        reply = parsePipeReply(&raw, n > 0 ? std::size_t(n) : 0);
        // A listener that closes without a reply is going away or refused us.
        h.error = reply ? ERROR_SUCCESS : ERROR_PIPE_BUSY;
    }
    if (h.error != ERROR_SUCCESS) {
        ::close(h.fd);
        h.fd = -1;
        return h;
    }
    h.reply = *reply;
    return h;
}

std::shared_ptr<PipeEnd> pipeEnd(HANDLE handle) {
    return base::handleAs<PipeEnd>(handle);
}

} // namespace

HANDLE openPipeClient(const char* name, DWORD desiredAccess) {
    auto path = socketPathFor(name, "pipe");
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    Handshake h = handshake(*path, PipeRequestKind::Connect);
    if (h.fd >= 0 && h.reply.status != std::uint8_t(PipeReplyStatus::Connected)) {
        ::close(h.fd);
        h.fd = -1;
        h.error = ERROR_PIPE_BUSY;
    }
    if (h.fd < 0) {
        SetLastError(h.error);
        return INVALID_HANDLE_VALUE;
    }
    auto client = std::make_shared<PipeClient>(h.fd, h.server, h.reply.pipeMode & PIPE_TYPE_MESSAGE,
                                               desiredAccess);
    SetLastError(ERROR_SUCCESS);
    return base::registerHandle(client);
}

BOOL GetNamedPipePeerCredentials(HANDLE handle, DWORD* processId, DWORD* userId) {
    auto end = pipeEnd(handle);
    if (!end) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PeerCredentials peer;
    if (!end->peer(peer)) {
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return FALSE;
    }
    copyCredentials(peer, processId, userId);
    return TRUE;
}

} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateNamedPipe(LPCSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD,
                       DWORD, DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES) {
    auto path = socketPathFor(name, "pipe");
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    DWORD direction = openMode & PIPE_ACCESS_DUPLEX;
    if (direction == 0 || maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES ||
        (pipeMode & PIPE_NOWAIT) ||
        ((pipeMode & PIPE_READMODE_MESSAGE) && !(pipeMode & PIPE_TYPE_MESSAGE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<PipeListener> listener;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        if (auto it = r.listeners.find(path->string()); it != r.listeners.end()) {
            listener = it->second.lock();
        }
        if (listener) {
            std::lock_guard instancesGuard(listener->lock);
            if (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            if (listener->instances.size() >= listener->maxInstances) {
                SetLastError(ERROR_PIPE_BUSY);
                return INVALID_HANDLE_VALUE;
            }
        } else {
            int lockFd = claimName(*path);
            if (lockFd < 0) {
                SetLastError(errno == EEXIST ? ERROR_ACCESS_DENIED
                                             : orvia::base::errorFromErrno(errno));
                return INVALID_HANDLE_VALUE;
            }
            int fd = bindSocket(*path, SOCK_SEQPACKET);
            if (fd < 0 || ::listen(fd, 64) != 0) {
                abandonServer(*path, lockFd, fd);
                return INVALID_HANDLE_VALUE;
            }
            listener = std::make_shared<PipeListener>(*path, lockFd, fd, pipeMode, maxInstances,
                                                      defaultTimeOut == 0 ? kDefaultWaitMs
                                                                          : defaultTimeOut);
            r.listeners[path->string()] = listener;
        }
    }
    auto instance = std::make_shared<PipeInstance>(listener, direction & PIPE_ACCESS_INBOUND,
                                                   direction & PIPE_ACCESS_OUTBOUND);
    {
        std::lock_guard guard(listener->lock);
        listener->instances.push_back(instance.get());
    }
    SetLastError(ERROR_SUCCESS);
    return orvia::base::registerHandle(instance);
}

BOOL ConnectNamedPipe(HANDLE handle, LPOVERLAPPED overlapped) {
    auto instance = orvia::base::handleAs<PipeInstance>(handle);
    if (!instance) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return instance->connect(overlapped);
}

BOOL DisconnectNamedPipe(HANDLE handle) {
    auto instance = orvia::base::handleAs<PipeInstance>(handle);
    if (!instance) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return instance->disconnect();
}

BOOL WaitNamedPipe(LPCSTR name, DWORD timeOut) {
    auto path = socketPathFor(name, "pipe");
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::optional<orvia::base::Deadline> deadline;
    if (timeOut != NMPWAIT_USE_DEFAULT_WAIT) {
        deadline.emplace(timeOut);
    }
    orvia::base::PollBackoff backoff;
    for (;;) {
        Handshake h = handshake(*path, PipeRequestKind::Probe);
        if (h.fd < 0 && h.error != ERROR_PIPE_BUSY) {
            SetLastError(h.error);
            return FALSE;
        }
        if (h.fd >= 0) {
            ::close(h.fd);
            if (h.reply.status == std::uint8_t(PipeReplyStatus::Free)) {
                return TRUE;
            }
            if (!deadline) {
                deadline.emplace(h.reply.defaultTimeout);
            }
        }
        if (!deadline) {
            deadline.emplace(kDefaultWaitMs);
        }
        if (deadline->expired()) {
            SetLastError(ERROR_SEM_TIMEOUT);
            return FALSE;
        }
        backoff.pause();
    }
}

BOOL SetNamedPipeHandleState(HANDLE handle, LPDWORD mode, LPDWORD maxCollectionCount,
                             LPDWORD collectDataTimeout) {
    auto end = pipeEnd(handle);
    if (!end) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (maxCollectionCount != nullptr || collectDataTimeout != nullptr ||
        (mode != nullptr && (*mode & PIPE_NOWAIT)) ||
        (mode != nullptr && (*mode & PIPE_READMODE_MESSAGE) && !end->messageType())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (mode != nullptr) {
        end->setReadMessages(*mode & PIPE_READMODE_MESSAGE);
    }
    return TRUE;
}

BOOL TransactNamedPipe(HANDLE handle, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                       DWORD outBufferSize, LPDWORD bytesRead, LPOVERLAPPED) {
    auto end = pipeEnd(handle);
    if (!end) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    BOOL ok = end->transact(inBuffer, inBufferSize, outBuffer, outBufferSize, &done);
    if (bytesRead) {
        *bytesRead = done;
    }
    return ok;
}

BOOL CallNamedPipe(LPCSTR name, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                   DWORD outBufferSize, LPDWORD bytesRead, DWORD timeOut) {
    HANDLE pipe = openPipeClient(name, GENERIC_READ | GENERIC_WRITE);
    if (pipe == INVALID_HANDLE_VALUE && GetLastError() == DWORD(ERROR_PIPE_BUSY)) {
        if (!WaitNamedPipe(name, timeOut)) {
            return FALSE;
        }
        pipe = openPipeClient(name, GENERIC_READ | GENERIC_WRITE);
    }
    if (pipe == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    BOOL ok = SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
              TransactNamedPipe(pipe, inBuffer, inBufferSize, outBuffer, outBufferSize, bytesRead,
                                nullptr);
    DWORD error = GetLastError();
    CloseHandle(pipe);
    SetLastError(error);
    return ok;
}

BOOL PeekNamedPipe(HANDLE handle, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                   LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage) {
    auto end = pipeEnd(handle);
    if (!end) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return end->peek(buffer, buffer ? bufferSize : 0, bytesRead, totalBytesAvail,
                     bytesLeftThisMessage);
}

namespace {

// The process at the other end, asked of the end this side must be (the server's instance for
// the client's id, the client for the server's).
template <class End> BOOL peerProcessId(HANDLE handle, ULONG* processId) {
    if (!orvia::base::handleAs<End>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD pid = 0;
    if (!GetNamedPipePeerCredentials(handle, &pid, nullptr)) {
        return FALSE;
    }
    *processId = pid;
    return TRUE;
}

} // namespace

BOOL GetNamedPipeClientProcessId(HANDLE handle, ULONG* clientProcessId) {
    return peerProcessId<PipeInstance>(handle, clientProcessId);
}

BOOL GetNamedPipeServerProcessId(HANDLE handle, ULONG* serverProcessId) {
    return peerProcessId<PipeClient>(handle, serverProcessId);
}
