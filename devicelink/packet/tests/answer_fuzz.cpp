// Any bytes from a device: framing is checked and the copy never leaves either buffer.
#include "devicelink/packet/mfpp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvia::mfpp::Answer parsed;
    if (!orvia::mfpp::parseAnswer(data, size, orvia::mfpp::ByteOrder::HighFirst, &parsed)) {
        return 0;
    }
    BYTE buffer[8];
    DEVCMD_RECORD answer{};
    answer.length = sizeof buffer;
    answer.data = buffer;
    orvia::mfpp::copyAnswer(parsed, &answer);
    return 0;
}
