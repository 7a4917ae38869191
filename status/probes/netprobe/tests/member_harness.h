// Members against a real agent: every case is an snmpd configuration (override and pass lines)
// under its own OID prefix, an item configuration naming those OIDs with its value maps, and
// the entries expected back, byte for byte. One agent serves all cases of the program; the
// module object of each case is built from its own configuration, as statapi builds it.
#pragma once

#include "platform/base/types.h"
#include "status/probes/testing/entry_fields.h"
#include "status/statapi/statapi_types.h"

#include <functional>
#include <string>
#include <vector>

namespace membertest {

using probetest::Entry;
using probetest::f64;
using probetest::Field;
using probetest::i32;
using probetest::raw;
using probetest::text;
using probetest::u8;

// '$' stands for the case's OID prefix in agent lines and configurations.
std::string ovr(const std::string& oid, const std::string& type, const std::string& value);
// A value of a type override cannot give (ipaddress, timeticks): a pass script answering Get.
std::string passGet(const std::string& oid, const std::string& type, const std::string& value);
std::string oid(const std::string& item, const std::string& at);
// A value map: each exchange as {key1, key2, key3, text}; an empty key leaves the attribute out.
struct Exchange {
    std::string key1, key2, key3, text;
};
std::string keyword(const std::string& name, const std::vector<Exchange>& exchanges);
// Octet string text of bytes for override ("0x...").
std::string hex(const std::vector<BYTE>& bytes);

struct MemberCase {
    std::string name;
    std::string member; // the export without "STATAPISRV_"
    std::size_t entrySize;
    std::string agent;
    std::string xml;
    int capacity;
    int result;
    int count;
    std::vector<Entry> entries; // the written ones, min(count, capacity)
    DWORD transport = STATAPI_TRANSPORT_SNMP;
    // Parse members: the record; Info members: the lowest log number wanted (-1: none given).
    std::vector<BYTE> record{};
    long defaultNumber = 0;
    long logStart = -1;
    std::function<void(const STATAPI_DEVICE&)> checkDevice{};
};

// Cases register by group before main; the agent is configured with all of them.
struct RegisterCases {
    RegisterCases(const char* group, std::vector<MemberCase> (*make)());
};

void runGroup(const char* group);

} // namespace membertest
