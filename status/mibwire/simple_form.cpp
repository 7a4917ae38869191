// The simple form of requests and answers (fixed-size records, identifiers as dotted text)
// and its conversion to and from the standard form.
#include "status/mibwire/ber.h"
#include "status/mibwire/community.h"
#include "status/mibwire/export_faults.h"
#include "status/mibwire/mibwire.h"
#include "status/mibwire/oid.h"
#include "status/mibwire/request_id.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

namespace mw = orvia::mibwire;

// Moves messages between the two forms. A request goes through snmp_simple2standard, which settles
// the community, draws the request id and calls addBinding for each variable; an answer goes
// through standardToSimple, which copies bindings into the caller's fixed records until those run
// out. While a standard record is built, each new piece is linked into it before the next step can
// fail, so one free_snmp_pdu call cleans up.
bool addBinding(SNMP_PDU& pdu, SNMP_VARBIND**& tail, const SNMP_SIMPLE_VAR& var) {
    auto* vb = static_cast<SNMP_VARBIND*>(std::calloc(1, sizeof(SNMP_VARBIND)));
    if (vb == nullptr) {
        return false;
    }
    *tail = vb;
    tail = &vb->next;
    DWORD subIds[mw::ber::kMaxOidSubIds];
    // The text field may lack its NUL; read no further than the field.
    char text[mw::kOidTextSize + 1];
    std::memcpy(text, var.oid, sizeof var.oid);
    text[sizeof var.oid] = 0;
    int count = mw::oidFromText(text, subIds, mw::ber::kMaxOidSubIds);
    if (count < 0) {
        return false;
    }
    vb->name =
        static_cast<DWORD*>(std::malloc(static_cast<std::size_t>(count) * sizeof(DWORD) + 1));
    if (vb->name == nullptr) {
        return false;
    }
    std::memcpy(vb->name, subIds, static_cast<std::size_t>(count) * sizeof(DWORD));
    vb->nameLength = static_cast<DWORD>(count);
    if (var.type == 0 || var.type == SNMP_TYPE_NULL) {
        vb->type = SNMP_TYPE_NULL; // NULL carries no bytes, whatever the length says
        return true;
    }
    if (var.valueLength > sizeof var.value) {
        return false;
    }
    vb->type = var.type;
    // The extra byte keeps an empty value from asking malloc for 0 bytes, which may return null
    // and look like a failure.
    vb->value = std::malloc(var.valueLength + 1);
    if (vb->value == nullptr) {
        return false;
    }
    // Bytes are taken as they stand, so numbers and identifiers must already be in the
    // machine-order form that snmp_build reads.
    std::memcpy(vb->value, var.value, var.valueLength);
    vb->valueLength = var.valueLength;
    return true;
}

// Fills the caller's answer record, whose count is the capacity and is not updated. With count 4
// and 2 bindings, vars[0] and vars[1] are rewritten and the others keep their contents; with 5
// bindings the fifth is dropped and the result is still 0. On -1 the record may be partly filled.
int standardToSimple(SNMP_PDU* pdu, SNMP_SIMPLE_PDU* simple) {
    if (pdu == nullptr || simple == nullptr) {
        return -1;
    }
    simple->peer = pdu->peer;
    std::memset(simple->community, 0, sizeof simple->community);
    if (pdu->community != nullptr) {
        std::strncpy(simple->community, pdu->community, sizeof simple->community - 1);
    }
    simple->errorStatus = pdu->errorStatus;
    simple->errorIndex = pdu->errorIndex;
    DWORD filled = 0;
    for (const SNMP_VARBIND* vb = pdu->varbinds; vb != nullptr && filled < simple->count;
         vb = vb->next) {
        if (simple->vars == nullptr) {
            return -1;
        }
        SNMP_SIMPLE_VAR& var = simple->vars[filled++];
        std::memset(&var, 0, sizeof var);
        var.type = static_cast<BYTE>(vb->type & 0xFF);
        // A value of 1,535 bytes is the longest accepted, so a zeroed byte is left after it as its
        // NUL.
        if (vb->valueLength >= sizeof var.value) {
            return -1;
        }
        // A type the library does not store has a length but no bytes: report it empty.
        if (vb->value != nullptr) {
            std::memcpy(var.value, vb->value, vb->valueLength);
            var.valueLength = vb->valueLength;
        }
        if (vb->nameLength > mw::ber::kMaxOidSubIds || (vb->name == nullptr && vb->nameLength) ||
            !mw::oidToText(vb->name, vb->nameLength, var.oid, sizeof var.oid)) {
            return -1;
        }
    }
    return 0;
}

} // namespace

