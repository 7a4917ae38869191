// Message loops that code writes out: GetMessage, PeekMessage, DispatchMessage, and timers.
// Sent messages are served first, then posted messages, then WM_QUIT, then WM_TIMER, as on
// Windows; while nothing is there the thread waits in Qt's event loop.
#include "platform/base/errors.h"
#include "platform/base/timing.h"
#include "platform/window/delivery.h"
#include "platform/window/message.h"
#include "platform/window/queue.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace orvia::window;

namespace {

// Serves one thread's message queue to hand-written loops, with window timers kept in the same
// queue. GetMessage and PeekMessage prepare the queue, start the transport and mark the process
// idle before they look for a message; DispatchMessage then passes it to a timer procedure or to
// the window's procedure. The || chain sets the priority: a later source is asked only when the
// earlier ones gave nothing that fits the filter.
bool takeNext(ThreadQueue& q, MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
    q.deliverSent();
    return q.takePosted(msg, hwnd, min, max, remove) || q.takeQuit(msg, min, max, remove) ||
           q.takeTimer(msg, hwnd, min, max, remove);
}

} // namespace

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    auto q = currentQueue();
    q->ensurePump();
    startTransport();
    markInputIdle();
    // Waking does not promise a message that fits the filter, so the queue is looked at again
    // after each wait.
    while (!takeNext(*q, msg, hwnd, filterMin, filterMax, true)) {
        q->waitInQt(true);
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    auto q = currentQueue();
    q->ensurePump();
    startTransport();
    markInputIdle();
    if (!(removeFlags & PM_NOYIELD)) {
        q->waitInQt(false);
    }
    return takeNext(*q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                         : FALSE;
}

BOOL WaitMessage() {
    auto q = currentQueue();
    MSG msg;
    // Looks without removing, so the message is still there for the GetMessage that follows.
    if (!takeNext(*q, &msg, nullptr, 0, 0, false)) {
        q->waitInQt(true);
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    // A WM_TIMER with lParam 0 has no procedure of its own and goes on to the window's procedure
    // below.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Anyone may post WM_TIMER; only a procedure SetTimer registered here is ever called.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!currentQueue()->isTimerProc(msg->hwnd, msg->wParam, proc)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr) {
        return 0;
    }
    bool found = false;
    LRESULT r = callWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam, &found);
    if (!found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return r;
}

void PostQuitMessage(int exitCode) {
    currentQueue()->postQuit(exitCode);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd) {
        DWORD pid = 0;
        // The timer goes into the calling thread's queue, so the window must belong to that same
        // thread.
        if (!isLocalWindow(hwnd) || GetWindowThreadProcessId(hwnd, &pid) != currentThreadId()) {
            SetLastError(hwnd && isLocalWindow(hwnd) ? ERROR_WINDOW_OF_OTHER_THREAD
                                                     : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return currentQueue()->setTimer(hwnd, id, elapse, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    // Looks only in the calling thread's queue, so a timer has to be ended on the thread that set
    // it.
    if (!currentQueue()->killTimer(hwnd, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
