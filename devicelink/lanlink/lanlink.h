// lanlink: the LAN access of the suite's programs to a device, without a socket of their own.
// Every operation goes through the network request channel to the LAN manager lpdadmin.
// Programs load the library by name and bind these exports.
#pragma once

#include "devicelink/include/mfpp_records.h"
#include "devicelink/include/netfunc_records.h"
#include "platform/base/types.h"
#include "status/mibwire/mibwire.h"

#include <cstddef>

// The record of SnmpGet.
struct SNMPGET_REQUEST {
    char oid[260];  // dotted OID text
    DWORD capacity; // bytes the value buffer holds
    BYTE* value;
};
static_assert(offsetof(SNMPGET_REQUEST, capacity) == 260 &&
              offsetof(SNMPGET_REQUEST, value) == 264);

// The record of SnmpGetNext and SnmpMemoryFree.
struct SNMPGETNEXT_REQUEST {
    char oid[256];     // in
    char nextOid[256]; // out: the OID the device returned
    DWORD valueLength; // out
    BYTE* value;       // out: allocated by lanlink, released by SnmpMemoryFree
};
static_assert(offsetof(SNMPGETNEXT_REQUEST, nextOid) == 256 &&
              offsetof(SNMPGETNEXT_REQUEST, valueLength) == 512 &&
              offsetof(SNMPGETNEXT_REQUEST, value) == 520);

extern "C" {
// 0 value copied; -1 no answer, failure or an SNMP error; -2 no memory; -3 the value is longer
// than the capacity (buffer untouched); -101 an answer without a variable.
ORVIA_EXPORT int SnmpGet(const orvia::devlink::NETFUNC_TARGET* target, const char* community,
                         SNMPGET_REQUEST* request);
// 0 next OID and value returned (release with SnmpMemoryFree); -1, -2, -101 as SnmpGet.
ORVIA_EXPORT int SnmpGetNext(const orvia::devlink::NETFUNC_TARGET* target, const char* community,
                             SNMPGETNEXT_REQUEST* request);
// 0; -3 without a record.
ORVIA_EXPORT int SnmpMemoryFree(SNMPGETNEXT_REQUEST* request);
// A command datagram, no answer awaited: 0 sent; -1 failure (also a payload over 255 bytes,
// which the length byte cannot say); -2 no memory.
ORVIA_EXPORT int UdpCommandSend(const orvia::devlink::NETFUNC_TARGET* target, WORD sequence,
                                DEVCMD_RECORD* command);
// A command and its answer: 0 answer copied; -101 no answer with the request's sequence after
// 3 tries; -1 other failure; -2 no memory; -3 the answer has data but no buffer was given.
ORVIA_EXPORT int UdpCommandSendResponse(const orvia::devlink::NETFUNC_TARGET* target,
                                        DEVCMD_RECORD* request, DEVCMD_RECORD* answer);
// Stores the command port; 0. The server addresses devices by its own setting.
ORVIA_EXPORT int SetUdpCommandPort(WORD port);
}
