// Reading and writing a connected named pipe over a seqpacket socket.
#include "platform/kernel/pipe_end.h"

#include "platform/base/errors.h"
#include "platform/kernel/pipe_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::kernel {
namespace {

// Byte pipes go out in pieces of this size; a message goes out whole.
constexpr std::size_t kBytePiece = 64 * 1024;

} // namespace

// Closes the socket without taking a lock, so no other thread may still be inside a method when
// the object is destroyed.
PipeEnd::~PipeEnd() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Takes over fd, which detach or the destructor later closes. Descriptor and peer change under one
// lock, so peer() cannot pair one client's socket with another's credentials.
void PipeEnd::attach(int fd, const PeerCredentials& peer) {
    std::lock_guard guard(m_stateLock);
    m_fd = fd;
    m_peer = peer;
}

bool PipeEnd::attachAfter(int fd, const PeerCredentials& peer, const void* greeting,
                          std::size_t size) {
    // Attached before the greeting goes out, since the client may act as soon as it has
    // it; held for writing until then, so that the greeting comes first on the socket.
    std::lock_guard guard(m_writeLock);
    attach(fd, peer);
    // MSG_DONTWAIT keeps a full socket buffer from blocking here with m_writeLock held; it counts
    // as a failure instead.
    if (::send(fd, greeting, size, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(size)) {
        return true;
    }
    std::lock_guard state(m_stateLock);
    m_fd = -1; // the caller closes it
    m_peer = {};
    return false;
}

void PipeEnd::detach() {
    int fd;
    {
        // This lock must be released before the I/O locks are taken: a reader or writer holds its
        // own lock while currentFd waits for this one, so keeping it would deadlock.
        std::lock_guard guard(m_stateLock);
        fd = m_fd;
        if (fd < 0) {
            return;
        }
        ::shutdown(fd, SHUT_RDWR); // wakes a read or write blocked on it
    }
    // Waits until the woken read and write have left. Closing earlier would let the kernel reuse
    // the descriptor number while a blocked call still works with it.
    std::scoped_lock io(m_readLock, m_writeLock);
    std::lock_guard guard(m_stateLock);
    ::close(m_fd);
    m_fd = -1;
    m_peer = {};
    m_queue.clear();
    m_frontOffset = 0;
    m_ended = false;
}

bool PipeEnd::connected() {
    std::lock_guard guard(m_stateLock);
    return m_fd >= 0;
}

// The number stays usable for I/O only while the caller holds m_readLock or m_writeLock, since
// detach takes both before closing it.
int PipeEnd::currentFd() {
    std::lock_guard guard(m_stateLock);
    return m_fd;
}

bool PipeEnd::peer(PeerCredentials& peer) {
    std::lock_guard guard(m_stateLock);
    peer = m_peer;
    return m_fd >= 0;
}

// Moves one packet from the socket to the back of m_queue, without its header byte. The caller
// holds m_readLock. With wait set, false means the stream has ended; without it, false can also
// mean that nothing is waiting. Packets queued before the end stay readable.
bool PipeEnd::receive(int fd, bool wait) {
    if (m_ended) {
        return false;
    }
    int flags = wait ? 0 : MSG_DONTWAIT;
    ssize_t length;
    do {
        // MSG_PEEK with MSG_TRUNC gives the full length of the next packet without taking it, so
        // the buffer can be sized exactly; a seqpacket read into a shorter one would lose the
        // rest.
        length = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | flags);
    } while (length < 0 && errno == EINTR);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return false;
    }
    if (length <= 0) {
        m_ended = true; // every packet has its header byte: 0 is the end of the stream
        return false;
    }
    std::vector<std::uint8_t> packet(std::size_t(length), 0);
    if (::recv(fd, packet.data(), packet.size(), MSG_DONTWAIT) != length ||
        packet[0] != kPipeDataPacket) {
        m_ended = true; // not our peer's framing: treat the pipe as broken
        return false;
    }
    packet.erase(packet.begin());
    m_queue.push_back(std::move(packet));
    return true;
}

// m_frontOffset counts bytes already taken from the front message, so it must be 0 whenever the
// queue is empty or this subtraction wraps around.
std::size_t PipeEnd::queuedBytes() const {
    std::size_t total = 0;
    for (const auto& message : m_queue) {
        total += message.size();
    }
    return total - m_frontOffset;
}

// done must not be null here or in write, as it is dereferenced on every path.
BOOL PipeEnd::read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    BOOL ok = receiveInto(buffer, size, done);
    return complete(overlapped, ok, *done);
}

BOOL PipeEnd::write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
    BOOL ok = send(data, size, done);
    return complete(overlapped, ok, *done);
}

