// BER primitives of the SNMPv1 messages: the encoder writes the shortest forms the message
// format asks for; the decoder checks every length against the bytes that remain, so a
// malformed datagram is refused instead of read past its end.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::mibwire::ber {

inline constexpr std::size_t kMaxOidSubIds = 128;
inline constexpr std::size_t kMaxOidContent = 512;

using Bytes = std::vector<std::uint8_t>;

// Writing. Each returns false when the item cannot be expressed (too long, too many arcs).
bool appendLength(Bytes& out, std::size_t length);
void appendInteger(Bytes& out, BYTE tag, std::int32_t value);
void appendUnsigned(Bytes& out, BYTE tag, std::uint32_t value);
bool appendString(Bytes& out, BYTE tag, const std::uint8_t* bytes, std::size_t length);
void appendNull(Bytes& out);
bool appendOid(Bytes& out, const DWORD* subIds, std::size_t count);
// tag, shortest length, content
bool appendWrapped(Bytes& out, BYTE tag, const Bytes& content);
// tag, 0x82 and a two-byte length, content: the fixed header of messages and bindings
bool appendWrappedFixed(Bytes& out, BYTE tag, const Bytes& content);

struct Span {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Reads consecutive tag-length-value items from a bounded span.
class Reader {
public:
    explicit Reader(Span span) : m_at(span.data), m_left(span.size) {}
    // Reads the next item's header and returns its content; false when the header is
    // malformed or the content does not fit in what remains.
    bool next(BYTE& tag, Span& content);
    bool atEnd() const { return m_left == 0; }

private:
    const std::uint8_t* m_at;
    std::size_t m_left;
};

bool decodeInteger(Span content, std::int32_t& value);
bool decodeUnsigned(Span content, std::uint32_t& value);

struct Oid {
    DWORD subIds[kMaxOidSubIds];
    std::size_t count = 0;
};
bool decodeOid(Span content, Oid& oid);

} // namespace orvia::mibwire::ber
