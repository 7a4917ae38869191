// Mailslots on Unix datagram sockets. A receiver thread moves datagrams from the socket
// into the mailslot's queue at once: the socket's own queue holds only a few datagrams, and
// writers must not wait for the reader. Messages from another user are dropped.
#include "platform/kernel/mailslot.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/object_names.h"
#include "platform/kernel/stream_object.h"
#include "platform/kernel/unix_socket.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace orvia::kernel {
namespace {

// What one mailslot keeps in memory before writers have to wait for the reader.
constexpr std::size_t kQueueLimit = 16 * 1024 * 1024;
// How long a writer waits for room before the write fails.
constexpr int kWriteTimeoutSeconds = 5;

struct Message {
    std::vector<std::uint8_t> bytes;
    PeerCredentials sender;
};

class MailslotServer : public StreamObject {
public:
    MailslotServer(fs::path path, int lockFd, int socketFd, DWORD maxMessageSize, DWORD readTimeout)
        : m_path(std::move(path)), m_lockFd(lockFd), m_socket(socketFd),
          m_stop(::eventfd(0, EFD_CLOEXEC)), m_maxMessageSize(maxMessageSize),
          m_readTimeout(readTimeout) {
        m_receiver = std::thread([this] { receive(); });
    }

    ~MailslotServer() override {
        std::uint64_t one = 1;
        (void)!::write(m_stop, &one, sizeof one);
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_receiver.join();
        releaseName(m_path, m_lockFd);
        ::close(m_socket);
        ::close(m_stop);
    }

    BOOL read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
        BOOL ok = take(buffer, size, done);
        return complete(overlapped, ok, *done);
    }

    BOOL write(const void*, DWORD, DWORD* done, OVERLAPPED* overlapped) override {
        *done = 0;
        SetLastError(ERROR_ACCESS_DENIED);
        return complete(overlapped, FALSE, 0);
    }

    BOOL take(void* buffer, DWORD size, DWORD* done) {
        std::unique_lock guard(m_lock);
        base::Deadline deadline(m_readTimeout);
        auto ready = [this] { return !m_queue.empty(); };
        if (deadline.infinite()) {
            m_changed.wait(guard, ready);
        } else if (!m_changed.wait_until(guard, deadline.at(), ready)) {
            *done = 0;
            SetLastError(ERROR_SEM_TIMEOUT);
            return FALSE;
        }
        Message& next = m_queue.front();
        if (next.bytes.size() > size) {
            *done = 0; // the message stays for a read with a larger buffer
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        if (!next.bytes.empty()) {
            std::memcpy(buffer, next.bytes.data(), next.bytes.size());
        }
        *done = DWORD(next.bytes.size());
        m_lastSender = next.sender;
        m_queuedBytes -= next.bytes.size();
        m_queue.pop_front();
        m_changed.notify_all();
        return TRUE;
    }

    void info(DWORD* maxMessageSize, DWORD* nextSize, DWORD* count, DWORD* readTimeout) {
        std::lock_guard guard(m_lock);
        if (maxMessageSize) {
            *maxMessageSize = m_maxMessageSize;
        }
        if (nextSize) {
            *nextSize = m_queue.empty() ? MAILSLOT_NO_MESSAGE : DWORD(m_queue.front().bytes.size());
        }
        if (count) {
            *count = DWORD(m_queue.size());
        }
        if (readTimeout) {
            *readTimeout = m_readTimeout;
        }
    }

    void setReadTimeout(DWORD readTimeout) {
        std::lock_guard guard(m_lock);
        m_readTimeout = readTimeout;
    }

    PeerCredentials lastSender() {
        std::lock_guard guard(m_lock);
        return m_lastSender;
    }

private:
    void receive() {
        const uid_t self = ::getuid();
        for (;;) {
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [this] { return m_stopping || m_queuedBytes < kQueueLimit; });
                if (m_stopping) {
                    return;
                }
            }
            if (!waitReadable(m_socket, base::Deadline(INFINITE), m_stop)) {
                return; // stopping
            }
            ssize_t length = ::recv(m_socket, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (length < 0) {
                continue;
            }
            Message message;
            message.bytes.resize(std::size_t(length));
            iovec io{message.bytes.data(), message.bytes.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr header{};
            header.msg_iov = &io;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            if (::recvmsg(m_socket, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) < 0) {
                continue;
            }
            bool known = false;
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                    ucred cred;
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    message.sender = {cred.pid, cred.uid};
                    known = true;
                }
            }
            if (!known || message.sender.uid != self ||
                (m_maxMessageSize != 0 && message.bytes.size() > m_maxMessageSize)) {
                continue;
            }
            std::lock_guard guard(m_lock);
            m_queuedBytes += message.bytes.size();
            m_queue.push_back(std::move(message));
            m_changed.notify_all();
        }
    }

    fs::path m_path;
    int m_lockFd;
    int m_socket;
    int m_stop;
    const DWORD m_maxMessageSize;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Message> m_queue;
    std::size_t m_queuedBytes{0};
    DWORD m_readTimeout;
    PeerCredentials m_lastSender;
    bool m_stopping{false};
    std::thread m_receiver;
};

