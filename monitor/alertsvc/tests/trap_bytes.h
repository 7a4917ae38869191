// SNMP datagrams for the relay's tests, built field by field so that each case can break one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace relaytest {

using Bytes = std::vector<std::uint8_t>;

// Tag, the shortest length form, content.
Bytes tlv(std::uint8_t tag, const Bytes& content);
// Tag, a length in `lengthBytes` bytes after 0x80 | lengthBytes (0 gives 0x80 alone), content.
Bytes tlvLong(std::uint8_t tag, const Bytes& content, int lengthBytes);
Bytes oidContent(const std::vector<std::uint32_t>& arcs);

struct TrapParts {
    std::uint8_t pduTag = 0xA4;
    std::string community = "public";
    std::vector<std::uint32_t> enterprise{1, 3, 6, 1, 4, 1, 3471, 405};
    int specific = 1;
};
Bytes trap(const TrapParts& parts);

} // namespace relaytest
