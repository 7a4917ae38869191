// snmp_parse: an SNMPv1 message from the network to the standard form, and the functions
// that free what the library returns. Every length is checked against the datagram; any
// malformed item fails the whole message and frees what was built.
#include "status/mibwire/ber.h"
#include "status/mibwire/export_faults.h"
#include "status/mibwire/mibwire.h"

#include <cstdlib>
#include <cstring>

namespace {

namespace ber = orvia::mibwire::ber;
using ber::Span;

// Decodes a datagram with nested readers: the outer sequence, then version, community and PDU,
// then the PDU's own fields, and last the binding list. Each stage sees only the span that its
// enclosing item delimits. Results go straight into one zeroed SNMP_PDU, and each allocation is
// attached to it at once, so a stage that fails just returns false and snmp_parse releases the
// partial record through free_snmp_pdu.
DWORD* copySubIds(const ber::Oid& oid) {
    auto* copy = static_cast<DWORD*>(std::malloc(oid.count * sizeof(DWORD)));
    if (copy != nullptr) {
        std::memcpy(copy, oid.subIds, oid.count * sizeof(DWORD));
    }
    return copy;
}

// Stores a binding's value by the value table: numbers as 4-byte machine-order values,
// strings and addresses as bytes plus a NUL, identifiers as sub-identifiers.
bool storeValue(SNMP_VARBIND& vb, BYTE tag, Span content) {
    vb.type = tag;
    switch (tag) {
    case SNMP_TYPE_INTEGER:
    case SNMP_TYPE_COUNTER:
    case SNMP_TYPE_GAUGE:
    case SNMP_TYPE_TIMETICKS: {
        std::uint32_t number = 0;
        if (tag == SNMP_TYPE_INTEGER) {
            std::int32_t signedNumber = 0;
            if (!ber::decodeInteger(content, signedNumber)) {
                return false;
            }
            // The bit pattern is kept, so -1 is stored as 0xFFFFFFFF and the type tells a reader
            // to take it as signed.
            number = static_cast<std::uint32_t>(signedNumber);
        } else if (!ber::decodeUnsigned(content, number)) {
            return false;
        }
        vb.value = std::malloc(4);
        if (vb.value == nullptr) {
            return false;
        }
        std::memcpy(vb.value, &number, 4);
        vb.valueLength = 4;
        return true;
    }
    case SNMP_TYPE_OCTETS:
    case SNMP_TYPE_IPADDRESS: {
        // The extra byte is for the NUL and is not counted in valueLength: "abc" takes 4 bytes and
        // reports 3. It also keeps the allocation above zero for an empty string.
        auto* bytes = static_cast<std::uint8_t*>(std::malloc(content.size + 1));
        if (bytes == nullptr) {
            return false;
        }
        if (content.size > 0) {
            std::memcpy(bytes, content.data, content.size);
        }
        bytes[content.size] = 0;
        vb.value = bytes;
        vb.valueLength = static_cast<DWORD>(content.size);
        return true;
    }
    case SNMP_TYPE_NULL:
        vb.value = nullptr;
        vb.valueLength = 0;
        return true;
    case SNMP_TYPE_OID: {
        ber::Oid oid;
        if (!ber::decodeOid(content, oid)) {
            return false;
        }
        vb.value = copySubIds(oid);
        if (vb.value == nullptr) {
            return false;
        }
        vb.valueLength = static_cast<DWORD>(oid.count * 4);
        return true;
    }
    default:
        // Types the suite does not use keep their length but no bytes.
        vb.value = nullptr;
        vb.valueLength = static_cast<DWORD>(content.size);
        return true;
    }
}

// Reads the next item, which must be an INTEGER. Each call consumes an item, so callers must ask
// for fields in message order.
bool readInteger(ber::Reader& reader, std::int32_t& value) {
    BYTE tag = 0;
    Span content;
    return reader.next(tag, content) && tag == SNMP_TYPE_INTEGER &&
           ber::decodeInteger(content, value);
}

// Reads the fields that only a trap has, in wire order: enterprise, agent address, generic and
// specific trap, time stamp. The reader is left at the binding list, which parseMessage then takes
// as for any other PDU.
bool parseTrapFields(ber::Reader& reader, SNMP_PDU& pdu) {
    BYTE tag = 0;
    Span content;
    ber::Oid enterprise;
    if (!reader.next(tag, content) || tag != SNMP_TYPE_OID ||
        !ber::decodeOid(content, enterprise)) {
        return false;
    }
    pdu.enterprise = copySubIds(enterprise);
    if (pdu.enterprise == nullptr) {
        return false;
    }
    pdu.enterpriseLength = static_cast<DWORD>(enterprise.count);
    if (!reader.next(tag, content) || content.size > 4) {
        return false;
    }
    // An address shorter than 4 bytes fills the front and leaves zeros behind it: the bytes 10 and
    // 1 give 10.1.0.0.
    std::uint8_t agent[4] = {};
    if (content.size > 0) {
        std::memcpy(agent, content.data, content.size);
    }
    std::memcpy(&pdu.agentAddress, agent, 4);
    if (!readInteger(reader, pdu.genericTrap) || !readInteger(reader, pdu.specificTrap)) {
        return false;
    }
    std::uint32_t stamp = 0;
    if (!reader.next(tag, content) || !ber::decodeUnsigned(content, stamp)) {
        return false;
    }
    pdu.timeStamp = stamp;
    return true;
}

bool parseBindings(Span listContent, SNMP_PDU& pdu) {
    ber::Reader list(listContent);
    // Points at the link to fill next, first the PDU's own and then the last binding's, so
    // bindings keep message order without a special case for the first.
    SNMP_VARBIND** tail = &pdu.varbinds;
    while (!list.atEnd()) {
        BYTE tag = 0;
        Span bindingContent;
        if (!list.next(tag, bindingContent) || tag != 0x30) {
            return false;
        }
        ber::Reader binding(bindingContent);
        Span nameContent;
        ber::Oid name;
        if (!binding.next(tag, nameContent) || tag != SNMP_TYPE_OID ||
            !ber::decodeOid(nameContent, name)) {
            return false;
        }
        Span valueContent;
        BYTE valueTag = 0;
        if (!binding.next(valueTag, valueContent)) {
            return false;
        }
        // calloc leaves next and value null; the end of the list and the release of a half-filled
        // binding both depend on that.
        auto* vb = static_cast<SNMP_VARBIND*>(std::calloc(1, sizeof(SNMP_VARBIND)));
        if (vb == nullptr) {
            return false;
        }
        *tail = vb; // linked first, so a failure below frees it with the rest
        tail = &vb->next;
        vb->name = copySubIds(name);
        if (vb->name == nullptr) {
            return false;
        }
        vb->nameLength = static_cast<DWORD>(name.count);
        if (!storeValue(*vb, valueTag, valueContent)) {
            return false;
        }
    }
    return true;
}

bool parseMessage(Span message, SNMP_PDU& pdu) {
    ber::Reader outer(message);
    BYTE tag = 0;
    Span content;
    if (!outer.next(tag, content) || tag != 0x30) {
        return false;
    }
    ber::Reader reader(content);
    std::int32_t version = -1;
    if (!readInteger(reader, version) || version != 0) {
        return false; // SNMPv2c and later are refused
    }
    Span community;
    if (!reader.next(tag, community) || tag != SNMP_TYPE_OCTETS || community.size > 128) {
        return false;
    }
    pdu.community = static_cast<char*>(std::malloc(community.size + 1));
    if (pdu.community == nullptr) {
        return false;
    }
    if (community.size > 0) {
        std::memcpy(pdu.community, community.data, community.size);
    }
    pdu.community[community.size] = 0;
    // The length is kept as received, so a community with a zero byte inside has a communityLength
    // above its strlen.
    pdu.communityLength = static_cast<DWORD>(community.size);

    Span body;
    if (!reader.next(tag, body)) {
        return false;
    }
    pdu.type = tag;
    ber::Reader fields(body);
    // Every tag but a trap's is read as request id, error status and error index; which PDU types
    // are wanted is left to the caller.
    if (tag == SNMP_PDU_TRAP) {
        if (!parseTrapFields(fields, pdu)) {
            return false;
        }
    } else if (!readInteger(fields, pdu.requestId) || !readInteger(fields, pdu.errorStatus) ||
               !readInteger(fields, pdu.errorIndex)) {
        return false;
    }
    Span list;
    if (!fields.next(tag, list) || tag != 0x30) {
        return false;
    }
    return parseBindings(list, pdu);
}

} // namespace

