// Show state, enabling, the foreground window and active popups.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <atomic>

using namespace orvia::window;

namespace {
bool minimizing(int cmd) {
    return cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE ||
           cmd == SW_FORCEMINIMIZE;
}
bool restoring(int cmd) {
    return cmd == SW_SHOWNORMAL || cmd == SW_SHOWMAXIMIZED || cmd == SW_RESTORE;
}

// Asks the process that owns another process's window to change its state.
BOOL requestState(HWND hwnd, WPARAM request) {
    if (windowProcess(hwnd) == getpid() || !publishedWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostMessage(hwnd, kStateRequestMessage, request, 0);
}
} // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
    bool was = false;
    if (!isLocalWindow(hwnd)) {
        auto published = publishedWindow(hwnd);
        if (!published) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        requestState(hwnd, WPARAM(cmd));
        return published->visible ? TRUE : FALSE;
    }
    runOnOwner(hwnd, [&] {
        bool show = cmd != SW_HIDE;
        WindowPeer* peer = nullptr;
        bool top = false;
        std::optional<bool> minimized; // the minimised state, when it changes
        {
            std::lock_guard g(table().lock());
            Window* w = table().find(hwnd);
            if (!w) {
                return;
            }
            was = (w->style & WS_VISIBLE) != 0;
            bool wasMinimized = (w->style & WS_MINIMIZE) != 0;
            if (minimizing(cmd) && !wasMinimized) {
                minimized = true;
            } else if (restoring(cmd) && wasMinimized) {
                minimized = false;
            }
            if (was == show && !minimized) {
                return;
            }
            w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
            if (minimized) {
                w->style = *minimized ? (w->style | WS_MINIMIZE) : (w->style & ~WS_MINIMIZE);
            }
            peer = w->peer;
            top = isTopLevel(w);
        }
        if (was != show) {
            SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
            if (peer) {
                peer->visibleChanged(show);
            }
        }
        if (minimized && peer) {
            peer->minimizedChanged(*minimized);
        }
        if (top) {
            publishWindows();
        }
    });
    return was ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    if (!isLocalWindow(hwnd)) {
        auto published = publishedWindow(hwnd);
        return published && published->iconic ? TRUE : FALSE;
    }
    return withWindow(hwnd, [](Window& w) { return (w.style & WS_MINIMIZE) ? TRUE : FALSE; });
}

BOOL IsWindowVisible(HWND hwnd) {
    if (!isLocalWindow(hwnd)) {
        auto visible = publishedVisible(hwnd);
        return visible && *visible ? TRUE : FALSE;
    }
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    while (w) {
        if (!(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        if (!(w->style & WS_CHILD)) {
            return TRUE;
        }
        w = table().find(w->parent);
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    runOnOwner(hwnd, [&] {
        WindowPeer* peer = nullptr;
        {
            std::lock_guard g(table().lock());
            Window* w = table().find(hwnd);
            if (!w) {
                return;
            }
            wasDisabled = (w->style & WS_DISABLED) != 0;
            if (wasDisabled == !enable) {
                return;
            }
            w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
            peer = w->peer;
        }
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        if (peer) {
            peer->enabledChanged(enable != FALSE);
        }
    });
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    return withWindow(hwnd, [](Window& w) { return (w.style & WS_DISABLED) ? FALSE : TRUE; });
}

namespace {
std::atomic<HWND> g_foreground{nullptr};
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!isLocalWindow(hwnd)) {
        return requestState(hwnd, kForegroundRequest);
    }
    WindowPeer* peer = nullptr;
    bool ok = withWindow(hwnd, [&](Window& w) {
        peer = w.peer;
        return true;
    });
    if (!ok) {
        return FALSE;
    }
    g_foreground = hwnd;
    if (peer) {
        peer->activated();
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    HWND hwnd = g_foreground;
    return hwnd && IsWindow(hwnd) ? hwnd : nullptr;
}

HWND GetLastActivePopup(HWND hwnd) {
    if (!isLocalWindow(hwnd)) {
        return IsWindow(hwnd) ? hwnd : nullptr;
    }
    std::lock_guard g(table().lock());
    if (!table().find(hwnd)) {
        return nullptr;
    }
    // The newest shown and enabled window it owns: a dialog or message box in front of it.
    for (HWND top : table().topLevel()) {
        Window* w = table().find(top);
        if (w && w->owner == hwnd && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
            return top;
        }
    }
    return hwnd;
}
