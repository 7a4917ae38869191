/*
 * Encodes SNMP messages from the inside out: oidContent packs the arcs, tlv puts a tag and length
 * before finished content, and trap nests the results into a PDU and then a message. Since each
 * length is taken from bytes already built, changing one part keeps the lengths around it
 * consistent. tlvLong is the exception, with a length form picked by the caller.
 */
#include "trap_bytes.h"

namespace relaytest {

namespace {
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}
} // namespace

Bytes tlv(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    // 42 becomes 2A, 200 becomes 81 C8 and 300 becomes 82 01 2C. Content must stay below 65,536
    // bytes, as two length bytes hold no more.
    if (content.size() < 0x80) {
        out.push_back(std::uint8_t(content.size()));
    } else if (content.size() < 0x100) {
        out.push_back(0x81);
        out.push_back(std::uint8_t(content.size()));
    } else {
        out.push_back(0x82);
        out.push_back(std::uint8_t(content.size() >> 8));
        out.push_back(std::uint8_t(content.size()));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes tlvLong(std::uint8_t tag, const Bytes& content, int lengthBytes) {
    Bytes out{tag, std::uint8_t(0x80 | lengthBytes)};
    for (int i = lengthBytes - 1; i >= 0; --i) {
        // Places from the fifth byte up are written as zero, since shifting by 32 or more would be
        // undefined for a 32-bit size.
        out.push_back(i >= 4 ? 0 : std::uint8_t(content.size() >> (8 * i)));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes oidContent(const std::vector<std::uint32_t>& arcs) {
    Bytes out;
    auto put = [&](std::uint32_t v) {
        Bytes groups;
        // The loop runs at least once, so 0 still gets a byte. 405 splits into 3 and 21 and comes
        // out as 83 15, with the top bit on all but the last.
        do {
            groups.insert(groups.begin(), std::uint8_t(v & 0x7F));
            v >>= 7;
        } while (v);
        for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
            groups[i] |= 0x80;
        }
        out.insert(out.end(), groups.begin(), groups.end());
    };
    // 1 and 3 become 43. at() throws if there are fewer than two arcs.
    put(arcs.at(0) * 40 + arcs.at(1));
    for (std::size_t i = 2; i < arcs.size(); ++i) {
        put(arcs[i]);
    }
    return out;
}

Bytes trap(const TrapParts& parts) {
    Bytes pdu =
        cat({tlv(0x06, oidContent(parts.enterprise)), tlv(0x40, {192, 168, 1, 20}), tlv(0x02, {6}),
             tlv(0x02, {std::uint8_t(parts.specific)}), tlv(0x43, {0x01, 0x00}), tlv(0x30, {})});
    return tlv(
        0x30, cat({tlv(0x02, {0}), tlv(0x04, Bytes(parts.community.begin(), parts.community.end())),
                   tlv(parts.pduTag, pdu)}));
}

} // namespace relaytest
