// mibwire: the suite's SNMPv1 library. Encodes requests described in memory as BER messages,
// decodes received messages back into records, converts between the standard form (linked
// bindings, identifiers as numbers) and the simple form (fixed-size records, identifiers as
// dotted text), and exchanges requests with devices over UDP port 161.
//
// Records that hold addresses use the platform's pointer width; every other field keeps its
// place and size. Records returned by the library are freed only by the library's own free
// functions.
#pragma once

#include "platform/base/types.h"

extern "C" {

// PDU type tags (low byte of SNMP_PDU::type, SNMP_SIMPLE_PDU::type).
inline constexpr BYTE SNMP_PDU_GET = 0xA0;
inline constexpr BYTE SNMP_PDU_GETNEXT = 0xA1;
inline constexpr BYTE SNMP_PDU_RESPONSE = 0xA2;
inline constexpr BYTE SNMP_PDU_SET = 0xA3;
inline constexpr BYTE SNMP_PDU_TRAP = 0xA4;

// Value type tags.
inline constexpr BYTE SNMP_TYPE_INTEGER = 0x02;
inline constexpr BYTE SNMP_TYPE_OCTETS = 0x04;
inline constexpr BYTE SNMP_TYPE_NULL = 0x05;
inline constexpr BYTE SNMP_TYPE_OID = 0x06;
inline constexpr BYTE SNMP_TYPE_IPADDRESS = 0x40;
inline constexpr BYTE SNMP_TYPE_COUNTER = 0x41;
inline constexpr BYTE SNMP_TYPE_GAUGE = 0x42;
inline constexpr BYTE SNMP_TYPE_TIMETICKS = 0x43;

// One variable binding of a decoded or to-be-encoded message, in message order.
struct SNMP_VARBIND {
    SNMP_VARBIND* next; // NULL for the last
    BYTE reserved[68];  // zero
    DWORD* name;        // sub-identifiers (owned)
    DWORD nameLength;   // number of sub-identifiers
    DWORD type;         // value type tag in the low byte
    void* value;        // owned; NULL when the type carries no stored value
    DWORD valueLength;  // bytes
};

// A message in the standard form. IPv4 addresses are the four bytes as on the wire.
struct SNMP_PDU {
    DWORD version;   // 0 (SNMPv1), the only version built or accepted
    DWORD peer;      // sender of a decoded message
    void* reserved1; // never set by the library; freed by free_snmp_pdu when set
    DWORD reserved2;
    void* reserved3;
    DWORD reserved4;
    void* reserved5;
    DWORD reserved6;
    char* community; // NUL-terminated copy (owned)
    DWORD communityLength;
    DWORD type; // PDU type tag in the low byte
    LONG requestId;
    LONG errorStatus;
    LONG errorIndex;
    DWORD agentAddress; // Trap only
    DWORD* enterprise;  // Trap only: sub-identifiers (owned)
    DWORD enterpriseLength;
    LONG genericTrap;  // Trap only
    LONG specificTrap; // Trap only
    DWORD timeStamp;   // Trap only: hundredths of a second
    SNMP_VARBIND* varbinds;
};

struct SNMP_PDU_LIST {
    SNMP_PDU_LIST* next;
    SNMP_PDU* pdu;
};

// One variable in the simple form.
struct SNMP_SIMPLE_VAR {
    char oid[256];    // dotted decimal, NUL-terminated
    BYTE type;        // 0 in a request: no value (sent as NULL)
    BYTE value[1536]; // an answer's value (at most 1,535 bytes) is followed by a NUL
    BYTE padding[3];
    DWORD valueLength;
};

// A request or answer in the simple form; allocated by the caller.
struct SNMP_SIMPLE_PDU {
    DWORD peer;          // answers: the device that sent it
    BYTE type;           // request type; not written in answers
    char community[128]; // empty in a request: the default community
    BYTE padding[3];
    LONG errorStatus; // answers
    LONG errorIndex;  // answers
    DWORD count;      // requests: number of variables; answers: capacity of vars
    SNMP_SIMPLE_VAR* vars;
};

// One received datagram.
struct SNMP_ANSWER {
    DWORD address; // sender, network byte order as received
    BYTE data[1536];
    DWORD length;
};

// Encoding and decoding.
ORVIA_EXPORT SNMP_PDU* snmp_parse(const unsigned char* message, int length, DWORD peer);
ORVIA_EXPORT int snmp_build(SNMP_PDU* pdu, unsigned char* buffer, int* length);
ORVIA_EXPORT void free_snmp_pdu(SNMP_PDU* pdu);
ORVIA_EXPORT void free_snmp_pdu_list(SNMP_PDU_LIST* list);

// Conversion between the two forms.
ORVIA_EXPORT SNMP_PDU* snmp_simple2standard(SNMP_SIMPLE_PDU* simple);
ORVIA_EXPORT int snmp_standard2simple(SNMP_PDU* pdu, SNMP_SIMPLE_PDU* simple);
ORVIA_EXPORT SNMP_SIMPLE_PDU* MIBWIRE_MallocSnmpSimplePdu(int count, int variables);
ORVIA_EXPORT void MIBWIRE_FreeSnmpSimplePdu(int count, SNMP_SIMPLE_PDU* pdus);

// Requests over UDP port 161.
ORVIA_EXPORT SNMP_PDU* snmp_request(const char* host, int timeout, SNMP_PDU* request);
ORVIA_EXPORT int snmp_request_simple(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                                     SNMP_SIMPLE_PDU* answer);
ORVIA_EXPORT SNMP_PDU_LIST* multi_snmp_request(const char* host, int timeout, SNMP_PDU* request);
ORVIA_EXPORT int multi_snmp_request_simple(const char* host, int timeout, SNMP_SIMPLE_PDU* request,
                                           SNMP_SIMPLE_PDU* answers, int capacity, int* count);

} // extern "C"

