// snmp_build: a message in the standard form to its SNMPv1 BER encoding.
#include "status/mibwire/ber.h"
#include "status/mibwire/export_faults.h"
#include "status/mibwire/mibwire.h"

#include <cstring>
#include <new>

namespace {

using orvia::mibwire::ber::Bytes;
namespace ber = orvia::mibwire::ber;

// Encodes a standard-form message from the inside out: each length prefix needs the size of what
// it encloses, so the bindings are built before the PDU body and the body before the outer
// message. buildMessage fills growing byte buffers, with appendValue choosing the encoding of each
// binding's value, and a refusal ends the whole build. snmp_build writes to the caller's buffer
// only once the complete message is known to fit.
bool loadU32(const SNMP_VARBIND& vb, std::uint32_t& value) {
    if (vb.value == nullptr || vb.valueLength != 4) {
        return false;
    }
    std::memcpy(&value, vb.value, 4);
    return true;
}

// Appends one value by the low byte of its type; false for a tag outside the switch or a length
// that does not suit the tag. Numbers must hold exactly 4 bytes, so an INTEGER of 2 bytes is
// refused, not widened.
bool appendValue(Bytes& out, const SNMP_VARBIND& vb) {
    const BYTE tag = static_cast<BYTE>(vb.type & 0xFF);
    const auto* bytes = static_cast<const std::uint8_t*>(vb.value);
    // A length without bytes would make the encoders read through a null pointer; NULL is exempt
    // because its length is not used.
    if (bytes == nullptr && vb.valueLength != 0 && tag != SNMP_TYPE_NULL) {
        return false;
    }
    std::uint32_t number = 0;
    switch (tag) {
    case SNMP_TYPE_INTEGER:
        if (!loadU32(vb, number)) {
            return false;
        }
        // The same 32 bits differ by tag: 0xFFFFFFFF goes to the signed encoder as -1 here, but to
        // the unsigned one as 4294967295 for a counter.
        ber::appendInteger(out, tag, static_cast<std::int32_t>(number));
        return true;
    case SNMP_TYPE_COUNTER:
    case SNMP_TYPE_GAUGE:
    case SNMP_TYPE_TIMETICKS:
        if (!loadU32(vb, number)) {
            return false;
        }
        ber::appendUnsigned(out, tag, number);
        return true;
    case SNMP_TYPE_OCTETS:
        return ber::appendString(out, tag, bytes, vb.valueLength);
    case SNMP_TYPE_IPADDRESS:
        return vb.valueLength == 4 && ber::appendString(out, tag, bytes, 4);
    case SNMP_TYPE_NULL:
        ber::appendNull(out);
        return true;
    case SNMP_TYPE_OID:
        // The length is in bytes, four to a sub-identifier: 32 gives 8, while 30 is refused as
        // ending in a partial one.
        if (vb.valueLength % 4 != 0 || vb.valueLength / 4 > ber::kMaxOidSubIds) {
            return false;
        }
        return ber::appendOid(out, static_cast<const DWORD*>(vb.value), vb.valueLength / 4);
    default:
        return false;
    }
}

bool buildMessage(const SNMP_PDU& pdu, Bytes& message) {
    Bytes list;
    for (const SNMP_VARBIND* vb = pdu.varbinds; vb != nullptr; vb = vb->next) {
        if (vb->nameLength > ber::kMaxOidSubIds || (vb->name == nullptr && vb->nameLength > 0)) {
            return false;
        }
        Bytes binding;
        if (!ber::appendOid(binding, vb->name, vb->nameLength) || !appendValue(binding, *vb) ||
            !ber::appendWrappedFixed(list, 0x30, binding)) {
            return false;
        }
    }
    Bytes body;
    const BYTE type = static_cast<BYTE>(pdu.type & 0xFF);
    if (type == SNMP_PDU_TRAP) {
        if (pdu.enterpriseLength > ber::kMaxOidSubIds ||
            (pdu.enterprise == nullptr && pdu.enterpriseLength > 0) ||
            !ber::appendOid(body, pdu.enterprise, pdu.enterpriseLength)) {
            return false;
        }
        std::uint8_t agent[4];
        std::memcpy(agent, &pdu.agentAddress, 4);
        ber::appendString(body, SNMP_TYPE_IPADDRESS, agent, 4);
        ber::appendInteger(body, SNMP_TYPE_INTEGER, pdu.genericTrap);
        ber::appendInteger(body, SNMP_TYPE_INTEGER, pdu.specificTrap);
        ber::appendUnsigned(body, SNMP_TYPE_TIMETICKS, pdu.timeStamp);
    } else {
        ber::appendInteger(body, SNMP_TYPE_INTEGER, pdu.requestId);
        ber::appendInteger(body, SNMP_TYPE_INTEGER, pdu.errorStatus);
        ber::appendInteger(body, SNMP_TYPE_INTEGER, pdu.errorIndex);
    }
    if (!ber::appendWrapped(body, 0x30, list)) {
        return false;
    }
    Bytes pduBytes;
    if (!ber::appendWrapped(pduBytes, type, body)) {
        return false;
    }
    // The community has a one-byte length, so it is at most 127 bytes.
    std::size_t communityLength = pdu.community ? std::strlen(pdu.community) : 0;
    // A stated length can only shorten the text: with "abcdef", 3 sends three bytes, while 0 or 10
    // sends all six.
    if (pdu.communityLength != 0 && pdu.communityLength < communityLength) {
        communityLength = pdu.communityLength;
    }
    if (communityLength > 127) {
        return false;
    }
    Bytes content;
    ber::appendInteger(content, SNMP_TYPE_INTEGER, 0);
    ber::appendString(content, SNMP_TYPE_OCTETS,
                      reinterpret_cast<const std::uint8_t*>(pdu.community), communityLength);
    content.insert(content.end(), pduBytes.begin(), pduBytes.end());
    return ber::appendWrappedFixed(message, 0x30, content);
}

} // namespace

// On entry *length is the buffer's capacity, on success the message size; on failure neither it
// nor the buffer is changed.
extern "C" int snmp_build(SNMP_PDU* pdu, unsigned char* buffer, int* length) {
    if (pdu == nullptr || buffer == nullptr || length == nullptr || *length <= 0 ||
        pdu->version != 0) {
        return -1;
    }
    return orvia::mibwire::guarded([&] {
        Bytes message;
        if (!buildMessage(*pdu, message) || message.size() > static_cast<std::size_t>(*length)) {
            return -1;
        }
        std::memcpy(buffer, message.data(), message.size());
        *length = static_cast<int>(message.size());
        return 0;
    });
}
