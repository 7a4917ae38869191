// A single request over a transport given by the caller (see exchange.h).
#include "status/mibwire/exchange.h"

#include "status/mibwire/transport.h"

#include <memory>

namespace orvia::mibwire {

// Carries one simple-form request out and back: it is converted and encoded, handed to the
// caller's exchange, and the datagram that returns is decoded into the caller's answer. Conversion
// to the standard form comes first because it draws the request id, which decodeAnswer later
// compares with the answer's. Any step that fails ends the call with -1.
SNMP_PDU* decodeAnswer(const std::uint8_t* bytes, long size, DWORD sender, LONG requestId) {
    if (size < 0 || static_cast<std::size_t>(size) > kDatagramSize) {
        return nullptr; // cut datagrams are dropped
    }
    SNMP_PDU* pdu = snmp_parse(bytes, static_cast<int>(size), sender);
    // A trap has no request id on the wire and parses with requestId 0, so it is refused by its
    // type, not by the id.
    if (pdu != nullptr && ((pdu->type & 0xFF) == SNMP_PDU_TRAP || pdu->requestId != requestId)) {
        free_snmp_pdu(pdu);
        return nullptr;
    }
    return pdu;
}

int requestOneSimpleThrough(const Exchange& exchange, SNMP_SIMPLE_PDU* request,
                            SNMP_SIMPLE_PDU* answer) {
    using Pdu = std::unique_ptr<SNMP_PDU, decltype(&free_snmp_pdu)>;
    Pdu standard(snmp_simple2standard(request), &free_snmp_pdu);
    if (!standard) {
        return -1;
    }
    std::uint8_t message[kDatagramSize];
    int length = static_cast<int>(sizeof message);
    if (snmp_build(standard.get(), message, &length) != 0) {
        return -1;
    }
    auto received = std::make_unique<SNMP_ANSWER>();
    if (!exchange(message, length, *received)) {
        return -1;
    }
    Pdu reply(decodeAnswer(received->data, static_cast<long>(received->length), received->address,
                           standard->requestId),
              &free_snmp_pdu);
    if (!reply) {
        return -1;
    }
    return snmp_standard2simple(reply.get(), answer);
}

} // namespace orvia::mibwire
