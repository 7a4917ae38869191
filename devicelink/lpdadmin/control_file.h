// An LPD control file as the LAN manager reads it: the command lines are skipped; the
// extension records give the device's hardware and IPv4 address and the routing packet, the
// device command packet addressed to this manager.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <vector>

namespace orvia::lpdadmin {

struct ControlFile {
    BYTE hardwareAddress[6]{};
    BYTE address[4]{};
    std::vector<BYTE> routing; // the first routing record's data; empty when none
    bool hasRouting{false};

    // Routing packet fields (only when the packet is long enough: header of 20 bytes).
    bool packetComplete() const { return routing.size() >= 20; }
    BYTE application() const { return routing[14]; }
    BYTE status() const { return routing[15]; }
    WORD sequence() const { return WORD(routing[12] | (routing[13] << 8)); }
};

ControlFile readControlFile(const BYTE* bytes, std::size_t length);

} // namespace orvia::lpdadmin
