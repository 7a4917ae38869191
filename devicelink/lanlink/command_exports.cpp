// The device command exports: a command datagram with and without an answer, both carried by
// the network request channel.
#include "devicelink/lanlink/lan_packet.h"
#include "devicelink/lanlink/lanlink.h"
#include "devicelink/lanlink/module_state.h"
#include "devicelink/lanlink/sequence.h"
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/export_guard.h"

#include <cstring>
#include <vector>

namespace orvia::lanlink {

namespace {

constexpr LONG kTimeoutSeconds = 3;
constexpr int kTries = 3;
// The capacity offered to the channel; a longer answer datagram comes back as -1.
constexpr std::size_t kAnswerBuffer = 1536;

// A fault that escapes an export becomes -2 for no memory and -1 for anything else.
int faultResult(base::ExportFault fault) {
    return fault == base::ExportFault::OutOfMemory ? -2 : -1;
}

// A sequence of 0 asks for a fresh one; any other value goes into the packet as given. The result
// is the server's own, or -1 when the packet cannot be built or the channel does not carry it.
// This path makes a single attempt.
int send(const devlink::NETFUNC_TARGET* target, WORD sequence, const DEVCMD_RECORD* command) {
    if (target == nullptr || command == nullptr) {
        return -1;
    }
    std::vector<BYTE> packet = buildLanPacket(*command, sequence != 0 ? sequence : nextSequence());
    if (packet.empty()) {
        return -1;
    }
    ChannelCall call;
    call.kind = devlink::NETFUNC_KIND_COMMAND;
    call.target = target;
    call.timeout = kTimeoutSeconds;
    call.request = packet.data();
    call.requestLength = static_cast<DWORD>(packet.size());
    return channel().call(call).value_or(-1);
}

int sendResponse(const devlink::NETFUNC_TARGET* target, const DEVCMD_RECORD* request,
                 DEVCMD_RECORD* answer) {
    if (target == nullptr || request == nullptr || answer == nullptr) {
        return -1;
    }
    // All tries send the same packet under one sequence, so an answer to the first try that
    // arrives during the second is still accepted.
    const WORD sequence = nextSequence();
    std::vector<BYTE> packet = buildLanPacket(*request, sequence);
    if (packet.empty()) {
        return -1;
    }
    // Declared outside the loop because the flag byte is read from it after the last try.
    std::vector<BYTE> received(kAnswerBuffer);
    mfpp::Answer parsed;
    bool answered = false;
    for (int attempt = 0; attempt < kTries && !answered; ++attempt) {
        ChannelCall call;
        call.kind = devlink::NETFUNC_KIND_COMMAND_ANSWER;
        call.target = target;
        call.timeout = kTimeoutSeconds;
        call.request = packet.data();
        call.requestLength = static_cast<DWORD>(packet.size());
        call.answer = received.data();
        // Set again for each try, since call() replaces the capacity with the length of the
        // datagram received.
        call.answerLength = static_cast<DWORD>(received.size());
        // A channel that did not carry the request becomes -1 and ends the call at once. Only -3
        // and datagrams that fail the check below lead to another try.
        LONG result = channel().call(call).value_or(-1);
        if (result == -3) {
            continue; // no answer in time
        }
        if (result != 0) {
            return -1;
        }
        // An answer to another request, or no packet at all, counts as no answer.
        answered = mfpp::parseAnswer(received.data(), call.answerLength, mfpp::ByteOrder::LowFirst,
                                     &parsed) &&
                   parsed.sequence == sequence;
    }
    if (!answered) {
        // Every try ran out of time or brought an unusable datagram.
        return -101;
    }
    // On entry the length is the caller's capacity; it is saved here because the field later
    // carries the payload length out.
    const DWORD capacity = answer->length;
    answer->code = parsed.status;
    answer->application = parsed.application;
    answer->flag = received[offsetof(MFPP_HEADER, substituted)];
    if (parsed.payloadLength > 0) {
        // The status, application and flag are already filled in at this point, while the length
        // still holds the capacity. This -3 reports a missing data buffer, unlike the channel's -3
        // above, which is never returned to the caller.
        if (answer->data == nullptr) {
            return -3;
        }
        std::memcpy(answer->data, parsed.payload,
                    parsed.payloadLength < capacity ? parsed.payloadLength : capacity);
    }
    // The full payload length is reported even when the copy was cut. With a capacity of 255 and a
    // payload of 300, 255 bytes are copied and the length becomes 300, so a caller detects
    // truncation by comparing it with its capacity.
    answer->length = static_cast<DWORD>(parsed.payloadLength);
    return 0;
}

} // namespace

} // namespace orvia::lanlink

using orvia::devlink::NETFUNC_TARGET;

// The guard turns a fault into a result code, so running out of memory while the packet is built
// returns -2.
extern "C" int UdpCommandSend(const NETFUNC_TARGET* target, WORD sequence, DEVCMD_RECORD* command) {
    return orvia::base::exportGuard(orvia::lanlink::faultResult, [&] {
        return orvia::lanlink::send(target, sequence, command);
    });
}

extern "C" int UdpCommandSendResponse(const NETFUNC_TARGET* target, DEVCMD_RECORD* request,
                                      DEVCMD_RECORD* answer) {
    return orvia::base::exportGuard(orvia::lanlink::faultResult, [&] {
        return orvia::lanlink::sendResponse(target, request, answer);
    });
}

// Stores any value, 0 included, and always returns 0. The requests built above take their port
// from the target record.
extern "C" int SetUdpCommandPort(WORD port) {
    orvia::lanlink::commandPort() = port;
    return 0;
}
