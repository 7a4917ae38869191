/*
 * Packs command records into packets and unpacks received bytes into answers. A caller runs
 * parseAnswer first, which checks the framing and leaves Answer::payload pointing into the receive
 * buffer; that buffer must therefore stay alive and unchanged until copyAnswer has taken the
 * bytes. The remaining functions are stateless mappings from codes to results or to 8-byte
 * parameters.
 */
#include "devicelink/packet/mfpp_packet.h"

#include <cstring>

namespace orvia::mfpp {

size_t buildCommand(const DEVCMD_RECORD& command, WORD sequence, ByteOrder order, BYTE* out,
                    size_t outSize) {
    // Null data is accepted only with length 0. A 10-byte payload needs an out of at least 30
    // bytes.
    if (command.length > kMaxPayload || (command.length > 0 && command.data == nullptr) ||
        outSize < kHeaderSize + command.length) {
        return 0;
    }
    MFPP_HEADER h{};
    std::memcpy(h.magic, "MFPP", 4);
    std::memcpy(h.version, "02", 2);
    std::memcpy(h.subVersion, "00", 2);
    std::memcpy(h.tag, "ML01", 4);
    h.sequence[0] = order == ByteOrder::HighFirst ? HIBYTE(sequence) : LOBYTE(sequence);
    h.sequence[1] = order == ByteOrder::HighFirst ? LOBYTE(sequence) : HIBYTE(sequence);
    h.application = command.application;
    h.code = command.code;
    h.payloadLength = BYTE(command.length);
    h.substituted = command.application == MFPP_APP_SETTINGS ? 1 : 0;
    std::memcpy(out, &h, kHeaderSize);
    if (command.length > 0) {
        std::memcpy(out + kHeaderSize, command.data, command.length);
    }
    // Works on the copy in out, so the caller's record keeps its plain bytes.
    if (h.substituted) {
        substituteBytes(out + kHeaderSize, command.length);
    }
    return kHeaderSize + command.length;
}

bool parseAnswer(const BYTE* data, size_t size, ByteOrder order, Answer* answer) {
    if (data == nullptr || size < kHeaderSize) {
        return false;
    }
    MFPP_HEADER h;
    std::memcpy(&h, data, kHeaderSize);
    // The one-byte length cannot overflow the sum. Bytes beyond the stated payload are tolerated;
    // a stated length of 3 in a 22-byte packet fails, as 23 > 22.
    if (std::memcmp(h.magic, "MFPP", 4) != 0 || std::memcmp(h.version, "02", 2) != 0 ||
        std::memcmp(h.subVersion, "00", 2) != 0 || std::memcmp(h.tag, "ML01", 4) != 0 ||
        kHeaderSize + h.payloadLength > size) {
        return false;
    }
    answer->application = h.application;
    answer->status = h.code;
    answer->substituted = h.substituted != 0;
    answer->sequence = order == ByteOrder::HighFirst ? WORD((h.sequence[0] << 8) | h.sequence[1])
                                                     : WORD((h.sequence[1] << 8) | h.sequence[0]);
    answer->payload = data + kHeaderSize;
    answer->payloadLength = h.payloadLength;
    return true;
}

size_t copyAnswer(const Answer& parsed, DEVCMD_RECORD* answer) {
    // These three fields are filled even when no payload is copied.
    answer->code = parsed.status;
    answer->application = parsed.application;
    answer->flag = parsed.substituted ? 1 : 0;
    // answer->length is the caller's capacity and is not updated; the real count is only in the
    // return value.
    size_t n = parsed.payloadLength < answer->length ? parsed.payloadLength : answer->length;
    if (n == 0 || answer->data == nullptr) {
        return 0;
    }
    std::memcpy(answer->data, parsed.payload, n);
    if (parsed.application == MFPP_APP_SETTINGS && parsed.substituted) {
        substituteBytes(answer->data, n);
    }
    return n;
}

LONG statusResult(BYTE status) {
    switch (status) {
    case 0x80:
    case 0x90:
    case 0x91:
    case 0x92:
    case 0x93:
        return 0;
    case 0x81:
        return 2;
    case 0x82:
        return 7;
    case 0x83:
        return 8;
    default:
        return 10;
    }
}

std::array<BYTE, 8> itemParameter(WORD item) {
    // The item goes low byte first whatever the packet's ByteOrder: 0x0102 ends in 0x02, 0x01.
    return {0x64, 0, 0, 0, 0x14, 0x00, LOBYTE(item), HIBYTE(item)};
}

BYTE operatingSystemCode(DWORD major, DWORD minor, bool nineXFamily, const char* servicePack) {
    if (nineXFamily) {
        if (major == 4 && minor == 0) {
            return 1;
        }
        if (major == 4 && minor == 10) {
            // Only the first two characters count, so " A " also gives 4; a null service pack
            // gives 3.
            return servicePack && std::strncmp(servicePack, " A", 2) == 0 ? 4 : 3;
        }
        if (major == 4 && minor == 90) {
            return 5;
        }
        return 0;
    }
    if (major <= 4) {
        return 2;
    }
    if (major == 5) {
        return minor == 0 ? 6 : (minor == 1 ? 7 : (minor == 2 ? 8 : 0));
    }
    // Only 6.0 is known here; 6.1 falls to 0.
    return major == 6 && minor == 0 ? 10 : 0;
}

std::array<BYTE, 8> environmentParameter(BYTE osCode) {
    return {osCode, 0, BYTE(osCode == 6 ? 0x28 : 0), 0, 0, 0, 0, 0};
}

} // namespace orvia::mfpp
