// The device search's SNMP questions: a GETNEXT probe of the device description and the
// Printer MIB, the maker's status item or the standard status items with the power-save
// alert walk, and sysLocation. Every test of an answer's OID is a substring test on its text.
#include "launcher/sitecfg/snmp_client.h"

#include <cstring>

namespace orvia::launcher::sitecfg {

// Asks devices over SNMP and turns the answers into printers found, list status codes and location
// text. A search sends one probe through AskPrinters, and keepPrinters drops the answers that do
// not look like a printer's. Status and location go to one address at a time: Get fetches a single
// item, while the alert walk sends its own requests because it needs GETNEXT. GetStatus chooses
// between the maker's item and the standard items by the device description, so the description
// has to be known first. The client's one piece of state is the time-out.
const char* const kBuiltInModels[3] = {"Orvalis MF", "Orvalis DCP", "Orvalis FAX"};

namespace {

bool oidHas(const SNMP_SIMPLE_VAR& var, const char* oid) {
    return std::strstr(var.oid, oid) != nullptr;
}

// Takes the first four value bytes as they lie in memory without looking at the variable's type;
// 0xFFFFFFFF comes out as -1.
LONG integerValue(const SNMP_SIMPLE_VAR& var) {
    DWORD v = 0;
    std::memcpy(&v, var.value, sizeof v);
    return static_cast<LONG>(v);
}

// size - 1 keeps room for the terminating NUL, so size must be at least 1; with 256, a 300-byte
// value is cut to 255 characters.
void copyText(char* to, std::size_t size, const BYTE* from, std::size_t length) {
    const std::size_t n = std::min(length, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
    // A value with a NUL inside ends there, as its text does.
    to[std::strlen(to)] = 0;
}

} // namespace

// The deleter carries the count because freeing needs it, and a move takes both along. The result
// is null when the allocation fails, so callers test it before use.
SimplePdus AllocSimplePdus(int count, int variables) {
    return SimplePdus(MIBWIRE_MallocSnmpSimplePdu(count, variables), SimplePduFree{count});
}

// answer is replaced on success alone; after a failure the caller's pointer is as it was. SNMPv1
// error statuses run from 1 to 5, so passing them on does not clash with 6, 7 and 8.
int CSnmpClient::Get(const char* address, const char* oid, SimplePdus& answer) const {
    SimplePdus request = AllocSimplePdus(1, 1);
    SimplePdus reply = AllocSimplePdus(1, 1);
    if (!request || !reply) {
        return 6;
    }
    if (std::strlen(oid) > 255) {
        return 7;
    }
    std::strcpy(request[0].vars[0].oid, oid);
    request[0].type = SNMP_PDU_GET;
    if (snmp_request_simple(address, m_timeOut, request.get(), reply.get()) != 0) {
        return 8;
    }
    if (reply[0].errorStatus != 0) {
        return reply[0].errorStatus;
    }
    answer = std::move(reply);
    return 0;
}

// An empty pointer always comes with count 0. A non-empty one may also have count 0, when nobody
// answered.
SimplePdus CSnmpClient::AskPrinters(const char* target, int capacity, int& count) const {
    count = 0;
    SimplePdus request = AllocSimplePdus(1, 2);
    if (!request) {
        return {};
    }
    std::strcpy(request[0].vars[0].oid, kOidDeviceDescr);
    std::strcpy(request[0].vars[1].oid, kOidPrinterMib);
    request[0].type = SNMP_PDU_GETNEXT;
    SimplePdus answers = AllocSimplePdus(capacity, 2);
    if (!answers) {
        return {};
    }
    int found = 0;
    if (multi_snmp_request_simple(target, m_timeOut, request.get(), answers.get(), capacity,
                                  &found) != 0) {
        return {};
    }
    if (found <= capacity) {
        count = found;
        return answers;
    }
    // More agents answered than there was room for: a second full round with room for all.
    answers = AllocSimplePdus(found, 2);
    if (!answers) {
        return {};
    }
    int again = 0;
    if (multi_snmp_request_simple(target, m_timeOut, request.get(), answers.get(), found, &again) !=
        0) {
        return {};
    }
    // The second round may hear more agents than the first: with 70 found and then 75, the array
    // holds 70 and count must stop there.
    count = std::min(again, found);
    return answers;
}

std::vector<FoundPrinter> CSnmpClient::keepPrinters(const char* target,
                                                    bool testErrorStatus) const {
    std::vector<FoundPrinter> kept;
    int count = 0;
    SimplePdus answers = AskPrinters(target, 50, count);
    for (int i = 0; answers && i < count; ++i) {
        const SNMP_SIMPLE_PDU& a = answers[i];
        // GETNEXT returns whatever object follows the one asked for, so a device without a Printer
        // MIB answers with an OID outside it and is dropped here. The count test comes before
        // vars[1] is read.
        if ((testErrorStatus && a.errorStatus != 0) || a.count < 2 || a.vars[0].oid[0] == 0 ||
            !oidHas(a.vars[0], kOidDeviceDescr) || !oidHas(a.vars[1], kOidPrinterMib)) {
            continue;
        }
        FoundPrinter p;
        char text[256];
        copyText(text, sizeof text, a.vars[0].value, a.vars[0].valueLength);
        p.description = text;
        std::memcpy(p.address, &a.peer, 4);
        kept.push_back(p);
    }
    return kept;
}

std::vector<FoundPrinter> CSnmpClient::SearchBroadcast() const {
    return keepPrinters("255.255.255.255", true);
}

std::vector<FoundPrinter> CSnmpClient::SearchAddress(const char* address) const {
    return keepPrinters(address, false);
}

// The match is case-sensitive, and a built-in model whose own item fails is not asked for the
// standard items.
BOOL CSnmpClient::GetStatus(const char* description, const char* address, LONG& status) const {
    for (const char* model : kBuiltInModels) {
        if (std::strstr(description, model) != nullptr) {
            return GetPrivateStatus(address, status);
        }
    }
    return GetStandardStatus(address, status);
}

LONG CSnmpClient::MapPrivateStatus(DWORD value) {
    // Tested first, since 40000 would otherwise fall into the error range. The value is unsigned:
    // 15010 is ready, 15011 is an error, and so is 0xFFFFFFFF.
    if (value == 40000) {
        return STATUS_POWER_SAVE;
    }
    return value < 15011 ? STATUS_READY : STATUS_ERROR;
}

BOOL CSnmpClient::GetPrivateStatus(const char* address, LONG& status) const {
    status = STATUS_NO_ANSWER;
    SimplePdus answer;
    if (Get(address, kOidPrivateStatus, answer) != 0) {
        // Silence still counts as a result here: TRUE with STATUS_NO_ANSWER, where
        // GetStandardStatus returns FALSE.
        return TRUE;
    }
    if (!oidHas(answer[0].vars[0], kOidPrivateStatus)) {
        status = STATUS_UNKNOWN;
        return TRUE;
    }
    status = MapPrivateStatus(static_cast<DWORD>(integerValue(answer[0].vars[0])));
    return TRUE;
}

// p matters just for d of 1, 3 and 6: d 3 with p 4 is ready, d 3 with p 1 is a warning.
LONG CSnmpClient::MapStandardStatus(LONG d, LONG p) {
    switch (d) {
    case 1:
    case 6:
        return (p == 3 || p == 4 || p == 5) ? STATUS_READY : STATUS_UNKNOWN;
    case 2:
    case 4:
        return STATUS_READY;
    case 3:
        return (p == 4 || p == 5) ? STATUS_READY : STATUS_WARNING;
    case 5:
        return STATUS_ERROR;
    default:
        return STATUS_UNKNOWN;
    }
}

BOOL CSnmpClient::GetStandardStatus(const char* address, LONG& status) const {
    status = STATUS_NO_ANSWER;
    // The alert alone decides, before the device status is asked, so a sleeping device is not
    // shown as ready.
    if (HasPowerSaverAlert(address)) {
        status = STATUS_POWER_SAVE;
        return TRUE;
    }
    SimplePdus answer;
    if (Get(address, kOidDeviceStatus, answer) != 0 ||
        !oidHas(answer[0].vars[0], kOidDeviceStatus)) {
        return FALSE;
    }
    const LONG d = integerValue(answer[0].vars[0]);
    // 0 stands for a printer status that could not be fetched: d 3 then gives a warning and d 1
    // gives unknown.
    LONG p = 0;
    SimplePdus printer;
    if (Get(address, kOidPrinterStatus, printer) == 0) {
        if (!oidHas(printer[0].vars[0], kOidPrinterStatus)) {
            return FALSE;
        }
        p = integerValue(printer[0].vars[0]);
    }
    status = MapStandardStatus(d, p);
    return TRUE;
}

bool CSnmpClient::HasPowerSaverAlert(const char* address) const {
    SimplePdus request = AllocSimplePdus(1, 1);
    SimplePdus answer = AllocSimplePdus(1, 1);
    if (!request || !answer) {
        return false;
    }
    request[0].type = SNMP_PDU_GETNEXT;
    std::strcpy(request[0].vars[0].oid, kOidAlertCode);
    for (;;) {
        if (snmp_request_simple(address, m_timeOut, request.get(), answer.get()) != 0 ||
            answer[0].errorStatus != 0 || answer[0].count < 1 ||
            !oidHas(answer[0].vars[0], kOidAlertCode)) {
            return false;
        }
        const SNMP_SIMPLE_VAR& v = answer[0].vars[0];
        if (v.type == SNMP_TYPE_INTEGER && integerValue(v) == 23) {
            return true;
        }
        // An agent that answers the same OID again would walk forever: only a later OID goes on.
        if (std::strcmp(request[0].vars[0].oid, v.oid) == 0) {
            return false;
        }
        // The OID just received becomes the next question, which moves the walk one entry on; it
        // ends once an answer lies outside the alert code column.
        std::memcpy(request[0].vars[0].oid, v.oid, sizeof v.oid);
        request[0].vars[0].oid[255] = 0;
        answer[0].count = 1;
    }
}

BOOL CSnmpClient::GetLocation(const char* address, char* buffer, std::size_t size) const {
    SimplePdus answer;
    if (Get(address, kOidLocation, answer) != 0) {
        return FALSE;
    }
    const SNMP_SIMPLE_VAR& v = answer[0].vars[0];
    if (!oidHas(v, kOidLocation)) {
        return FALSE;
    }
    // At most 255 characters are written, however large the buffer; on FALSE the buffer is left
    // untouched.
    copyText(buffer, std::min<std::size_t>(size, 256), v.value, v.valueLength);
    return TRUE;
}

} // namespace orvia::launcher::sitecfg
