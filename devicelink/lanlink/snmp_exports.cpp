// The SNMP exports: GET and GETNEXT of one variable, and the message library's simple-form
// requests with the network request channel in place of UDP. A broadcast cannot travel
// through the channel, so the broadcast request always fails.
#include "devicelink/lanlink/lanlink.h"
#include "devicelink/lanlink/module_state.h"
#include "platform/base/export_guard.h"
#include "status/mibwire/exchange.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvia::lanlink {

namespace {

constexpr int kSnmpTimeoutSeconds = 3;

// Handed to exportGuard by the guarded exports, so that an out-of-memory fault gives the same -2
// as a failed allocation found by the code itself.
int snmpFaultResult(base::ExportFault fault) {
    return fault == base::ExportFault::OutOfMemory ? -2 : -1;
}

// One simple-form request to the device named by host, through the channel.
int requestThroughChannel(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                          SNMP_SIMPLE_PDU* answer) {
    // snmp_request_simple passes its caller's pointers on unchecked, so they are tested here.
    if (host == nullptr || request == nullptr || answer == nullptr) {
        return -1;
    }
    devlink::NETFUNC_TARGET target{};
    // Equality is refused too, because the terminator needs the last byte of the field.
    if (std::strlen(host) >= sizeof target.host) {
        return -1; // a longer name would be cut to another one
    }
    std::strcpy(target.host, host);
    // The lambda refers to this function's target and timeout, so it must not be kept beyond this
    // call.
    mibwire::Exchange exchange = [&](const std::uint8_t* message, int length, SNMP_ANSWER& out) {
        ChannelCall call;
        call.kind = devlink::NETFUNC_KIND_SNMP;
        call.target = &target;
        call.timeout = timeout;
        call.request = message;
        call.requestLength = static_cast<DWORD>(length);
        call.snmp = &out;
        // No result from the channel is turned into 1 and so counts as a failure, just like a
        // nonzero result from the server.
        return channel().call(call).value_or(1) == 0;
    };
    return mibwire::requestOneSimpleThrough(exchange, request, answer);
}

// Owns a request and an answer PDU with room for one variable each. The destructor releases both
// on whichever path the caller returns, so pointers into them, such as the answer's value, must be
// used before the pair goes out of scope.
struct PduPair {
    SNMP_SIMPLE_PDU* request{MIBWIRE_MallocSnmpSimplePdu(1, 1)};
    SNMP_SIMPLE_PDU* answer{MIBWIRE_MallocSnmpSimplePdu(1, 1)};
    ~PduPair() {
        MIBWIRE_FreeSnmpSimplePdu(1, request);
        MIBWIRE_FreeSnmpSimplePdu(1, answer);
    }
    bool ok() const { return request != nullptr && answer != nullptr; }
};

// Sends one GET or GETNEXT; 0 with the answer's variable in pdus.answer->vars[0].
int exchangeOne(const devlink::NETFUNC_TARGET* target, const char* community, BYTE type,
                BYTE valueType, DWORD valueLength, const char* oid, std::size_t oidField,
                PduPair& pdus) {
    // Tested here for both callers, which build the pair without looking at it.
    if (!pdus.ok()) {
        return -2;
    }
    SNMP_SIMPLE_PDU& request = *pdus.request;
    request.type = type;
    // A null community leaves the field as the allocation made it; a longer one is cut to the
    // field size less one.
    if (community != nullptr) {
        std::strncpy(request.community, community, sizeof request.community - 1);
    }
    SNMP_SIMPLE_VAR& var = request.vars[0];
    // The OID may fill its record field without a terminator, so the search stops at the field's
    // size: 260 bytes for GET, 256 for GETNEXT.
    std::size_t oidLength = strnlen(oid, oidField);
    if (oidLength >= sizeof var.oid) {
        return -1;
    }
    std::memcpy(var.oid, oid, oidLength);
    var.type = valueType;
    var.valueLength = valueLength;
    // One zeroed byte more than the target's field, so that a name filling the whole field still
    // ends in a terminator. Such a name is then refused by requestThroughChannel for its length
    // instead of being read past its end.
    char host[sizeof target->host + 1] = {};
    std::memcpy(host, target->host, sizeof target->host);
    if (requestThroughChannel(host, kSnmpTimeoutSeconds, &request, pdus.answer) != 0) {
        return -1;
    }
    // This test comes before the error status, so an answer with neither a variable nor success
    // gives -101, not -1.
    if (pdus.answer->vars[0].oid[0] == 0) {
        return -101;
    }
    if (pdus.answer->errorStatus != 0) {
        return -1;
    }
    return 0;
}

int snmpGet(const devlink::NETFUNC_TARGET* target, const char* community, SNMPGET_REQUEST* record) {
    if (target == nullptr || record == nullptr) {
        return -1;
    }
    PduPair pdus;
    int rc = exchangeOne(target, community, SNMP_PDU_GET, SNMP_TYPE_NULL, record->capacity,
                         record->oid, sizeof record->oid, pdus);
    if (rc != 0) {
        return rc;
    }
    const SNMP_SIMPLE_VAR& value = pdus.answer->vars[0];
    // Compared before the buffer is touched. The value's real length is not handed back, so a
    // caller who wants text should zero the buffer and state one byte less than it holds.
    if (value.valueLength > record->capacity) {
        return -3;
    }
    // An empty value succeeds even without a buffer.
    if (value.valueLength > 0) {
        if (record->value == nullptr) {
            return -3;
        }
        std::memcpy(record->value, value.value, value.valueLength);
    }
    return 0;
}

int snmpGetNext(const devlink::NETFUNC_TARGET* target, const char* community,
                SNMPGETNEXT_REQUEST* record) {
    if (target == nullptr || record == nullptr) {
        return -1;
    }
    PduPair pdus;
    int rc = exchangeOne(target, community, SNMP_PDU_GETNEXT, 0, 0, record->oid, sizeof record->oid,
                         pdus);
    if (rc != 0) {
        return rc;
    }
    const SNMP_SIMPLE_VAR& value = pdus.answer->vars[0];
    // At least one byte is requested, because malloc(0) may return null and an empty value would
    // then look like a lack of memory.
    auto* bytes = static_cast<BYTE*>(std::malloc(value.valueLength > 0 ? value.valueLength : 1));
    if (bytes == nullptr) {
        return -2;
    }
    std::memcpy(bytes, value.value, value.valueLength);
    // The record is written from here on, after the last possible failure, so a failed call leaves
    // it as it was. Clearing the field supplies the terminator that the copy does not bring. A
    // buffer still held from an earlier call is not freed here; release it before using the record
    // again.
    std::memset(record->nextOid, 0, sizeof record->nextOid);
    std::memcpy(record->nextOid, value.oid, strnlen(value.oid, sizeof value.oid - 1));
    record->valueLength = value.valueLength;
    record->value = bytes;
    return 0;
}

} // namespace

} // namespace orvia::lanlink

