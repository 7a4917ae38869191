// The USB stand-in between platform/usb and the simulated device (tools/devsim).
//
// The device listens on the Unix stream socket <sysroot>/run/usbsim/<name>.sock (0600; each side
// checks with SO_PEERCRED that the other runs as the same user). Every handle that CreateFile
// opens on "\\.\OrviaUsb\sim\<name>[\<pipe>]" is one connection. Both directions carry frames:
//
//     offset 0  u8   type
//     offset 1  u8   0
//     offset 2  u16  0
//     offset 4  u32  payload length, at most kMaxFramePayload
//     offset 8       payload
//
// All numbers are little-endian. The PC sends requests, one at a time; the device answers each
// with exactly one Result, in order:
//
//     Open    (1)  u32 protocol version (1), u32 target: kControlTarget or a pipe index.
//                  Always the first request. Fails with ERROR_FILE_NOT_FOUND for a pipe that
//                  the configuration does not have.
//     Control (2)  u32 request code, u32 output bytes wanted, then the input bytes.
//                  The answer's data is the output (at most the bytes wanted). The wait on a
//                  device event is answered only when an event comes.
//     Write   (3)  the bytes for the bulk OUT pipe. The answer's data is the u32 count written.
//     Read    (4)  u32 most bytes wanted (1 or more). Answered when the bulk IN pipe has data:
//                  at least 1 byte, and never more than is left of one transfer of the device.
//     Cancel  (5)  no payload and no answer of its own: a request still waiting is answered at
//                  once with ERROR_OPERATION_ABORTED; after an answer it changes nothing.
//     Return  (6)  a transfer list (below): transfers the PC read ahead and did not use, put
//                  back in front of the pipe's queue in their order. Answered at once.
//     ReadAhead (7) u32 most bytes wanted (1 or more). As Read, but answered with a transfer
//                  list: every whole transfer waiting, as far as they fit in the bytes wanted
//                  (the first one cut to fit). Only where Open's answer offered it.
//     Stream  (8)  u32 bytes granted (1 or more). As ReadAhead, but it stays waiting: whenever
//                  transfers wait and bytes are still granted, the device sends a Result with a
//                  transfer list of them, as far as the bytes still granted go, and the list's
//                  bytes are taken from the grant. Only Cancel ends it, answered with
//                  ERROR_OPERATION_ABORTED after every list sent before. Only where Open's
//                  answer offered it.
//     Credit  (9)  u32 bytes (1 or more) added to the grant of the waiting Stream. No answer;
//                  with no Stream waiting it changes nothing.
//     Posted  (10) the bytes for the bulk OUT pipe, as Write, but with no answer: the device
//                  takes all of them, as it takes a Write's. Only where Open's answer offered
//                  it; then no request waits on the device, and the next one may follow at once.
//     Result  (0x81, device to PC)  u32 Win32 error (0 = success), then the data.
//
// Open's answer may carry u32 flags: kOpenReadAhead says that the pipe takes ReadAhead and
// Return, kOpenStream that it also takes Stream and Credit, kOpenPosted that it takes Posted.
// A write on such a pipe ends when its bytes are on their way: the answer it asks for then
// reaches the PC without the wait for a Write's Result and the device's send of it. A handle on
// such a pipe keeps a ReadAhead (or one Stream) waiting between its reads, so an answer reaches the
// PC while the caller is still on its way to read it, and gives back what it did not use when it
// closes. A Stream spares the request per answer; the grant bounds what the PC holds unread, and
// the PC adds to it as its caller takes the bytes. A transfer list is a run of (u32 length of 1 or
// more, the bytes).
//
// A malformed frame ends the connection. When the device program ends, its connections close
// and the PC's calls fail with ERROR_DEVICE_NOT_CONNECTED.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::usb::sim {

using Bytes = std::vector<BYTE>;

inline constexpr DWORD kProtocolVersion = 1;
inline constexpr size_t kFrameHeaderSize = 8;
inline constexpr size_t kMaxFramePayload = 1u << 20;
// The most data one Result carries.
inline constexpr size_t kMaxResultData = kMaxFramePayload - 4;
inline constexpr DWORD kControlTarget = 0xFFFFFFFF;

