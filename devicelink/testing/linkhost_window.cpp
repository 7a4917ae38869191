// linkhost's window in a test (see linkhost_window.h).
#include "devicelink/testing/linkhost_window.h"

#include "devicelink/include/push_records.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace orvia::devlink::testing {

// Runs a message loop on a second thread and queues what other programs send, for the test's
// thread to take with next. The constructor returns only after run has stored the window handle,
// so the window can be found from then on. m_lock guards both the handle and the queue, and
// m_changed signals a change to either. The static proc reaches the object through s_self, which
// holds one object at a time.
LinkhostWindow::LinkhostWindow() {
    m_thread = std::thread([this] { run(); });
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_window != nullptr; });
}

LinkhostWindow::~LinkhostWindow() {
    // A window must be destroyed by its own thread, so the close is posted: proc destroys the
    // window, WM_DESTROY posts the quit, GetMessage returns 0 and join can finish.
    PostMessage(m_window, WM_CLOSE, 0, 0);
    m_thread.join();
}

std::optional<Notice> LinkhostWindow::next(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    if (!m_changed.wait_for(guard, timeout, [this] { return !m_notices.empty(); })) {
        return std::nullopt;
    }
    Notice n = m_notices.front();
    m_notices.erase(m_notices.begin());
    return n;
}

LRESULT CALLBACK LinkhostWindow::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::lock_guard guard(s_self->m_lock);
        const BYTE* p = static_cast<const BYTE*>(copy->lpData);
        // The sender's buffer is valid only while this message is handled, so its bytes are
        // copied.
        s_self->m_notices.push_back({copy->dwData, std::vector<BYTE>(p, p + copy->cbData)});
        s_self->m_changed.notify_all();
        return 1;
    }
    if (msg == WM_CLOSE) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void LinkhostWindow::run() {
    // Set before the window exists, since a message can arrive as soon as it does.
    s_self = this;
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kLinkhostClass;
    RegisterClass(&wc);
    HWND w = CreateWindow(kLinkhostClass, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    {
        // The lock ends with this block; held through the loop, it would block the constructor,
        // next and proc.
        std::lock_guard guard(m_lock);
        m_window = w;
        m_changed.notify_all();
    }
    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
    }
}

} // namespace orvia::devlink::testing
