// Shared by the files that answer the window calls of this process: the window table and
// a window looked up under its lock.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/window/window_table.h"

#include <mutex>
#include <string>
#include <utility>

namespace orvia::window {

inline WindowTable& table() {
    return WindowTable::instance();
}

inline bool isTopLevel(const Window* w) {
    return !(w->style & WS_CHILD);
}

// Truncates UTF-8 text to at most `max` bytes without splitting a character.
inline std::size_t utf8Cut(const std::string& s, std::size_t max) {
    return orvia::base::truncatedUtf8Length(s, max);
}

// Runs `f` on the window under the table's lock; a handle that names no window of this process
// fails with ERROR_INVALID_WINDOW_HANDLE and the empty answer.
template <class F> auto withWindow(HWND hwnd, F&& f) -> decltype(f(std::declval<Window&>())) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return {};
    }
    return f(*w);
}

} // namespace orvia::window
