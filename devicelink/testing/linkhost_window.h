// A window of linkhost's class in the test's process, standing in for linkhost where a test
// watches what the LAN manager hands to it: every WM_COPYDATA is kept, on a thread of its own.
#pragma once

#include "platform/window/message_ids.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvia::devlink::testing {

struct Notice {
    ULONG_PTR dwData;
    std::vector<BYTE> data;
};

class LinkhostWindow {
public:
    LinkhostWindow();
    ~LinkhostWindow();
    LinkhostWindow(const LinkhostWindow&) = delete;
    LinkhostWindow& operator=(const LinkhostWindow&) = delete;

    // The next notice, in the order they came; none after `timeout`.
    std::optional<Notice> next(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void run();

    static inline LinkhostWindow* s_self = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
    HWND m_window{nullptr};
    std::thread m_thread;
};

} // namespace orvia::devlink::testing
