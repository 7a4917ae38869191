// BER primitives of the SNMPv1 messages (see ber.h).
#include "status/mibwire/ber.h"

namespace orvia::mibwire::ber {

// Writes and reads the tag-length-value items of SNMP messages. The append functions add to the
// end of a byte vector; nested items are built by encoding the content into its own vector first
// and then wrapping it with a tag and a length. In the other direction Reader steps through the
// items of a span, and the decode functions turn the content it hands out into numbers or object
// identifiers. Reader's spans point into the caller's buffer, which must outlive them.
bool appendLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else if (length <= 0xFF) {
        // From 128 on, the first byte holds 0x80 plus the number of length bytes: 200 becomes 81
        // C8 and 300 becomes 82 01 2C.
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(length));
    } else if (length <= 0xFFFF) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        return false;
    }
    return true;
}

void appendInteger(Bytes& out, BYTE tag, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    int size = 4;
    // Drop a leading byte while the top nine bits are all zero or all one.
    while (size > 1) {
        // Nine bits are the leading byte and the sign bit of the next one; if all agree, the byte
        // adds nothing. For 128 the loop stops at size 2, giving 00 80, since 80 alone would read
        // as -128. -128 itself shrinks to the single byte 80.
        std::uint32_t top9 = (bits >> ((size - 1) * 8 - 1)) & 0x1FF;
        if (top9 != 0 && top9 != 0x1FF) {
            break;
        }
        --size;
    }
    out.push_back(tag);
    out.push_back(static_cast<std::uint8_t>(size));
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));
    }
}

// Values with the top bit set need a fifth byte to stay positive: 0xFFFFFFFF is written as 00 FF
// FF FF FF, 128 as 00 80, and 0 as a single 00.
void appendUnsigned(Bytes& out, BYTE tag, std::uint32_t value) {
    std::uint8_t content[5] = {
        0, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    // Keep one leading zero only where the next byte's top bit is set.
    int start = 0;
    while (start < 4 && content[start] == 0 && (content[start + 1] & 0x80) == 0) {
        ++start;
    }
    out.push_back(tag);
    out.push_back(static_cast<std::uint8_t>(5 - start));
    out.insert(out.end(), content + start, content + 5);
}

bool appendString(Bytes& out, BYTE tag, const std::uint8_t* bytes, std::size_t length) {
    out.push_back(tag);
    if (!appendLength(out, length)) {
        return false;
    }
    // With length 0, bytes is not used and may be null.
    if (length > 0) {
        out.insert(out.end(), bytes, bytes + length);
    }
    return true;
}

void appendNull(Bytes& out) {
    out.push_back(0x05);
    out.push_back(0x00);
}

namespace {
// Seven bits per byte, highest group first, with the top bit set on all but the last byte: 300
// becomes 82 2C. Five groups are enough for 32 bits, and the do loop gives zero its one byte.
void appendBase128(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(groups[--n] | 0x80);
    }
    out.push_back(groups[0]);
}
} // namespace

bool appendOid(Bytes& out, const DWORD* subIds, std::size_t count) {
    Bytes content;
    // Fewer than two arcs can't form the combined first value, so the content becomes a single
    // zero byte, whatever subIds holds.
    if (count < 2) {
        content.push_back(0x00);
    } else {
        // A second arc of 40 or more is allowed only under first arc 2; otherwise 0.40 and 1.0
        // would encode alike. The last test keeps the sum below from overflowing, as the first arc
        // adds at most 80.
        if (subIds[0] > 2 || (subIds[0] < 2 && subIds[1] >= 40) || subIds[1] > 0xFFFFFFFFu - 80) {
            return false;
        }
        // The first two arcs share one value: 1.3 becomes 43, the byte 2B.
        appendBase128(content, subIds[0] * 40 + subIds[1]);
        for (std::size_t i = 2; i < count; ++i) {
            appendBase128(content, subIds[i]);
        }
    }
    if (content.size() > kMaxOidContent) {
        return false;
    }
    out.push_back(0x06);
    // Can't fail here, because the content is at most kMaxOidContent, 512 bytes.
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return true;
}

