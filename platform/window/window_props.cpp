// Window properties; a top-level window publishes its own.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

using namespace orvia::window;

namespace {
// A top-level window's properties are published, so others can find the window by its mark.
void publishIfTopLevel(HWND hwnd) {
    bool top = withWindow(hwnd, [](Window& w) { return isTopLevel(&w); });
    if (top) {
        publishWindows();
    }
}
} // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    if (!name) {
        return FALSE;
    }
    BOOL ok = withWindow(hwnd, [&](Window& w) {
        w.props[upperAscii(name)] = data;
        return TRUE;
    });
    if (ok) {
        publishIfTopLevel(hwnd);
    }
    return ok;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    if (!isLocalWindow(hwnd)) {
        if (auto w = publishedWindow(hwnd)) {
            for (const auto& [key, value] : w->props) {
                if (key == upperAscii(name)) {
                    return reinterpret_cast<HANDLE>(value);
                }
            }
        }
        return nullptr;
    }
    return withWindow(hwnd, [&](Window& w) -> HANDLE {
        auto it = w.props.find(upperAscii(name));
        return it == w.props.end() ? nullptr : it->second;
    });
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    bool removed = false;
    HANDLE h = withWindow(hwnd, [&](Window& w) -> HANDLE {
        auto it = w.props.find(upperAscii(name));
        if (it == w.props.end()) {
            return nullptr;
        }
        HANDLE old = it->second;
        w.props.erase(it);
        removed = true;
        return old;
    });
    if (removed) {
        publishIfTopLevel(hwnd);
    }
    return h;
}
