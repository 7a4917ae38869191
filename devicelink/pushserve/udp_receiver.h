// The notice receiver: UDP datagrams from the devices on the push port, each forwarded to the
// manager it belongs to (notice 32) with the sender's address in front. Datagrams from peers
// no manager named, longer than 1,536 bytes, or beyond a rate a device never needs are dropped
// and the receiver goes on.
#pragma once

#include "devicelink/pushserve/registrations.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace orvia::push {

inline constexpr std::size_t kDatagramLimit = 1536;
inline constexpr unsigned kDatagramsPerSecond = 200;

class UdpReceiver {
public:
    explicit UdpReceiver(Registrations& registrations) : m_registrations(registrations) {}
    ~UdpReceiver() { stop(); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    // Starts the thread and waits until it has bound its socket or given up (five tries 500 ms
    // apart while the port is in use); true when it serves.
    bool start(std::uint16_t port);
    void stop();

private:
    void run(int socket);

    Registrations& m_registrations;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::push
