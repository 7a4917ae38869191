// The thread's mouse capture. Only windows of this process can hold it; a destroyed window lets
// it go without a message, as nobody is left to tell.
#include "platform/window/mouse.h"

#include "platform/window/message.h"
#include "platform/window/window.h"

namespace {
thread_local HWND t_capture = nullptr;

HWND currentCapture() {
    if (t_capture && !IsWindow(t_capture)) {
        t_capture = nullptr;
    }
    return t_capture;
}
} // namespace

HWND SetCapture(HWND hwnd) {
    HWND old = currentCapture();
    if (hwnd && !orvia::window::isLocalWindow(hwnd)) {
        return old;
    }
    t_capture = hwnd;
    if (old && old != hwnd) {
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    HWND old = currentCapture();
    t_capture = nullptr;
    if (old) {
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    return currentCapture();
}
