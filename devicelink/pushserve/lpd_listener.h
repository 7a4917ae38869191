// The LPD listener on the push port: accepts connections from the devices the managers name
// (and the settings' list), at most the settings' number at once, each served by an
// LpdConnection of its own; the managers' commands 17, 19 and 20 reach the connection they
// name through the dispatch.
#pragma once

#include "devicelink/pushserve/lpd_connection.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace orvia::push {

class LpdListener {
public:
    LpdListener(Registrations& registrations, const PushSettings& settings,
                std::string receiveFolder);
    ~LpdListener();
    LpdListener(const LpdListener&) = delete;
    LpdListener& operator=(const LpdListener&) = delete;

    // 0, -2 socket or bind failed, -4 listen failed, -99 no wake-up descriptor. Port 0 is 3892.
    int start(std::uint16_t port);
    // Closes the listening socket and every connection; no manager hears of it.
    void stop();
    // A manager's message {u32 command; u32 connection id; ...}: commands 17, 19 and 20.
    void dispatch(const BYTE* message, std::size_t size);

private:
    void acceptLoop();
    void reap();

    Registrations& m_registrations;
    const PushSettings& m_settings;
    const std::string m_folder;
    int m_listen{-1};
    int m_wake{-1};
    DWORD m_counter{0};
    std::mutex m_lock; // the connection list
    struct Served {
        std::unique_ptr<LpdConnection> connection;
        std::uint32_t peer; // network byte order
    };
    // Whether a new connection of `peer` gets a place (m_lock held).
    bool placeFor(std::uint32_t peer) const;
    std::list<Served> m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::push
