// A top-level window that records every "Tvk command message" it receives, the way the device
// monitor's wake-up program listens for device errors.
#pragma once

#include "platform/window/message.h"
#include "platform/window/message_ids.h"
#include "platform/window/window.h"
#include "status/portstatus/port_status.h"

#include <QCoreApplication>
#include <chrono>
#include <utility>
#include <vector>

namespace portstatustest {

class BroadcastListener {
public:
    BroadcastListener() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "listener";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        s_message = RegisterWindowMessage(orvia::portstatus::kCommandMessage);
        WNDCLASS wc{};
        wc.lpfnWndProc = &BroadcastListener::proc;
        wc.lpszClassName = "OrviaErrorListener";
        RegisterClass(&wc);
        m_hwnd = CreateWindow("OrviaErrorListener", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                              nullptr);
    }
    ~BroadcastListener() { DestroyWindow(m_hwnd); }

    // Pumps messages until `count` command messages came, or the time is up.
    const std::vector<std::pair<WPARAM, LPARAM>>& waitFor(size_t count,
                                                          std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (s_received.size() < count && std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessage(&m);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return s_received;
    }
    static std::vector<std::pair<WPARAM, LPARAM>>& received() { return s_received; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == s_message && msg != 0) {
            s_received.emplace_back(wParam, lParam);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd{nullptr};
    static inline UINT s_message = 0;
    static inline std::vector<std::pair<WPARAM, LPARAM>> s_received;
};

} // namespace portstatustest