// Returns a new record that the caller must release with free_snmp_pdu, or null. An empty
// community is overwritten in the caller's own record with the default, so converting that record
// again reuses the text.
extern "C" SNMP_PDU* snmp_simple2standard(SNMP_SIMPLE_PDU* simple) {
    if (simple == nullptr || (simple->count > 0 && simple->vars == nullptr)) {
        return nullptr;
    }
    auto* pdu = static_cast<SNMP_PDU*>(std::calloc(1, sizeof(SNMP_PDU)));
    if (pdu == nullptr) {
        return nullptr;
    }
    auto failed = [&](orvia::base::ExportFault) -> SNMP_PDU* {
        free_snmp_pdu(pdu);
        return nullptr;
    };
    return orvia::base::exportGuard(failed, [&]() -> SNMP_PDU* {
        pdu->type = simple->type;
        if (simple->community[0] == 0) {
            std::string community = mw::defaultCommunity();
            std::memset(simple->community, 0, sizeof simple->community);
            std::strncpy(simple->community, community.c_str(), sizeof simple->community - 1);
        }
        // Stops after 127 bytes even when the field has no NUL.
        std::size_t length = strnlen(simple->community, sizeof simple->community - 1);
        pdu->community = static_cast<char*>(std::malloc(length + 1));
        if (pdu->community == nullptr) {
            free_snmp_pdu(pdu);
            return nullptr;
        }
        std::memcpy(pdu->community, simple->community, length);
        pdu->community[length] = 0;
        pdu->communityLength = static_cast<DWORD>(length);
        pdu->requestId = mw::nextRequestId();
        SNMP_VARBIND** tail = &pdu->varbinds;
        for (DWORD i = 0; i < simple->count; ++i) {
            if (!addBinding(*pdu, tail, simple->vars[i])) {
                free_snmp_pdu(pdu);
                return nullptr;
            }
        }
        return pdu;
    });
}

extern "C" int snmp_standard2simple(SNMP_PDU* pdu, SNMP_SIMPLE_PDU* simple) {
    return orvia::mibwire::guarded([&] { return standardToSimple(pdu, simple); });
}

extern "C" SNMP_SIMPLE_PDU* MIBWIRE_MallocSnmpSimplePdu(int count, int variables) {
    if (count <= 0 || variables < 0) {
        return nullptr;
    }
    auto* pdus = static_cast<SNMP_SIMPLE_PDU*>(
        std::calloc(static_cast<std::size_t>(count), sizeof(SNMP_SIMPLE_PDU)));
    if (pdus == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        // One element is allocated even for 0 variables, so a null result can only mean lack of
        // memory; count still says 0.
        pdus[i].vars = static_cast<SNMP_SIMPLE_VAR*>(std::calloc(
            static_cast<std::size_t>(variables ? variables : 1), sizeof(SNMP_SIMPLE_VAR)));
        if (pdus[i].vars == nullptr) {
            // Only the i arrays before this one exist: a failure at record 2 frees the vars of
            // records 0 and 1, then the block.
            MIBWIRE_FreeSnmpSimplePdu(i, pdus);
            return nullptr;
        }
        pdus[i].count = static_cast<DWORD>(variables);
    }
    return pdus;
}

// The count must be the one given to MIBWIRE_MallocSnmpSimplePdu, as the block does not record it:
// a smaller one leaks the remaining vars arrays, a larger one reads beyond the block.
extern "C" void MIBWIRE_FreeSnmpSimplePdu(int count, SNMP_SIMPLE_PDU* pdus) {
    if (pdus == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(pdus[i].vars);
    }
    std::free(pdus);
}
