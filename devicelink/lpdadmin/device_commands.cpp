// The LAN manager's own device commands (see device_commands.h).
#include "devicelink/lpdadmin/device_commands.h"

#include "devicelink/lanlink/lan_packet.h"
#include "devicelink/lanlink/sequence.h"
#include "devicelink/lpdadmin/datagram_ops.h"
#include "devicelink/packet/mfpp_packet.h"

#include <cstring>
#include <new>
#include <vector>

namespace orvia::lpdadmin {

// The command goes out once and nothing is waited for, so 0 means only that the datagram left
// whole. The caller passes its own sequence number when an answer has to be matched later.
int sendDeviceCommand(const char* host, std::uint16_t port, WORD sequence,
                      const DEVCMD_RECORD& command) {
    try {
        std::vector<BYTE> packet =
            lanlink::buildLanPacket(command, sequence != 0 ? sequence : lanlink::nextSequence());
        if (packet.empty()) {
            return -1;
        }
        return commandDatagram(host, port, packet.data(), packet.size());
    } catch (const std::bad_alloc&) {
        return 3;
    }
}

// Sends one packet up to kExchangeTries times and takes the first answer that carries the packet's
// sequence number. A failed send or receive ends the exchange at once; only silence or a foreign
// answer leads to another try. With the default time-out, a silent device costs 3 x 3 = 9 seconds
// before -101.
int exchangeDeviceCommand(const char* host, std::uint16_t port, const DEVCMD_RECORD& request,
                          DEVCMD_RECORD& answer, int timeoutSeconds) {
    if (answer.length > mfpp::kMaxPayload) {
        return 1; // more than any answer can carry
    }
    try {
        const WORD sequence = lanlink::nextSequence();
        std::vector<BYTE> packet = lanlink::buildLanPacket(request, sequence);
        if (packet.empty()) {
            return 1;
        }
        std::vector<BYTE> received(kReceiveBuffer);
        bool answered = false;
        for (int attempt = 0; attempt < kExchangeTries && !answered; ++attempt) {
            // Set again for each try, because the call reads the buffer's capacity from it and
            // overwrites it with the answer's size.
            DWORD length = static_cast<DWORD>(received.size());
            int rc = commandDatagramWithAnswer(host, port, timeoutSeconds, packet.data(),
                                               packet.size(), received.data(), &length);
            if (rc == -3) {
                continue;
            }
            if (rc != 0) {
                return 1;
            }
            // The length is tested first, so a short datagram never matches on leftover bytes. The
            // number is read low byte first: 0x34, 0x12 gives 0x1234.
            answered =
                length >= mfpp::kHeaderSize && WORD(received[12] | (received[13] << 8)) == sequence;
        }
        if (!answered) {
            return -101;
        }
        answer.code = received[offsetof(MFPP_HEADER, code)];
        answer.application = received[offsetof(MFPP_HEADER, application)];
        if (answer.length != 0) {
            if (answer.data == nullptr) {
                return 2;
            }
            std::memcpy(answer.data, received.data() + mfpp::kHeaderSize, answer.length);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return 3;
    }
}

} // namespace orvia::lpdadmin
