// The client side of the network request channel: one request at a time into the shared
// block, the server signalled, its result read back. lanlink's exports build on it.
#pragma once

#include "devicelink/include/netfunc_records.h"
#include "devicelink/lanlink/channel_objects.h"
#include "status/mibwire/mibwire.h"

#include <optional>

namespace orvia::lanlink {

struct ChannelCall {
    LONG kind{0};
    const devlink::NETFUNC_TARGET* target{nullptr};
    LONG timeout{3}; // seconds the server waits for an answer
    const BYTE* request{nullptr};
    DWORD requestLength{0};
    // Kind 3: the caller's answer buffer; answerLength is its capacity in, the answer's size out.
    BYTE* answer{nullptr};
    DWORD answerLength{0};
    // Kind 0: where an SNMP answer goes.
    SNMP_ANSWER* snmp{nullptr};
};

class ChannelClient {
public:
    bool open() { return m_objects.open(); }
    void close() { m_objects.close(); }
    bool isOpen() const { return m_objects.isOpen(); }

    // The server's result; nothing when the channel did not carry the request: a request over
    // 8192 bytes, the channel busy for ownerWaitMs, or no response within the time-out plus
    // responseGraceMs.
    std::optional<LONG> call(ChannelCall& call);

    DWORD ownerWaitMs{30000};
    DWORD responseGraceMs{20000};

private:
    ChannelObjects m_objects;
};

} // namespace orvia::lanlink
