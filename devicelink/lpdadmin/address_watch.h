// The host address watch: a thread that tells the main window (message 0x534, posted) each
// time the PC's IPv4 address table changes.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <atomic>
#include <thread>

namespace orvia::lpdadmin {

class AddressWatch {
public:
    ~AddressWatch() { stop(); }
    // Starts the thread when it is not running.
    void start(HWND window, UINT message);
    // Sets the stop flag and waits for the thread (it wakes at least every 200 ms).
    void stop();
    bool running() const { return m_thread.joinable(); }

private:
    void run(HWND window, UINT message, int socket);

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvia::lpdadmin
