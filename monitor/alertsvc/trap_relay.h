// The trap relay core shared by alertsvc and alertwatch: traps arrive on a UDP port from the
// devices; local clients register over a TCP connection to the same port number of the
// loopback address and get a copy of every SNMPv1 trap their filter matches, as a UDP datagram
// to their end of that connection. A receive thread moves datagrams into a ring, a send thread
// serves the clients and forwards from the ring.
#pragma once

#include "monitor/alertsvc/event_log.h"
#include "monitor/alertsvc/relay_wire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

namespace orvia::monitor::relay {

struct RelayOptions {
    // 0 takes a free port number (the same for UDP and TCP); tests use it.
    std::uint16_t port = kDefaultPort;
    std::filesystem::path eventLog; // empty: no event log
    std::size_t ringSlots = 256;    // halved down to 8 while the allocation fails
    int attempts = 15;
    std::chrono::milliseconds retryPause{4000};
    // Control connections beyond this many are closed at once: no local program can make the
    // relay hold sockets without bound.
    std::size_t maxClients = 64;
};

// Counts kept for tests, the benchmark and the log of a stop.
struct RelayCounters {
    std::atomic<std::uint64_t> received{0};   // datagrams put into the ring
    std::atomic<std::uint64_t> oversize{0};   // longer than 1,535 bytes, dropped
    std::atomic<std::uint64_t> malformed{0};  // not an SNMPv1 trap, consumed and not forwarded
    std::atomic<std::uint64_t> forwarded{0};  // copies sent to clients
    std::atomic<std::uint64_t> skipped{0};    // copies a client's socket could not take
    std::atomic<std::uint64_t> clients{0};    // clients connected now
    std::atomic<std::uint64_t> registered{0}; // of those, registered
};

class TrapRelay {
public:
    explicit TrapRelay(RelayOptions options);
    ~TrapRelay();
    TrapRelay(const TrapRelay&) = delete;
    TrapRelay& operator=(const TrapRelay&) = delete;

    // 0 when running; 1 when the ring could not be allocated; else the event number (2 to 6)
    // of the last failed socket attempt.
    int start();
    // Ends both threads, closes every client and both sockets, frees the ring. Idempotent; a
    // service's control handler and its main may call it at the same time.
    void stop();

    std::uint16_t port() const { return m_port; }
    std::size_t ringSlots() const;
    const RelayCounters& counters() const { return m_counters; }

private:
    int startLocked();

    struct State;
    std::mutex m_runLock; // start and stop, one at a time
    RelayOptions m_options;
    std::uint16_t m_port = 0;
    RelayCounters m_counters;
    std::unique_ptr<State> m_state;
};

// The port the relay and its clients use: the HKLM value "TrapPort" (REG_DWORD, 1 to 65535) of
// "Software\Arventa\Device Monitor", else 2081.
std::uint16_t configuredPort();

} // namespace orvia::monitor::relay
