// The recording window: a class of its own, whose procedure finds the recorder by the window's
// user data (set while the window is created, so WM_CREATE is recorded as well).
#include "platform/testing/recording_window.h"

#include "platform/window/message.h"
#include "platform/window/queue.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orvia::testing {

namespace {

thread_local RecordingWindow* t_creating = nullptr;

// Not the window's user data: tests set that themselves.
std::mutex g_lock;
std::map<HWND, RecordingWindow*>& recorders() {
    static std::map<HWND, RecordingWindow*> all;
    return all;
}

} // namespace

RecordingWindow::RecordingWindow(const char* title, Setup setup)
    : m_answers(std::move(setup.answers)) {
    window::ensureApplication();
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &RecordingWindow::proc;
        wc.lpszClassName = kClassName;
        return RegisterClass(&wc) != 0;
    }();
    if (!registered) {
        throw std::runtime_error("the recording window class could not be registered");
    }
    m_remote = std::move(setup.remote);
    t_creating = this;
    const RECT& r = setup.rect;
    m_hwnd = CreateWindowEx(
        0, kClassName, title, setup.style, r.left, r.top, r.right - r.left, r.bottom - r.top,
        setup.parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(setup.id)), nullptr, nullptr);
    t_creating = nullptr;
}

RecordingWindow::RecordingWindow(const char* title) : RecordingWindow(title, Setup{}) {}

RecordingWindow::~RecordingWindow() {
    HWND hwnd = m_hwnd;
    {
        std::lock_guard g(g_lock);
        recorders().erase(hwnd);
    }
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
}

RecordingWindow* RecordingWindow::of(HWND hwnd) {
    std::lock_guard g(g_lock);
    auto it = recorders().find(hwnd);
    return it == recorders().end() ? nullptr : it->second;
}

std::vector<RecordedMessage>& RecordingWindow::journal() {
    static std::vector<RecordedMessage> all;
    return all;
}

std::vector<RecordedMessage> RecordingWindow::messages(UINT msg) const {
    std::vector<RecordedMessage> out;
    std::copy_if(m_messages.begin(), m_messages.end(), std::back_inserter(out),
                 [msg](const RecordedMessage& m) { return m.msg == msg; });
    return out;
}

LRESULT CALLBACK RecordingWindow::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    RecordingWindow* self = of(hwnd);
    if (!self && t_creating) {
        self = t_creating;
        self->m_hwnd = hwnd;
        {
            std::lock_guard g(g_lock);
            recorders()[hwnd] = self;
        }
        // Declared on the first message, before the window can be found: a peer that sends
        // the moment it finds the window must not be refused.
        for (UINT remote : self->m_remote) {
            window::acceptRemoteMessage(hwnd, remote);
        }
    }
    if (!self) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    RecordedMessage m{hwnd, msg, wParam, lParam, {}};
    std::span<std::byte> data = InSendMessageData();
    m.data.assign(reinterpret_cast<const char*>(data.data()), data.size());
    if (self->m_only.empty() || std::ranges::find(self->m_only, msg) != self->m_only.end()) {
        self->m_messages.push_back(m);
        journal().push_back(m);
    }
    auto it = self->m_answers.find(msg);
    if (it != self->m_answers.end()) {
        bool handled = true;
        LRESULT r = it->second(m, handled);
        if (handled) {
            return r;
        }
    }
    if (msg == WM_NCDESTROY) {
        std::lock_guard g(g_lock);
        recorders().erase(hwnd);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RecordingWindow::waitFor(UINT msg, std::size_t count, std::chrono::milliseconds timeout) {
    return pumpUntil([&] { return messages(msg).size() >= count; }, timeout);
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        MSG m;
        bool dispatched = false;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            dispatched = true;
        }
        // processEvents returns at once when nothing is queued: without a pause the wait would
        // keep a core busy for as long as the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!dispatched) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

} // namespace orvia::testing
