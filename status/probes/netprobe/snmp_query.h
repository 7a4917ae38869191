// The network module's SNMP layer: a group of configured items becomes one SNMPv1 request (or a
// series, for a table walk, or one broadcast for the device search), and the answer becomes one
// value per item in the group's order. mibwire encodes the messages and exchanges them.
#pragma once

#include "status/probes/items/status_items.h"

#include <cstdint>

namespace orvia::netprobe {

// A walk ends after this many rows even when the device goes on answering.
inline constexpr int kMaxWalkRows = 4096;

struct SNMP_QUERY {
    char host[64];
    char community[128]; // the size of the request's community field
    int wait;
    char** oids;     // one per item, with suffix; null where the XML has none
    char** baseOids; // the same without suffix
    int itemCount;
    int foundCount; // items that have an OID
};

struct ITEM_VALUE {
    ITEM_VALUE* next;
    unsigned char valueClass; // 0: no usable value
    char* oid;                // the answer variable's OID
    int oidLength;
    unsigned char* value; // the value bytes plus one NUL
    int valueLength;
};

struct ITEM_ROW {
    ITEM_ROW* next;
    ITEM_VALUE* values;
    DWORD responder; // first octet in the lowest byte
};

struct SET_VALUE {
    unsigned char type; // BER tag, 0x02 INTEGER
    int length;
    const void* bytes;
};

// 0, 5 (no module) or 8 (no OID for any item, or no memory for the lists).
int PrepareQuery(SNMP_QUERY& query, DWORD address, const status::STATUS_ITEM_GROUP& group, int wait,
                 const char* community, const STATAPI_MODULE* module);
void ReleaseQuery(SNMP_QUERY& query);

ITEM_VALUE* GetItems(SNMP_QUERY& query, int& code);
ITEM_VALUE* GetNextItems(SNMP_QUERY& query, int& code);
ITEM_VALUE* SetItems(SNMP_QUERY& query, const SET_VALUE* values, int n, int& code);
ITEM_ROW* WalkItems(SNMP_QUERY& query, int& code);
ITEM_ROW* BroadcastGetNext(SNMP_QUERY& query, int& code);

ITEM_VALUE* GetItemValue(ITEM_VALUE* list, int index);
int CheckValueClass(unsigned char valueClass, unsigned char expected);
int HasAnyValue(const ITEM_VALUE* list);
unsigned long LastOidArc(ITEM_VALUE* list, int index);
void FormatIPv4(DWORD address, char* buffer, int size);

void FreeItemValues(ITEM_VALUE* list);
void FreeItemRows(ITEM_ROW* rows);

// The value class of a BER tag.
unsigned char ValueClassOf(unsigned char tag);

// Numbers in octet-string values.
std::uint32_t ReadU16BE(const unsigned char* bytes, int length);
std::uint32_t ReadU32BE(const unsigned char* bytes, int length);
std::uint32_t DecodeNumber(const unsigned char* bytes, int length);
std::uint32_t BigEndianToLeft(const unsigned char* bytes, int length);

// Units: ScaleByUnit keeps the fraction; a caller that stores a scaled count multiplies in
// 64 bits first.
double ScaleByUnit(double x, int unit);
double ToMillimetres(double x, int unit);

// The node's value as the 32-bit number mibwire stores for integer classes.
bool ReadNumber(const ITEM_VALUE* node, std::int32_t& value);

// The item's node when its class passes the item's expected class and it has a value.
const ITEM_VALUE* AcceptedValue(ITEM_VALUE* list, const status::STATUS_ITEM_GROUP& group,
                                const char* name);

} // namespace orvia::netprobe
