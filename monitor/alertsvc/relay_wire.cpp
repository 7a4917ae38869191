/*
 * Reads and builds the byte layouts of the relay's messages. parseTrapEnterprise() takes the
 * enterprise out of a trap, parseFilterText() reads a client's filter, filterMatches() compares
 * the two, and buildForward() wraps the trap for sending on. Control messages are built by
 * buildControl() and taken out of a TCP stream by ControlReader, the only part that keeps state
 * between calls.
 */
#include "monitor/alertsvc/relay_wire.h"

#include "status/mibwire/ber.h"

#include <algorithm>
#include <cstring>

namespace orvia::monitor::relay {

namespace ber = orvia::mibwire::ber;

namespace {
constexpr std::uint8_t kTrapPduTag = 0xA4;
}

std::optional<Enterprise> parseTrapEnterprise(const std::uint8_t* data, std::size_t size) {
    BYTE tag = 0;
    ber::Span message;
    ber::Reader outer({data, size});
    if (!outer.next(tag, message)) {
        return std::nullopt;
    }
    ber::Reader fields(message);
    ber::Span version, community, pdu;
    // Only the length of the version is checked; the PDU tag below is what tells an SNMPv1 trap
    // from other messages.
    if (!fields.next(tag, version) || version.size == 0 || version.size > 4) {
        return std::nullopt;
    }
    if (!fields.next(tag, community) || community.size > kMaxCommunityBytes) {
        return std::nullopt;
    }
    if (!fields.next(tag, pdu) || tag != kTrapPduTag) {
        return std::nullopt;
    }
    ber::Reader pduFields(pdu);
    ber::Span enterpriseContent;
    ber::Oid oid;
    if (!pduFields.next(tag, enterpriseContent) || enterpriseContent.size == 0 ||
        !ber::decodeOid(enterpriseContent, oid)) {
        return std::nullopt;
    }
    Enterprise enterprise;
    // A longer identifier is cut to its first 64 numbers, as many as a filter can hold.
    enterprise.count = std::min(oid.count, kMaxEnterpriseNumbers);
    std::copy_n(oid.subIds, enterprise.count, enterprise.numbers.begin());
    return enterprise;
}

Filter parseFilterText(const std::uint8_t* data, std::size_t size) {
    Filter filter;
    // The text 1.3.6 gives 1, 3 and 6, while .1.3.6 begins with a dot and gives the empty filter.
    if (size == 0 || data[0] < '0' || data[0] > '9') {
        return filter;
    }
    std::size_t i = 0;
    while (i < size && filter.count < kMaxFilterNumbers) {
        if (data[i] < '0' || data[i] > '9') {
            ++i;
            continue;
        }
        std::uint32_t value = 0;
        for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
            value = value * 10u + std::uint32_t(data[i] - '0'); // wraps as 32-bit arithmetic does
        }
        filter.numbers[filter.count++] = value;
    }
    return filter;
}

bool filterMatches(const Filter& filter, const Enterprise& enterprise) {
    if (filter.count == 0) {
        return true;
    }
    // Unused places hold 0, so without this check the filter 1.3.0 would match the enterprise 1.3.
    if (filter.count > enterprise.count) {
        return false;
    }
    return std::equal(filter.numbers.begin(), filter.numbers.begin() + filter.count,
                      enterprise.numbers.begin());
}

std::vector<std::uint8_t> buildForward(std::uint32_t senderAddress, const std::uint8_t* trap,
                                       std::size_t size) {
    std::vector<std::uint8_t> out(kForwardHeaderBytes + size);
    // The length field does not count its own two bytes: a trap of 1,535 bytes gives 1,541,
    // written as 06 05, in a datagram of 1,543.
    const std::size_t length = size + kForwardHeaderBytes - 2;
    out[0] = std::uint8_t(length >> 8);
    out[1] = std::uint8_t(length);
    std::memcpy(&out[4], &senderAddress, 4);
    std::copy_n(trap, size, out.begin() + kForwardHeaderBytes);
    return out;
}

std::vector<std::uint8_t> buildControl(std::uint16_t command,
                                       const std::vector<std::uint8_t>& data) {
    // The length includes the two command bytes and must fit 16 bits, so data beyond 65,533 bytes
    // is cut.
    const std::size_t length = std::min<std::size_t>(data.size() + 2, 0xFFFF);
    std::vector<std::uint8_t> out{std::uint8_t(length >> 8), std::uint8_t(length),
                                  std::uint8_t(command >> 8), std::uint8_t(command)};
    out.insert(out.end(), data.begin(), data.begin() + std::ptrdiff_t(length - 2));
    return out;
}

void ControlReader::feed(const std::uint8_t* bytes, std::size_t size) {
    if (m_consumed > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_consumed));
        m_consumed = 0;
    }
    m_pending.insert(m_pending.end(), bytes, bytes + size);
}

std::optional<ControlReader::Message> ControlReader::next() {
    for (;;) {
        const std::size_t left = m_pending.size() - m_consumed;
        if (left < 2) {
            return std::nullopt;
        }
        const std::uint8_t* at = m_pending.data() + m_consumed;
        const std::size_t length = std::size_t(at[0]) << 8 | at[1];
        if (left < 2 + length) {
            return std::nullopt; // the rest of the message is still on its way
        }
        // Moved on before the test for short lengths, so that a message of length 0 or 1 is
        // stepped over and the loop reaches the next one. The bytes 00 03 00 02 31 use up 5 and
        // give command 2 with one byte of data.
        m_consumed += 2 + length;
        if (length < 2) {
            continue;
        }
        Message message;
        message.command = std::uint16_t(at[2] << 8 | at[3]);
        message.data.assign(at + 4, at + 2 + length);
        return message;
    }
}

} // namespace orvia::monitor::relay