enum FrameType : BYTE {
    kOpen = 1,
    kControl = 2,
    kWrite = 3,
    kRead = 4,
    kCancel = 5,
    kReturn = 6,
    kReadAhead = 7,
    kStream = 8,
    kCredit = 9,
    kPosted = 10,
    kResult = 0x81,
};

// Flags in Open's answer.
inline constexpr DWORD kOpenReadAhead = 1;
inline constexpr DWORD kOpenStream = 2;
inline constexpr DWORD kOpenPosted = 4;

struct Frame {
    BYTE type{0};
    Bytes payload;
};

Bytes encodeFrame(BYTE type, const BYTE* payload, size_t size);
Bytes openRequest(DWORD target);
Bytes controlRequest(DWORD code, DWORD outSize, const BYTE* input, size_t inputSize);
Bytes writeRequest(const BYTE* data, size_t size);
Bytes postedRequest(const BYTE* data, size_t size);
Bytes readRequest(DWORD maxBytes);
Bytes cancelRequest();
Bytes readAheadRequest(DWORD maxBytes);
Bytes returnRequest(const std::vector<Bytes>& transfers);
Bytes streamRequest(DWORD grantedBytes);
Bytes creditRequest(DWORD bytes);
Bytes resultFrame(DWORD error, const BYTE* data, size_t size);
// A transfer list's bytes; the Result of a ReadAhead carries them after its error.
Bytes transferList(const std::vector<Bytes>& transfers);
// Nothing when a length runs past the end or is zero.
std::optional<std::vector<Bytes>> parseTransferList(const BYTE* data, size_t size);
// The flags of Open's answer data (0 when it has none).
DWORD openFlags(const Bytes& answerData);

// Collects received bytes and cuts them into frames.
class FrameReader {
public:
    void feed(const BYTE* data, size_t size);
    // Reads what the socket holds now, without waiting, straight into the reader: the count
    // read, 0 when the peer has closed, -1 with errno set (EAGAIN when nothing is there).
    ssize_t receive(int fd);
    // The next complete frame; nothing while more bytes are needed or after a malformed header
    // (unknown type, non-zero reserved bytes, too long a payload), which failed() then reports.
    std::optional<Frame> next();
    bool failed() const { return m_failed; }
    // Whether bytes of a frame not yet taken are here.
    bool buffered() const { return m_start != m_end; }

private:
    // Room for `size` more bytes behind the data, which move to the front first if need be.
    BYTE* room(size_t size);

    Bytes m_buffer; // the bytes not yet taken are [m_start, m_end)
    size_t m_start{0};
    size_t m_end{0};
    bool m_failed{false};
};

struct OpenRequest {
    DWORD version{0};
    DWORD target{0};
};
struct ControlRequest {
    DWORD code{0};
    DWORD outSize{0};
    Bytes input;
};
struct Result {
    DWORD error{0};
    Bytes data;
};

// Each checks the frame's type and payload size; nothing when they do not fit.
std::optional<OpenRequest> parseOpen(const Frame& frame);
std::optional<ControlRequest> parseControl(const Frame& frame);
// A Read's or a ReadAhead's most bytes wanted, a Stream's bytes granted, a Credit's bytes.
std::optional<DWORD> parseRead(const Frame& frame);
std::optional<Result> parseResult(const Frame& frame);

// <sysroot>/run/usbsim and the socket of a device name in it.
std::filesystem::path socketDirectory();
std::filesystem::path socketPath(const std::string& name);

// Connects to a device's socket and checks that the device runs as this user; -1 with errno
// set otherwise (EACCES for another user, ENAMETOOLONG for a path a socket cannot have).
int connectSocket(const std::filesystem::path& path);
// Binds and listens on a device's socket (mode 0600), replacing a stale socket file that no
// one listens on; -1 with errno set (EADDRINUSE while another device has the name).
int listenSocket(const std::filesystem::path& path);
// Whether the process at the other end of a connected socket runs as this user.
bool peerIsSameUser(int fd);

} // namespace orvia::usb::sim
