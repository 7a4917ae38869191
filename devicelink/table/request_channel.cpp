// Framing of the request channel.
#include "devicelink/table/request_channel.h"

#include "platform/kernel/object_names.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace orvia::devman {

namespace {

// Carries messages over a stream socket as a fixed header followed by a body of the size it
// announces. sendFrame() writes one frame, however many sends that takes. On the other side
// receive() appends whatever bytes have arrived and next() cuts whole frames off the front; one
// receive() may complete several frames or none, so next() is to be called until it returns
// nothing.
constexpr const char* kChannelName = "\\\\.\\pipe\\linkhost-requests";
constexpr std::size_t kReadChunk = 64 * 1024;

} // namespace

std::optional<std::filesystem::path> requestChannelPath() {
    return orvia::kernel::socketPathFor(kChannelName, "pipe");
}

bool sendFrame(int fd, std::int32_t result, std::span<const std::byte> body) {
    if (body.size() > kMaxChannelArea) {
        return false;
    }
    ChannelHeader header{kChannelMagic, result, std::uint32_t(body.size()), 0};
    iovec parts[2] = {{&header, sizeof header}, {const_cast<std::byte*>(body.data()), body.size()}};
    std::size_t left = sizeof header + body.size();
    iovec* part = parts;
    int count = body.empty() ? 1 : 2;
    while (left > 0) {
        msghdr message{};
        message.msg_iov = part;
        message.msg_iovlen = std::size_t(count);
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could
        // end the process.
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        left -= std::size_t(n);
        // Moves past what went out, within the part where the send stopped.
        auto sent = std::size_t(n);
        // With a 16-byte header and a 100-byte body, a send of 50 drops the header part, leaves
        // 34, and moves the body's start by 34, so 66 bytes remain.
        while (count > 0 && sent >= part->iov_len) {
            sent -= part->iov_len;
            ++part;
            --count;
        }
        if (count > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + sent;
            part->iov_len -= sent;
        }
    }
    return true;
}

bool ChannelReader::receive(int fd) {
    std::byte chunk[kReadChunk];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
        m_bytes.insert(m_bytes.end(), chunk, chunk + n);
        return true;
    }
    // A return of 0 means the peer closed the stream; having nothing to read just now is no
    // failure.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

std::optional<ChannelFrame> ChannelReader::next() {
    if (m_failed || m_bytes.size() < sizeof(ChannelHeader)) {
        return std::nullopt;
    }
    ChannelHeader header;
    std::memcpy(&header, m_bytes.data(), sizeof header);
    if (header.magic != kChannelMagic || header.size > kMaxChannelArea) {
        // The failure is final: once a header is wrong, nothing in the stream tells where the next
        // frame begins.
        m_failed = true;
        return std::nullopt;
    }
    std::size_t whole = sizeof header + header.size;
    // The header stays in the buffer and is read again when more bytes have come.
    if (m_bytes.size() < whole) {
        return std::nullopt;
    }
    ChannelFrame frame;
    frame.result = header.result;
    frame.body.assign(m_bytes.begin() + sizeof header, m_bytes.begin() + std::ptrdiff_t(whole));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(whole));
    return frame;
}

} // namespace orvia::devman
