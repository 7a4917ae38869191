// The request channel between unitlink and linkhost: a stream socket in the sysroot's private
// pipe folder that linkhost's worker serves itself, so a request reaches the thread that runs
// it without passing through linkhost's window thread. A request frame carries the inline area
// of request_area.h; a reply frame carries the request's DEVMAN_ERR and the data area coming
// back, or nothing when the caller's data area is to stay as it was.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace orvia::devman {

struct ChannelHeader {
    std::uint32_t magic;  // kChannelMagic
    std::int32_t result;  // replies: the request's DEVMAN_ERR; requests: 0
    std::uint32_t size;   // bytes that follow the header
    std::uint32_t unused; // 0
};
static_assert(sizeof(ChannelHeader) == 16);
static_assert(offsetof(ChannelHeader, size) == 8);

inline constexpr std::uint32_t kChannelMagic = 0x31514552; // "REQ1"
// As much as one window message carries: a larger request is the caller's argument either way.
inline constexpr std::size_t kMaxChannelArea = std::size_t(16) << 20;

struct ChannelFrame {
    std::int32_t result{0};
    std::vector<std::byte> body;
};

// The socket's path in this sysroot; none when the user's run folder is unusable.
std::optional<std::filesystem::path> requestChannelPath();

// Sends a header and a body on a blocking stream socket as one frame; false when the peer is
// gone or stopped reading for the socket's send time-out.
bool sendFrame(int fd, std::int32_t result, std::span<const std::byte> body);

// Collects a peer's bytes into whole frames. Memory grows with what arrived, never with what a
// header announces.
class ChannelReader {
public:
    // Reads what the socket has now (without waiting); false when the peer closed the
    // connection or the read failed.
    bool receive(int fd);
    // The next whole frame, once one is complete.
    std::optional<ChannelFrame> next();
    // A header that is not ours or announces more than a frame may hold: the peer is dropped.
    bool failed() const { return m_failed; }
    bool empty() const { return m_bytes.empty(); }

private:
    std::vector<std::byte> m_bytes;
    bool m_failed{false};
};

} // namespace orvia::devman
