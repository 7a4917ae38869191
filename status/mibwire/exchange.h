// One request whose message travels by a transport the caller gives: the encoding, the
// matching of the answer to the request and the decoding stay here, whatever carries the
// bytes. mibwire's own transport is UDP (transport.h); a module that must not open sockets
// (lanlink) hands its message to another process instead.
#pragma once

#include "status/mibwire/mibwire.h"

#include <cstdint>
#include <functional>

namespace orvia::mibwire {

// Decodes a received datagram and keeps it when it answers the request: no trap, the
// request's id, and not cut (size above the datagram limit).
SNMP_PDU* decodeAnswer(const std::uint8_t* bytes, long size, DWORD sender, LONG requestId);

// Carries one encoded message and fills the one datagram that came back; false for none.
using Exchange = std::function<bool(const std::uint8_t* message, int length, SNMP_ANSWER& answer)>;

// The simple-form request through the exchange: 0 with the answer filled, -1 otherwise.
int requestOneSimpleThrough(const Exchange& exchange, SNMP_SIMPLE_PDU* request,
                            SNMP_SIMPLE_PDU* answer);

} // namespace orvia::mibwire