static_assert(sizeof(void*) == 8, "records are laid out for the 64-bit build");
static_assert(sizeof(SNMP_VARBIND) == 112 && offsetof(SNMP_VARBIND, reserved) == 8 &&
              offsetof(SNMP_VARBIND, name) == 80 && offsetof(SNMP_VARBIND, nameLength) == 88 &&
              offsetof(SNMP_VARBIND, type) == 92 && offsetof(SNMP_VARBIND, value) == 96 &&
              offsetof(SNMP_VARBIND, valueLength) == 104);
static_assert(sizeof(SNMP_PDU) == 120 && offsetof(SNMP_PDU, peer) == 4 &&
              offsetof(SNMP_PDU, community) == 56 && offsetof(SNMP_PDU, communityLength) == 64 &&
              offsetof(SNMP_PDU, type) == 68 && offsetof(SNMP_PDU, requestId) == 72 &&
              offsetof(SNMP_PDU, errorStatus) == 76 && offsetof(SNMP_PDU, errorIndex) == 80 &&
              offsetof(SNMP_PDU, agentAddress) == 84 && offsetof(SNMP_PDU, enterprise) == 88 &&
              offsetof(SNMP_PDU, enterpriseLength) == 96 &&
              offsetof(SNMP_PDU, genericTrap) == 100 && offsetof(SNMP_PDU, specificTrap) == 104 &&
              offsetof(SNMP_PDU, timeStamp) == 108 && offsetof(SNMP_PDU, varbinds) == 112);
static_assert(sizeof(SNMP_PDU_LIST) == 16);
static_assert(sizeof(SNMP_SIMPLE_VAR) == 1800 && offsetof(SNMP_SIMPLE_VAR, type) == 256 &&
              offsetof(SNMP_SIMPLE_VAR, value) == 257 &&
              offsetof(SNMP_SIMPLE_VAR, valueLength) == 1796);
static_assert(sizeof(SNMP_SIMPLE_PDU) == 160 && offsetof(SNMP_SIMPLE_PDU, type) == 4 &&
              offsetof(SNMP_SIMPLE_PDU, community) == 5 &&
              offsetof(SNMP_SIMPLE_PDU, errorStatus) == 136 &&
              offsetof(SNMP_SIMPLE_PDU, errorIndex) == 140 &&
              offsetof(SNMP_SIMPLE_PDU, count) == 144 && offsetof(SNMP_SIMPLE_PDU, vars) == 152);
static_assert(sizeof(SNMP_ANSWER) == 1544 && offsetof(SNMP_ANSWER, data) == 4 &&
              offsetof(SNMP_ANSWER, length) == 1540);
