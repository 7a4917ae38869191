// The LAN manager's own device commands, with which it registers and releases this PC at a
// device: one command datagram, and one command exchange with up to three tries. Each uses
// the datagram operations, so each has a socket of its own.
#pragma once

#include "devicelink/include/mfpp_records.h"

#include <cstdint>

namespace orvia::lpdadmin {

inline constexpr int kExchangeTries = 3;
inline constexpr int kExchangeTimeoutSeconds = 3;

// 0 sent; -1 failure as for the command datagram (also a record that cannot be sent: data
// over 255 bytes or missing); 3 no memory. A sequence of 0 takes the next number.
int sendDeviceCommand(const char* host, std::uint16_t port, WORD sequence,
                      const DEVCMD_RECORD& command);

// 0 with the answer's status in answer.code and its application in answer.application, and,
// when answer.length (the data bytes expected, at most 255) is not 0, that many bytes from
// the answer's data copied to answer.data (zeros beyond the received datagram); -101 no
// answer with the request's sequence number after 3 tries; 1 other failure; 2 data expected
// but no buffer; 3 no memory.
int exchangeDeviceCommand(const char* host, std::uint16_t port, const DEVCMD_RECORD& request,
                          DEVCMD_RECORD& answer, int timeoutSeconds = kExchangeTimeoutSeconds);

} // namespace orvia::lpdadmin
