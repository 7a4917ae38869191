// The process's connection to linkhost's request channel, kept from one request to the next so
// that a request neither looks linkhost's window up nor connects again. A connection that
// linkhost closed (it ended or was restarted) fails the next request's send, which then goes
// out once more on a fresh connection; a process started by fork never uses its parent's
// connection.
#pragma once

#include "devicelink/include/devman_records.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>

namespace orvia::unitlink {

class LinkhostConnection {
public:
    ~LinkhostConnection() { drop(); }

    // Whether a connection is kept (it may have ended since; the next request finds out).
    bool kept();

    // Sends one request (its inline area) and waits for the answer, at most `timeoutMs`, while
    // serving messages sent to this thread. The answer's data area is copied into the
    // caller's. No value when the channel cannot be reached or the connection is busy with a
    // request this one is nested in: the caller then uses the window.
    // Once sent, linkhost going away or not answering in time gives DEVMAN_ERR_NODEVICE.
    std::optional<LONG> transact(std::span<const std::byte> area, DEVMANREQUEST* request,
                                 DWORD timeoutMs);

    void close();

private:
    bool connect();
    void drop();
    bool usable();

    std::mutex m_lock;
    int m_fd{-1};
    unsigned m_owner{0}; // the forks seen when it was made (see the source)
};

LinkhostConnection& linkhostConnection();

} // namespace orvia::unitlink
