// A top-level window that records every "Tvk command message" it receives, the way the device
// monitor's wake-up program listens for device errors.
#pragma once

#include "platform/testing/recording_window.h"
#include "platform/window/message.h"
#include "status/portstatus/port_status.h"

#include <chrono>
#include <utility>
#include <vector>

namespace portstatustest {

class BroadcastListener {
public:
    BroadcastListener() : m_window("", setup()) {}

    // Pumps messages until `count` command messages came, or the time is up.
    const std::vector<std::pair<WPARAM, LPARAM>>& waitFor(size_t count,
                                                          std::chrono::milliseconds timeout) {
        orvia::testing::pumpUntil([count] { return s_received.size() >= count; }, timeout);
        return s_received;
    }
    static std::vector<std::pair<WPARAM, LPARAM>>& received() { return s_received; }

private:
    static orvia::testing::RecordingWindow::Setup setup() {
        orvia::testing::RecordingWindow::Setup s;
        UINT message = RegisterWindowMessage(orvia::portstatus::kCommandMessage);
        s.remote = {message}; // broadcast by other programs, with numbers only
        s.answers[message] = [](const orvia::testing::RecordedMessage& m, bool&) -> LRESULT {
            s_received.emplace_back(m.wParam, m.lParam);
            return 0;
        };
        return s;
    }

    orvia::testing::RecordingWindow m_window;
    static inline std::vector<std::pair<WPARAM, LPARAM>> s_received;
};

} // namespace portstatustest
