// The client's connection to the spooler process, which is started on demand by absolute
// path (beside the program, beside this library, then the sysroot's program folder).
#pragma once

#include "platform/spool/wire.h"

#include <optional>

namespace orvia::spool {

class SpoolerLink {
public:
    SpoolerLink() = default;
    ~SpoolerLink();
    SpoolerLink(const SpoolerLink&) = delete;
    SpoolerLink& operator=(const SpoolerLink&) = delete;

    // Connects, starting the spooler when none answers (unless `start` is false: a spooler
    // that is not running has no jobs); false with the last error set.
    bool connect(bool start = true);
    bool connected() const { return m_fd >= 0; }
    void close();
    // One request and its answer. On failure of the exchange the last error is
    // ERROR_BROKEN_PIPE; on a refused request the spooler's error. The answer's value.
    std::optional<DWORD> call(const wire::Message& request, wire::Message* answer = nullptr);

private:
    int m_fd{-1};
};

// Asks a running spooler to end once its jobs are sent (at most about 10 s) and waits until it
// has; true when none runs afterwards.
bool stopSpooler();
// The process id of the spooler serving this sysroot, from the kernel; 0 when none runs.
int spoolerProcessId();

// One request on a connection of its own.
std::optional<DWORD> callSpooler(const wire::Message& request, wire::Message* answer = nullptr);

} // namespace orvia::spool
