// The request exchanges behind the exported request functions, with the agent port and the
// broadcast list as parameters (the exports use port 161 and the PC's own interfaces).
//
// An answer counts only when it carries the request's id; a single request's socket is
// connected to the device, so datagrams from other addresses never reach it.
#pragma once

#include "status/mibwire/mibwire.h"

#include <cstdint>
#include <vector>

namespace orvia::mibwire {

inline constexpr std::uint16_t kSnmpPort = 161;
inline constexpr std::size_t kDatagramSize = 1536;

SNMP_PDU* requestOne(const char* host, std::uint16_t port, int timeoutSeconds, SNMP_PDU* request);
int requestOneSimple(const char* host, std::uint16_t port, int timeoutSeconds,
                     SNMP_SIMPLE_PDU* request, SNMP_SIMPLE_PDU* answer);

SNMP_PDU_LIST* requestBroadcast(const char* host, std::uint16_t port, int timeoutSeconds,
                                SNMP_PDU* request, const std::vector<DWORD>& broadcastList);
int requestBroadcastSimple(const char* host, std::uint16_t port, int timeoutSeconds,
                           SNMP_SIMPLE_PDU* request, SNMP_SIMPLE_PDU* answers, int capacity,
                           int* count, const std::vector<DWORD>& broadcastList);

} // namespace orvia::mibwire
