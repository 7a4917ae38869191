// Frames of the USB stand-in and the sockets that carry them.
#include "platform/usb/usbsim_protocol.h"

#include "platform/base/sysroot.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvia::usb::sim {
namespace {

// Low byte first whatever the host's byte order: 275 (0x113) becomes 13 01 00 00. getU32 is the
// inverse.
void putU32(Bytes& out, DWORD v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(BYTE(v >> (8 * i)));
    }
}

// The caller must have checked that 4 bytes are there. Widening to DWORD before the shift keeps a
// high top byte out of the sign bit of an int.
DWORD getU32(const BYTE* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

// A new frame type has to be added here as well, or FrameReader::next() treats it as a broken
// stream and stops for good.
bool knownType(BYTE type) {
    return type == kOpen || type == kControl || type == kWrite || type == kRead ||
           type == kCancel || type == kReturn || type == kReadAhead || type == kStream ||
           type == kCredit || type == kPosted || type == kResult;
}

bool socketAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    const std::string& text = path.native();
    // Equal size is refused too, because the terminating null copied below needs one byte of
    // sun_path. errno is set so that callers can report this like a failed system call.
    if (text.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// Lays out the 8-byte header that next() checks: type, three zero bytes, payload length, then the
// payload. The payload must stay within kMaxFramePayload, or the receiving reader fails.
Bytes encodeFrame(BYTE type, const BYTE* payload, size_t size) {
    Bytes out{type, 0, 0, 0};
    putU32(out, DWORD(size));
    // Lets callers pass a null payload with size 0, as cancelRequest does.
    if (size) {
        out.insert(out.end(), payload, payload + size);
    }
    return out;
}

Bytes openRequest(DWORD target) {
    Bytes p;
    putU32(p, kProtocolVersion);
    putU32(p, target);
    return encodeFrame(kOpen, p.data(), p.size());
}

// The input's length isn't stored: parseControl takes whatever follows the first 8 payload bytes.
Bytes controlRequest(DWORD code, DWORD outSize, const BYTE* input, size_t inputSize) {
    Bytes p;
    putU32(p, code);
    putU32(p, outSize);
    if (inputSize) {
        p.insert(p.end(), input, input + inputSize);
    }
    return encodeFrame(kControl, p.data(), p.size());
}

Bytes writeRequest(const BYTE* data, size_t size) {
    return encodeFrame(kWrite, data, size);
}

Bytes postedRequest(const BYTE* data, size_t size) {
    return encodeFrame(kPosted, data, size);
}

Bytes readRequest(DWORD maxBytes) {
    Bytes p;
    putU32(p, maxBytes);
    return encodeFrame(kRead, p.data(), p.size());
}

Bytes cancelRequest() {
    return encodeFrame(kCancel, nullptr, 0);
}

// Same payload as a read request; parseRead decodes both, along with the stream and credit
// requests below.
Bytes readAheadRequest(DWORD maxBytes) {
    Bytes p;
    putU32(p, maxBytes);
    return encodeFrame(kReadAhead, p.data(), p.size());
}

Bytes streamRequest(DWORD grantedBytes) {
    Bytes p;
    putU32(p, grantedBytes);
    return encodeFrame(kStream, p.data(), p.size());
}

Bytes creditRequest(DWORD bytes) {
    Bytes p;
    putU32(p, bytes);
    return encodeFrame(kCredit, p.data(), p.size());
}

Bytes returnRequest(const std::vector<Bytes>& transfers) {
    Bytes p = transferList(transfers);
    return encodeFrame(kReturn, p.data(), p.size());
}

// Writes each transfer as a length and its bytes, with no count in front, so the list ends where
// the data ends. Transfers must not be empty, since parseTransferList refuses a zero length.
Bytes transferList(const std::vector<Bytes>& transfers) {
    Bytes out;
    for (const Bytes& t : transfers) {
        putU32(out, DWORD(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

std::optional<std::vector<Bytes>> parseTransferList(const BYTE* data, size_t size) {
    std::vector<Bytes> transfers;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) {
            return std::nullopt;
        }
        DWORD length = getU32(data + at);
        at += 4;
        // Compared with what is left instead of adding to at, so a length of 0xFFFFFFFF can't wrap
        // the sum around and pass.
        if (length == 0 || length > size - at) {
            return std::nullopt;
        }
        transfers.emplace_back(data + at, data + at + length);
        at += length;
    }
    return transfers;
}

// An answer with fewer than 4 bytes means no flags; bytes beyond the first 4 are ignored.
DWORD openFlags(const Bytes& answerData) {
    return answerData.size() >= 4 ? getU32(answerData.data()) : 0;
}

Bytes resultFrame(DWORD error, const BYTE* data, size_t size) {
    Bytes p;
    putU32(p, error);
    if (size) {
        p.insert(p.end(), data, data + size);
    }
    return encodeFrame(kResult, p.data(), p.size());
}

namespace {

// What one receive reads at most: a Result of a read-ahead comes in a few of these.
constexpr size_t kReceiveChunk = 64 * 1024;

} // namespace

// Returns space for size bytes behind the unread data, which lies between m_start and m_end. The
// caller advances m_end by what it really wrote. The pointer holds only until the next call, as
// the buffer may move or grow.
BYTE* FrameReader::room(size_t size) {
    if (m_start == m_end) {
        m_start = m_end = 0;
    }
    // Reclaims consumed space before growing. With a 100-byte buffer, unread bytes 60 to 90 and 30
    // wanted, the 30 unread bytes move to the front and 70 are free, so no resize follows. The
    // ranges may overlap, hence memmove.
    if (m_buffer.size() - m_end < size && m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    if (m_buffer.size() - m_end < size) {
        m_buffer.resize(m_end + size);
    }
    return m_buffer.data() + m_end;
}

void FrameReader::feed(const BYTE* data, size_t size) {
    if (m_failed || size == 0) {
        return;
    }
    std::memcpy(room(size), data, size);
    m_end += size;
}

// Never blocks: passes on recv's result, so 0 means the peer closed and -1 leaves errno, EAGAIN
// when nothing is waiting. After a failure it still drains the socket, but the bytes are not kept.
ssize_t FrameReader::receive(int fd) {
    ssize_t n = ::recv(fd, room(kReceiveChunk), kReceiveChunk, MSG_DONTWAIT);
    if (n > 0 && !m_failed) {
        m_end += size_t(n);
    }
    return n;
}

// Call it until it returns nothing, after each feed or receive, since one read can complete
// several frames. Nothing means either that more bytes are needed or that the stream is broken;
// failed() tells which.
std::optional<Frame> FrameReader::next() {
    if (m_failed || m_end - m_start < kFrameHeaderSize) {
        return std::nullopt;
    }
    const BYTE* h = m_buffer.data() + m_start;
    DWORD length = getU32(h + 4);
    // Judged before the payload has arrived, so an oversized length is refused at once instead of
    // being buffered for. The failure is permanent because a bad header leaves no way to find
    // where the next frame starts.
    if (!knownType(h[0]) || h[1] != 0 || h[2] != 0 || h[3] != 0 || length > kMaxFramePayload) {
        m_failed = true;
        m_buffer.clear();
        m_start = m_end = 0;
        return std::nullopt;
    }
    // Nothing has been consumed yet, so the next call starts again from the same header.
    if (m_end - m_start < kFrameHeaderSize + length) {
        return std::nullopt;
    }
    Frame frame;
    frame.type = h[0];
    frame.payload.assign(h + kFrameHeaderSize, h + kFrameHeaderSize + length);
    m_start += kFrameHeaderSize + length;
    return frame;
}

std::optional<OpenRequest> parseOpen(const Frame& frame) {
    if (frame.type != kOpen || frame.payload.size() != 8) {
        return std::nullopt;
    }
    return OpenRequest{getU32(frame.payload.data()), getU32(frame.payload.data() + 4)};
}

std::optional<ControlRequest> parseControl(const Frame& frame) {
    if (frame.type != kControl || frame.payload.size() < 8) {
        return std::nullopt;
    }
    ControlRequest r;
    r.code = getU32(frame.payload.data());
    r.outSize = getU32(frame.payload.data() + 4);
    r.input.assign(frame.payload.begin() + 8, frame.payload.end());
    return r;
}

// The four types share one payload, a nonzero byte count. The result doesn't say which it was, so
// the caller has to look at frame.type.
std::optional<DWORD> parseRead(const Frame& frame) {
    const bool counted = frame.type == kRead || frame.type == kReadAhead || frame.type == kStream ||
                         frame.type == kCredit;
    if (!counted || frame.payload.size() != 4) {
        return std::nullopt;
    }
    DWORD n = getU32(frame.payload.data());
    if (n == 0) {
        return std::nullopt;
    }
    return n;
}

std::optional<Result> parseResult(const Frame& frame) {
    if (frame.type != kResult || frame.payload.size() < 4) {
        return std::nullopt;
    }
    return Result{getU32(frame.payload.data()),
                  Bytes(frame.payload.begin() + 4, frame.payload.end())};
}

std::filesystem::path socketDirectory() {
    return orvia::base::runDirectory() / "usbsim";
}

std::filesystem::path socketPath(const std::string& name) {
    return socketDirectory() / (name + ".sock");
}

// The kernel supplies these credentials, so they don't depend on anything the peer sends. A failed
// query counts as a different user.
bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Returns a connected descriptor that the caller must close, or -1 with errno set. listenSocket
// depends on that errno to recognise a stale socket file.
int connectSocket(const std::filesystem::path& path) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved because close may overwrite errno.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        // Differs from ECONNREFUSED, so listenSocket won't remove a socket that another user's
        // process is answering on.
        errno = EACCES;
        return -1;
    }
    return fd;
}

int listenSocket(const std::filesystem::path& path) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        return -1;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    // A socket file that nobody answers on is left from a device that did not end cleanly.
    int probe = connectSocket(path);
    if (probe >= 0) {
        ::close(probe);
        errno = EADDRINUSE;
        return -1;
    }
    // errno still comes from the failed probe, so no call may be put between them. Only a refused
    // connection leads to removal; bind would otherwise fail on the leftover file.
    if (errno == ECONNREFUSED) {
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // The socket file takes the mode of the unbound socket (narrowed by the umask): set on the
    // descriptor, it never passes through the process umask, which other threads share.
    int rc =
        ::fchmod(fd, 0600) == 0 ? ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) : -1;
    // listen comes last: until then connections are refused, so no client gets in before the file
    // has its final mode.
    if (rc != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace orvia::usb::sim
