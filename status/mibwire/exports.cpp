// mibwire's face: every export with the ordinal its callers may bind; the entry does nothing,
// as each request opens and closes its own socket.
#include "status/mibwire/mibwire.h"

#include "platform/base/module_face.h"

ORVIA_MODULE(nullptr, {1, "snmp_request", snmp_request},
             {2, "snmp_request_simple", snmp_request_simple},
             {3, "multi_snmp_request", multi_snmp_request},
             {4, "multi_snmp_request_simple", multi_snmp_request_simple},
             {5, "free_snmp_pdu", free_snmp_pdu}, {6, "free_snmp_pdu_list", free_snmp_pdu_list},
             {7, "snmp_parse", snmp_parse}, {8, "snmp_build", snmp_build},
             {9, "snmp_simple2standard", snmp_simple2standard},
             {10, "snmp_standard2simple", snmp_standard2simple},
             {0, "MIBWIRE_MallocSnmpSimplePdu", MIBWIRE_MallocSnmpSimplePdu},
             {0, "MIBWIRE_FreeSnmpSimplePdu", MIBWIRE_FreeSnmpSimplePdu})