bool appendWrapped(Bytes& out, BYTE tag, const Bytes& content) {
    out.push_back(tag);
    if (!appendLength(out, content.size())) {
        return false;
    }
    out.insert(out.end(), content.begin(), content.end());
    return true;
}

// The header is always four bytes, whatever the size: 5 bytes of content get the length 82 00 05,
// where appendWrapped writes 05.
bool appendWrappedFixed(Bytes& out, BYTE tag, const Bytes& content) {
    if (content.size() > 0xFFFF) {
        return false;
    }
    out.push_back(tag);
    out.push_back(0x82);
    out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return true;
}

// The position moves only on success, so a refused item leaves the reader where it was.
bool Reader::next(BYTE& tag, Span& content) {
    if (m_left < 2) {
        return false;
    }
    tag = m_at[0];
    if ((tag & 0x1F) == 0x1F) {
        return false; // high-tag-number form
    }
    std::size_t header = 2;
    std::size_t length = m_at[1];
    if (length & 0x80) {
        std::size_t lengthBytes = length & 0x7F;
        if (lengthBytes == 0 || lengthBytes > 4 || m_left < 2 + lengthBytes) {
            return false; // indefinite form or too long a length field
        }
        length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            length = (length << 8) | m_at[2 + i];
        }
        header += lengthBytes;
    }
    // header is at most m_left by the checks above, so the subtraction can't wrap. Comparing this
    // way also avoids adding a length from the message to the header size.
    if (length > m_left - header) {
        return false;
    }
    content = Span{m_at + header, length};
    m_at += header + length;
    m_left -= header + length;
    return true;
}

bool decodeInteger(Span content, std::int32_t& value) {
    if (content.size == 0 || content.size > 4) {
        return false;
    }
    // Starting from all ones extends the sign of short content: FF gives -1, while 00 FF gives
    // 255.
    std::uint32_t bits = (content.data[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (std::size_t i = 0; i < content.size; ++i) {
        bits = (bits << 8) | content.data[i];
    }
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool decodeUnsigned(Span content, std::uint32_t& value) {
    if (content.size == 0 || content.size > 5 || (content.size == 5 && content.data[0] != 0)) {
        return false;
    }
    // The first byte is sign-extended as for INTEGER; a leading 0x00 keeps the top bit.
    std::uint32_t bits = (content.data[0] & 0x80) ? 0xFFFFFFFFu : 0;
    for (std::size_t i = 0; i < content.size; ++i) {
        bits = (bits << 8) | content.data[i];
    }
    value = bits;
    return true;
}

bool decodeOid(Span content, Oid& oid) {
    oid.count = 0;
    if (content.size == 0) {
        oid.subIds[oid.count++] = 0;
        return true;
    }
    bool first = true;
    std::uint32_t value = 0;
    bool pending = false;
    for (std::size_t i = 0; i < content.size; ++i) {
        std::uint8_t byte = content.data[i];
        // Tested before the shift: a value above 0x1FFFFFF would lose its top bits when moved up
        // by seven.
        if (value > (0xFFFFFFFFu >> 7)) {
            return false; // more than 32 bits
        }
        value = (value << 7) | (byte & 0x7F);
        pending = true;
        if (byte & 0x80) {
            continue;
        }
        if (first) {
            if (oid.count + 2 > kMaxOidSubIds) {
                return false;
            }
            // Undoes the joining of the first two arcs. 43 gives 1 and 3; from 80 on the first arc
            // is 2, so 120 gives 2 and 40.
            DWORD x = value < 80 ? value / 40 : 2;
            oid.subIds[oid.count++] = x;
            oid.subIds[oid.count++] = value - x * 40;
            first = false;
        } else {
            if (oid.count + 1 > kMaxOidSubIds) {
                return false;
            }
            oid.subIds[oid.count++] = value;
        }
        value = 0;
        pending = false;
    }
    return !pending; // a sub-identifier cut off in the middle is malformed
}

} // namespace orvia::mibwire::ber
