// Frame encoding and the checking stream reader.
#include "platform/window/wire.h"

#include <cstring>

namespace orvia::window::wire {

// Turns frames into bytes for a socket and cuts received bytes back into frames. Encoding writes
// the header and then the payload, filling in the magic and the size itself, so callers need not
// set them. On the receiving side, append() collects bytes in whatever pieces they arrive, and
// next() is then called until it returns nothing. A header that fails the checks stops the reader
// for good, since the start of the following frame can no longer be known.
std::vector<std::byte> encode(const Frame& frame) {
    Header h = frame.header;
    h.magic = kMagic;
    h.payloadSize = static_cast<std::uint32_t>(frame.payload.size());
    std::vector<std::byte> out(sizeof h + frame.payload.size());
    std::memcpy(out.data(), &h, sizeof h);
    if (!frame.payload.empty()) {
        std::memcpy(out.data() + sizeof h, frame.payload.data(), frame.payload.size());
    }
    return out;
}

void FrameReader::append(std::span<const std::byte> bytes) {
    if (m_start > 0 && m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

namespace {
// Runs on the header alone, so an oversized frame is refused before its payload is awaited.
bool valid(const Header& h) {
    if (h.magic != kMagic || h.payloadSize > kMaxPayload) {
        return false;
    }
    if (h.kind < 1 || h.kind > 4 || h.dataKind > 3) {
        return false;
    }
    auto kind = static_cast<Kind>(h.kind);
    if ((kind == Kind::Post || kind == Kind::PostThread) && h.dataKind != 0) {
        return false; // posted messages carry no data, as on Windows
    }
    if (kind == Kind::Reply && h.flags > 3) {
        return false;
    }
    return true;
}
} // namespace

std::optional<Frame> FrameReader::next() {
    if (m_failed) {
        return std::nullopt;
    }
    std::size_t avail = m_buffer.size() - m_start;
    if (avail < sizeof(Header)) {
        return std::nullopt;
    }
    Frame f;
    // Copied out because a frame may start at an offset that is not aligned for Header.
    std::memcpy(&f.header, m_buffer.data() + m_start, sizeof(Header));
    if (!valid(f.header)) {
        m_failed = true;
        return std::nullopt;
    }
    // Nothing is consumed yet: with 150 bytes held and a payload of 100, 180 are needed, and the
    // next call reads the same header again.
    if (avail < sizeof(Header) + f.header.payloadSize) {
        return std::nullopt;
    }
    const std::byte* p = m_buffer.data() + m_start + sizeof(Header);
    f.payload.assign(p, p + f.header.payloadSize);
    m_start += sizeof(Header) + f.header.payloadSize;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > (1u << 20)) {
        // Consumed bytes are dropped only beyond 1 MiB, so a run of small frames does not move the
        // remainder each time.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    return f;
}

} // namespace orvia::window::wire
