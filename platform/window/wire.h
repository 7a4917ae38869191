// The frames that carry messages between processes over the window sockets, and the reader
// that cuts a byte stream into frames. Frames come from other processes: the reader checks
// every field before anyone uses it.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvia::window::wire {

inline constexpr std::uint32_t kMagic = 0x314D574F; // "OWM1"
inline constexpr std::uint32_t kMaxPayload = 16u << 20;

enum class Kind : std::uint32_t { Post = 1, Send = 2, Reply = 3, PostThread = 4 };
// How a frame's payload relates to the message.
enum class DataKind : std::uint32_t {
    None = 0,
    CopyData = 1,     // WM_COPYDATA: the payload is the data, copyTag its dwData
    LParamBuffer = 2, // lParam points at the payload in the receiver (WM_SETTEXT, WM_GETTEXT)
    Inline = 3,       // an inline data area; lParam travels unchanged
};
enum class Status : std::uint32_t { Ok = 0, InvalidWindow = 1, Hung = 2, Refused = 3 };

struct Header {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t payloadSize;
    std::uint32_t message;
    std::uint64_t seq;
    std::uint64_t hwnd;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint32_t threadId;
    std::uint32_t timeoutMs;
    std::uint32_t flags; // SMTO_ flags of a Send; Status of a Reply
    std::uint32_t dataKind;
    std::uint64_t copyTag;
    std::int64_t result;
};
static_assert(sizeof(Header) == 80);
static_assert(offsetof(Header, seq) == 16 && offsetof(Header, threadId) == 48);
static_assert(offsetof(Header, copyTag) == 64 && offsetof(Header, result) == 72);

struct Frame {
    Header header{};
    std::vector<std::byte> payload;
    Kind kind() const { return static_cast<Kind>(header.kind); }
    DataKind dataKind() const { return static_cast<DataKind>(header.dataKind); }
};

std::vector<std::byte> encode(const Frame& frame);

class FrameReader {
public:
    void append(std::span<const std::byte> bytes);
    // The next complete frame, or nullopt when more bytes are needed. After a malformed
    // frame failed() is true and the stream is unusable.
    std::optional<Frame> next();
    bool failed() const { return m_failed; }

private:
    std::vector<std::byte> m_buffer;
    std::size_t m_start{0};
    bool m_failed{false};
};

} // namespace orvia::window::wire
