// Fuzz target for the message decoder: any datagram must decode or be refused without
// reading outside it; whatever decodes must survive conversion to the simple form and a
// rebuild, and a rebuilt message must decode again to the same bindings.
#include "status/mibwire/mibwire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1536) {
        return 0; // one datagram at most
    }
    // A private copy, so that any read past the end is caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    SNMP_PDU* pdu = snmp_parse(bytes.data(), static_cast<int>(bytes.size()), 0x0100007F);
    if (pdu == nullptr) {
        return 0;
    }
    std::vector<SNMP_SIMPLE_VAR> vars(4);
    SNMP_SIMPLE_PDU simple{};
    simple.count = static_cast<DWORD>(vars.size());
    simple.vars = vars.data();
    snmp_standard2simple(pdu, &simple);

    std::vector<unsigned char> rebuilt(70000);
    int length = static_cast<int>(rebuilt.size());
    if (snmp_build(pdu, rebuilt.data(), &length) == 0) {
        SNMP_PDU* again = snmp_parse(rebuilt.data(), length, 0);
        if (again == nullptr) {
            std::abort();
        }
        const SNMP_VARBIND* a = pdu->varbinds;
        const SNMP_VARBIND* b = again->varbinds;
        for (; a && b; a = a->next, b = b->next) {
            // An identifier of fewer than two arcs is written as 0.0, so it does not come back
            // the same; everything else must.
            bool shortName = a->nameLength < 2;
            bool shortValue = a->type == 0x06 && a->valueLength < 8;
            if (a->type != b->type ||
                (!shortName && (a->nameLength != b->nameLength ||
                                std::memcmp(a->name, b->name, a->nameLength * 4) != 0)) ||
                (!shortValue && (a->valueLength != b->valueLength ||
                                 (a->value && std::memcmp(a->value, b->value, a->valueLength))))) {
                std::abort();
            }
        }
        if (a || b) {
            std::abort();
        }
        free_snmp_pdu(again);
    }
    free_snmp_pdu(pdu);
    return 0;
}