using orvia::devlink::NETFUNC_TARGET;

extern "C" int SnmpGet(const NETFUNC_TARGET* target, const char* community,
                       SNMPGET_REQUEST* request) {
    return orvia::base::exportGuard(orvia::lanlink::snmpFaultResult, [&] {
        return orvia::lanlink::snmpGet(target, community, request);
    });
}

extern "C" int SnmpGetNext(const NETFUNC_TARGET* target, const char* community,
                           SNMPGETNEXT_REQUEST* request) {
    return orvia::base::exportGuard(orvia::lanlink::snmpFaultResult, [&] {
        return orvia::lanlink::snmpGetNext(target, community, request);
    });
}

extern "C" int SnmpMemoryFree(SNMPGETNEXT_REQUEST* request) {
    if (request == nullptr) {
        return -3;
    }
    std::free(request->value);
    // With the pointer cleared, a second call on the same record frees null, which does nothing.
    request->value = nullptr;
    return 0;
}

extern "C" int snmp_request_simple(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                                   SNMP_SIMPLE_PDU* answer) {
    return orvia::base::exportGuard(orvia::lanlink::snmpFaultResult, [&] {
        // The caller's own timeout is used here, unlike the fixed one of SnmpGet and SnmpGetNext.
        return orvia::lanlink::requestThroughChannel(host, timeout, request, answer);
    });
}

extern "C" int multi_snmp_request_simple(const char*, int, SNMP_SIMPLE_PDU*, SNMP_SIMPLE_PDU*, int,
                                         int*) {
    // The arguments are not looked at, so the caller's answer records stay as they were.
    return -1;
}
