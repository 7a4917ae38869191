// The command packets sent to LAN devices (see lan_packet.h).
#include "devicelink/lanlink/lan_packet.h"

#include "devicelink/packet/mfpp_packet.h"

#include <cstring>

namespace orvia::lanlink {

std::vector<BYTE> buildLanPacket(const DEVCMD_RECORD& command, WORD sequence) {
    // Checked before the length is narrowed to its byte below, where 300 would turn into 44.
    if (command.length > mfpp::kMaxPayload || (command.length > 0 && command.data == nullptr)) {
        return {};
    }
    std::vector<BYTE> packet(mfpp::kHeaderSize + command.length);
    // Zeroed first, so the header bytes not set below go out as 0.
    MFPP_HEADER header{};
    std::memcpy(header.magic, "MFPP", 4);
    std::memcpy(header.version, "02", 2);
    std::memcpy(header.subVersion, "00", 2);
    std::memcpy(header.tag, "ML01", 4);
    // Sequence 0x1234 travels as 0x34, 0x12.
    header.sequence[0] = static_cast<BYTE>(sequence & 0xFF); // low byte first on the LAN
    header.sequence[1] = static_cast<BYTE>(sequence >> 8);
    header.application = command.application;
    header.code = command.code;
    header.payloadLength = static_cast<BYTE>(command.length);
    header.substituted = static_cast<BYTE>(command.flag);
    std::memcpy(packet.data(), &header, sizeof header);
    // A command without parameters may have a null data pointer, so the copy is skipped and the
    // packet is the bare header.
    if (command.length > 0) {
        std::memcpy(packet.data() + sizeof header, command.data, command.length);
    }
    return packet;
}

} // namespace orvia::lanlink