// Returns a record the caller must give to free_snmp_pdu, or null for bad arguments, lack of
// memory or a message that does not decode. The peer is stored without being interpreted.
extern "C" SNMP_PDU* snmp_parse(const unsigned char* message, int length, DWORD peer) {
    if (message == nullptr || length < 0) {
        return nullptr;
    }
    auto* pdu = static_cast<SNMP_PDU*>(std::calloc(1, sizeof(SNMP_PDU)));
    if (pdu == nullptr) {
        return nullptr;
    }
    pdu->peer = peer;
    // The record is allocated outside the guarded body so that this handler can still reach it: a
    // fault in the middle of parsing frees what was built instead of leaking it.
    auto refused = [&](orvia::base::ExportFault) -> SNMP_PDU* {
        free_snmp_pdu(pdu);
        return nullptr;
    };
    return orvia::base::exportGuard(refused, [&]() -> SNMP_PDU* {
        if (!parseMessage(Span{message, static_cast<std::size_t>(length)}, *pdu)) {
            free_snmp_pdu(pdu);
            return nullptr;
        }
        return pdu;
    });
}

// Frees a record with everything it points to; null is ignored. Each block must come from malloc
// or calloc. Partly built records are fine, as unset pointers are null and free accepts null.
extern "C" void free_snmp_pdu(SNMP_PDU* pdu) {
    if (pdu == nullptr) {
        return;
    }
    SNMP_VARBIND* vb = pdu->varbinds;
    while (vb != nullptr) {
        SNMP_VARBIND* next = vb->next;
        std::free(vb->name);
        std::free(vb->value);
        std::free(vb);
        vb = next;
    }
    std::free(pdu->community);
    std::free(pdu->enterprise);
    std::free(pdu->reserved1);
    std::free(pdu->reserved3);
    std::free(pdu->reserved5);
    std::free(pdu);
}

// Frees each node together with its PDU, so no PDU taken from the list may be used afterwards. A
// node with a null pdu is fine.
extern "C" void free_snmp_pdu_list(SNMP_PDU_LIST* list) {
    while (list != nullptr) {
        SNMP_PDU_LIST* next = list->next;
        free_snmp_pdu(list->pdu);
        std::free(list);
        list = next;
    }
}
