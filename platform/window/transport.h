// Messages between processes: each process with windows serves a Unix stream socket under
// <sysroot>/run/windows from a Qt event loop of its own thread, and routes what arrives to
// the queues of its threads. Peers are known by SO_PEERCRED; another user's peer is refused.
#pragma once

#include "platform/window/wire.h"

#include <sys/types.h>
#include <vector>

namespace orvia::window::transport {

struct Outcome {
    bool ok{false};
    LRESULT result{0};
    DWORD error{0};
};

// Sends a request and waits for the reply, serving messages sent to the calling thread
// meanwhile. `dataBack` receives the reply's data area.
Outcome send(pid_t pid, wire::Frame& request, DWORD timeoutMs, std::vector<std::byte>* dataBack);
// Queues a posted message at the other process; false (with the last error) if unreachable.
bool post(pid_t pid, const wire::Frame& frame);

} // namespace orvia::window::transport
