// Building and reading the protocol's packets: a 20-byte header and up to 255 payload bytes.
// Settings payloads (application '4') travel byte-substituted; the table is its own inverse,
// so one table serves both directions.
#pragma once

#include "devicelink/include/mfpp_records.h"

#include <array>
#include <cstddef>

namespace orvia::mfpp {

inline constexpr size_t kHeaderSize = sizeof(MFPP_HEADER);
inline constexpr size_t kMaxPayload = 255;
inline constexpr size_t kMaxPacket = kHeaderSize + kMaxPayload;

// The device's substitution table.
extern const std::array<BYTE, 256> kSubstitution;
inline BYTE substitute(BYTE b) {
    return kSubstitution[b];
}
void substituteBytes(BYTE* data, size_t size);

// linkhost's running sequence number: starts at 1 and skips 0 when it wraps.
class SequenceCounter {
public:
    WORD current() const { return m_value; }
    void advance() {
        ++m_value;
        if (m_value == 0) {
            m_value = 1;
        }
    }

private:
    WORD m_value{1};
};

enum class ByteOrder { HighFirst, LowFirst };

// Writes the packet for a command into out; returns its size, or 0 when the parameters do
// not fit one packet or out is too small. A '4' command is always flagged as substituted.
size_t buildCommand(const DEVCMD_RECORD& command, WORD sequence, ByteOrder order, BYTE* out,
                    size_t outSize);

struct Answer {
    BYTE application{0};
    BYTE status{0};
    bool substituted{false};
    WORD sequence{0};
    const BYTE* payload{nullptr}; // points into the received bytes
    size_t payloadLength{0};
};

// Checks the framing of a received packet: magic, versions, tag, and a payload length that
// the received bytes cover. False for anything else.
bool parseAnswer(const BYTE* data, size_t size, ByteOrder order, Answer* answer);

// Copies at most answer->length payload bytes into answer->data, substituted back when the
// packet is a flagged '4' packet; fills code, application and flag. Returns the bytes copied.
size_t copyAnswer(const Answer& parsed, DEVCMD_RECORD* answer);

// The DEVMAN_ERR that a device status code becomes.
LONG statusResult(BYTE status);

// The 8-byte parameter of an item or system information query.
std::array<BYTE, 8> itemParameter(WORD item);

// The operating-system code of the PC environment announcement. Windows versions have their
// codes; anything else, Linux among it, is 0.
BYTE operatingSystemCode(DWORD major, DWORD minor, bool nineXFamily, const char* servicePack);
std::array<BYTE, 8> environmentParameter(BYTE osCode);

} // namespace orvia::mfpp