BOOL PipeEnd::receiveInto(void* buffer, DWORD size, DWORD* done) {
    *done = 0;
    if (!m_canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard guard(m_readLock);
    int fd = currentFd();
    if (fd < 0) {
        SetLastError(notConnectedError());
        return FALSE;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (m_readMessages) {
        if (m_queue.empty() && !receive(fd, true)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
        auto& message = m_queue.front();
        std::size_t left = message.size() - m_frontOffset;
        std::size_t n = std::min<std::size_t>(left, size);
        if (n > 0) {
            std::memcpy(out, message.data() + m_frontOffset, n);
        }
        *done = DWORD(n);
        // A 10-byte message read with a 4-byte buffer gives 4 bytes and ERROR_MORE_DATA, then 4
        // more the same way, then 2 with TRUE. A buffer of exactly the remaining size succeeds at
        // once.
        if (n < left) {
            m_frontOffset += n; // the rest comes with the next reads
            SetLastError(ERROR_MORE_DATA);
            return FALSE;
        }
        m_queue.pop_front();
        m_frontOffset = 0;
        return TRUE;
    }
    // Byte mode: wait for some data, then take whatever has arrived, up to the buffer size.
    while (queuedBytes() == 0) {
        if (!m_queue.empty()) {
            m_queue.pop_front(); // an empty message carries no bytes
            m_frontOffset = 0;
            continue;
        }
        if (!receive(fd, true)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
    }
    // Does not wait: the caller already has at least one byte to return, so an empty socket or an
    // ended stream just stops the collecting.
    while (queuedBytes() < size && receive(fd, false)) {
    }
    std::size_t copied = 0;
    // With messages of 3 and 5 bytes queued and a 6-byte buffer, this copies 3 and 3, leaving the
    // second message at the front with m_frontOffset 3.
    while (copied < size && !m_queue.empty()) {
        auto& message = m_queue.front();
        std::size_t n = std::min<std::size_t>(message.size() - m_frontOffset, size - copied);
        std::memcpy(out + copied, message.data() + m_frontOffset, n);
        copied += n;
        m_frontOffset += n;
        if (m_frontOffset == message.size()) {
            m_queue.pop_front();
            m_frontOffset = 0;
        }
    }
    *done = DWORD(copied);
    return TRUE;
}

BOOL PipeEnd::send(const void* data, DWORD size, DWORD* done) {
    *done = 0;
    if (!m_canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard guard(m_writeLock);
    int fd = currentFd();
    if (fd < 0) {
        SetLastError(notConnectedError());
        return FALSE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t sent = 0;
    // Runs at least once, so a zero-size write still sends a packet holding only the header. On a
    // byte pipe 150000 bytes go out as 65536, 65536 and 18928; if the second piece fails, done
    // reports 65536.
    do {
        std::size_t piece = m_messageType ? size : std::min<std::size_t>(size - sent, kBytePiece);
        std::uint8_t header = kPipeDataPacket;
        iovec io[2] = {{&header, 1}, {const_cast<std::uint8_t*>(bytes + sent), piece}};
        msghdr message{};
        message.msg_iov = io;
        message.msg_iovlen = piece > 0 ? 2 : 1;
        ssize_t rc;
        do {
            rc = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            SetLastError(errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA
                         : errno == EMSGSIZE                   ? ERROR_INVALID_PARAMETER
                                                               : base::errorFromErrno(errno));
            *done = DWORD(sent);
            return FALSE;
        }
        sent += piece;
    } while (sent < size);
    *done = DWORD(sent);
    return TRUE;
}

BOOL PipeEnd::peek(void* buffer, DWORD size, DWORD* done, DWORD* total, DWORD* leftInMessage) {
    std::lock_guard guard(m_readLock);
    int fd = currentFd();
    if (fd < 0) {
        SetLastError(notConnectedError());
        return FALSE;
    }
    // Empties the socket into m_queue so that the total covers everything that has arrived; later
    // reads take it from there.
    while (receive(fd, false)) {
    }
    if (m_queue.empty() && m_ended) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t copied = 0, offset = m_frontOffset;
    for (const auto& message : m_queue) {
        std::size_t n = std::min<std::size_t>(message.size() - offset, size - copied);
        if (n > 0 && out != nullptr) {
            std::memcpy(out + copied, message.data() + offset, n);
        }
        // Without a buffer nothing counts as copied, so leftInMessage reports the whole rest of
        // the front message. With 4 of 10 bytes already read and a 4-byte buffer, it reports 2.
        copied += out != nullptr ? n : 0;
        offset = 0;
        if (m_messageType) {
            break; // a peek on a message pipe stops at the end of the first message
        }
    }
    if (done) {
        *done = DWORD(copied);
    }
    if (total) {
        *total = DWORD(queuedBytes());
    }
    if (leftInMessage) {
        *leftInMessage = m_messageType && !m_queue.empty()
                             ? DWORD(m_queue.front().size() - m_frontOffset - copied)
                             : 0;
    }
    return TRUE;
}

BOOL PipeEnd::transact(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* done) {
    *done = 0;
    if (!m_messageType || !m_readMessages) {
        SetLastError(ERROR_BAD_PIPE);
        return FALSE;
    }
    {
        // Held only for this check, because receiveInto takes the same lock below. Draining the
        // socket first keeps an earlier message from being returned as the answer.
        std::lock_guard guard(m_readLock);
        int fd = currentFd();
        while (fd >= 0 && receive(fd, false)) {
        }
        if (!m_queue.empty()) {
            SetLastError(ERROR_PIPE_BUSY);
            return FALSE;
        }
    }
    DWORD written = 0;
    if (!send(in, inSize, &written)) {
        return FALSE;
    }
    // An answer larger than outSize fails with ERROR_MORE_DATA, and its remainder stays queued for
    // later reads.
    return receiveInto(out, outSize, done);
}

} // namespace orvia::kernel