class MailslotClient : public StreamObject {
public:
    explicit MailslotClient(int fd) : m_socket(fd) {}
    ~MailslotClient() override { ::close(m_socket); }

    BOOL read(void*, DWORD, DWORD* done, OVERLAPPED* overlapped) override {
        *done = 0;
        SetLastError(ERROR_ACCESS_DENIED);
        return complete(overlapped, FALSE, 0);
    }

    BOOL write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
        BOOL ok = send(data, size, done);
        return complete(overlapped, ok, *done);
    }

    BOOL send(const void* data, DWORD size, DWORD* done) {
        *done = 0;
        ssize_t sent;
        do {
            sent = ::send(m_socket, data, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) {
            SetLastError(errno == EAGAIN         ? ERROR_TIMEOUT
                         : errno == EMSGSIZE     ? ERROR_INVALID_PARAMETER
                         : errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
                                                 : base::errorFromErrno(errno));
            return FALSE;
        }
        *done = DWORD(sent);
        return TRUE;
    }

private:
    int m_socket;
};

} // namespace

HANDLE openMailslotClient(const char* name) {
    auto path = socketPathFor(name, "mailslot");
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    int fd = connectSocket(*path, SOCK_DGRAM);
    if (fd < 0) {
        SetLastError(errno == ENOENT || errno == ECONNREFUSED ? ERROR_FILE_NOT_FOUND
                                                              : base::errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    int buffer = 4 * 1024 * 1024; // the kernel caps it at its maximum
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    timeval timeout{kWriteTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return base::registerHandle(std::make_shared<MailslotClient>(fd));
}

BOOL GetMailslotSender(HANDLE handle, DWORD* processId, DWORD* userId) {
    auto server = base::handleAs<MailslotServer>(handle);
    if (!server) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PeerCredentials sender = server->lastSender();
    copyCredentials(sender, processId, userId);
    return TRUE;
}

} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateMailslot(LPCSTR name, DWORD maxMessageSize, DWORD readTimeout, LPSECURITY_ATTRIBUTES) {
    auto path = socketPathFor(name, "mailslot");
    if (!path) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    int lockFd = claimName(*path);
    if (lockFd < 0) {
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : orvia::base::errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    int fd = bindSocket(*path, SOCK_DGRAM);
    int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        abandonServer(*path, lockFd, fd);
        return INVALID_HANDLE_VALUE;
    }
    int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    auto server = std::make_shared<MailslotServer>(*path, lockFd, fd, maxMessageSize, readTimeout);
    SetLastError(ERROR_SUCCESS);
    return orvia::base::registerHandle(server);
}

BOOL GetMailslotInfo(HANDLE handle, LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount,
                     LPDWORD readTimeout) {
    auto server = orvia::base::handleAs<MailslotServer>(handle);
    if (!server) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    server->info(maxMessageSize, nextSize, messageCount, readTimeout);
    return TRUE;
}

BOOL SetMailslotInfo(HANDLE handle, DWORD readTimeout) {
    auto server = orvia::base::handleAs<MailslotServer>(handle);
    if (!server) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    server->setReadTimeout(readTimeout);
    return TRUE;
}
