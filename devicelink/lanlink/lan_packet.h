// The command packet of a device command record as it goes to a LAN device: the 20-byte
// header (sequence number low byte first) and the data.
#pragma once

#include "devicelink/include/mfpp_records.h"

#include <vector>

namespace orvia::lanlink {

// Empty when the record cannot be sent: a payload over 255 bytes would go out with a length
// byte that does not say its size, and a payload needs its data.
std::vector<BYTE> buildLanPacket(const DEVCMD_RECORD& command, WORD sequence);

} // namespace orvia::lanlink
