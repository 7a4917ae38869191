// Show state, enabling, the foreground window and active popups.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

#include <atomic>
#include <optional>

using namespace orvia::window;

namespace {
bool minimizing(int cmd) {
    return cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE ||
           cmd == SW_FORCEMINIMIZE;
}

struct ShowState {
    bool minimized{};
    bool maximized{};
    bool operator==(const ShowState&) const = default;
};

ShowState showStateOf(const Window& w) {
    return {(w.style & WS_MINIMIZE) != 0, (w.style & WS_MAXIMIZE) != 0};
}

// The state `cmd` leaves the window in; commands that only show or hide keep it.
ShowState nextShowState(const Window& w, int cmd) {
    const ShowState now = showStateOf(w);
    if (minimizing(cmd)) {
        return {true, false};
    }
    if (cmd == SW_SHOWMAXIMIZED) { // also SW_MAXIMIZE
        return {false, true};
    }
    if (cmd == SW_RESTORE) {
        // Out of the minimised state it goes back to the state it had before.
        return {false, now.minimized && w.restoreMaximized};
    }
    if (cmd == SW_SHOWNORMAL) {
        return {};
    }
    return now;
}

// Needs the table's lock held.
void applyShowState(Window& w, ShowState next) {
    const ShowState now = showStateOf(w);
    if (next.minimized && !now.minimized) {
        w.restoreMaximized = now.maximized || next.maximized;
    }
    // A minimised window is not maximised; restoreMaximized remembers that it was.
    w.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (next.minimized) {
        w.style |= WS_MINIMIZE;
    } else if (next.maximized) {
        w.style |= WS_MAXIMIZE;
    }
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
        std::optional<ShowState> state; // the new state, when it changes
        {
            std::lock_guard g(table().lock());
            Window* w = table().find(hwnd);
            if (!w) {
                return;
            }
            was = (w->style & WS_VISIBLE) != 0;
            if (ShowState next = nextShowState(*w, cmd); !(next == showStateOf(*w))) {
                applyShowState(*w, next);
                state = showStateOf(*w);
            }
            if (was == show && !state) {
                return;
            }
            w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
            peer = w->peer;
            top = isTopLevel(w);
        }
        // The state first, so that a window being shown comes on the screen in it.
        if (state && peer) {
            peer->showStateChanged(state->minimized, state->maximized);
        }
        if (was != show) {
            SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
            if (peer) {
                peer->visibleChanged(show);
            }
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

BOOL IsZoomed(HWND hwnd) {
    if (!isLocalWindow(hwnd)) {
        auto published = publishedWindow(hwnd);
        return published && published->zoomed ? TRUE : FALSE;
    }
    return withWindow(hwnd, [](Window& w) { return (w.style & WS_MAXIMIZE) ? TRUE : FALSE; });
}

namespace orvia::window {

void notePeerShowState(HWND hwnd, bool minimized, bool maximized) {
    bool top = false;
    std::optional<ShowState> state;
    {
        std::lock_guard g(table().lock());
        Window* w = table().find(hwnd);
        if (!w) {
            return;
        }
        const ShowState before = showStateOf(*w);
        applyShowState(*w, {minimized, maximized});
        if (showStateOf(*w) == before) {
            return;
        }
        state = showStateOf(*w);
        top = isTopLevel(w);
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    const WPARAM type = state->minimized   ? SIZE_MINIMIZED
                        : state->maximized ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, type, MAKELONG(WORD(client.right), WORD(client.bottom)));
    if (top) {
        publishWindows();
    }
}

} // namespace orvia::window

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
