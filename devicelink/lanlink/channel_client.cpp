// The client sequence of the network request channel (see channel_client.h).
#include "devicelink/lanlink/channel_client.h"

#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"

#include <chrono>
#include <cstring>

namespace orvia::lanlink {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed gives 0, so the wait becomes a poll. Without the clamp a negative
// remainder would turn into a huge unsigned wait.
DWORD millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

} // namespace

std::optional<LONG> ChannelClient::call(ChannelCall& c) {
    if (!isOpen() || c.target == nullptr || c.requestLength > devlink::kNetFuncRequestSize ||
        (c.requestLength > 0 && c.request == nullptr)) {
        return std::nullopt;
    }
    // Held until return, across the wait for the response, so one client at a time has its request
    // in the block. The block lock is taken only around the copies, which leaves the server free
    // to use the block in between.
    MutexHold owner(m_objects.owner(), ownerWaitMs);
    if (!owner.held()) {
        return std::nullopt;
    }
    devlink::NETFUNC_REQUEST* block = m_objects.block();
    ChannelSerials* serials = m_objects.serials();
    DWORD serial = 0;
    {
        MutexHold lock(m_objects.blockLock(), INFINITE);
        block->kind = c.kind;
        std::memcpy(block->host, c.target->host, sizeof block->host);
        // A host that fills all 24 bytes is cut to 23, so the server always finds a terminated
        // string.
        block->host[sizeof block->host - 1] = 0;
        block->port = c.target->port;
        block->timeout = c.timeout;
        if (c.requestLength > 0) {
            std::memcpy(block->request, c.request, c.requestLength);
        }
        block->requestLength = c.requestLength;
        if (c.kind == devlink::NETFUNC_KIND_COMMAND_ANSWER) {
            block->answerLength = c.answerLength;
        }
        serial = serials->request + 1;
        // Zero means no request yet, so the serial after 0xFFFFFFFF is 1.
        if (serial == 0) {
            serial = 1;
        }
        serials->request = serial;
        // A response event left over from a request whose client gave up is not ours.
        ResetEvent(m_objects.responseEvent());
    }
    SetEvent(m_objects.requestEvent());

    const LONG timeout = c.timeout > 0 ? c.timeout : 0;
    // One deadline covers the whole loop, so stale responses cannot prolong the wait. A time-out
    // of 3 with the default grace gives 23 seconds.
    const auto deadline =
        Clock::now() + std::chrono::seconds(timeout) + std::chrono::milliseconds(responseGraceMs);
    for (;;) {
        if (WaitForSingleObject(m_objects.responseEvent(), millisecondsUntil(deadline)) !=
            WAIT_OBJECT_0) {
            return std::nullopt;
        }
        MutexHold lock(m_objects.blockLock(), INFINITE);
        if (serials->response != serial) {
            continue; // a late result of an earlier request
        }
        LONG result = block->result;
        if (c.kind == devlink::NETFUNC_KIND_COMMAND_ANSWER) {
            DWORD length = block->answerLength;
            // The length comes from shared memory, so it is read once and checked against both
            // buffers before the copy. With a capacity of 1536, a length of 1600 copies nothing
            // and yields -1, as does a null answer buffer.
            if (result == 0 && length <= c.answerLength && length <= sizeof block->answer &&
                c.answer != nullptr) {
                std::memcpy(c.answer, block->answer, length);
                c.answerLength = length;
            } else if (result == 0) {
                result = -1; // never more than the capacity offered
            }
        } else if (c.kind == devlink::NETFUNC_KIND_SNMP && result == 0 && c.snmp != nullptr) {
            std::memcpy(c.snmp, block->answer, sizeof *c.snmp);
        }
        return result;
    }
}

} // namespace orvia::lanlink
