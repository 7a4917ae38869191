// Window classes: registration and the class of a window.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

using namespace orvia::window;

ATOM RegisterClass(const WNDCLASS* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !*wndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::atomic<ATOM> nextAtom{0xC000};
    std::lock_guard g(table().lock());
    if (!table().addClass(WindowClass{wndClass->lpszClassName, *wndClass})) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return nextAtom++;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    std::lock_guard g(table().lock());
    if (!className || !table().removeClass(className)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wndClass) {
    std::lock_guard g(table().lock());
    const WindowClass* c = className ? table().findClass(className) : nullptr;
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wndClass = c->info;
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        return 0;
    }
    std::string name;
    if (isLocalWindow(hwnd)) {
        name = withWindow(hwnd, [](Window& w) { return w.className; });
    } else if (auto published = publishedClass(hwnd)) {
        name = *published; // another process's top-level window
    } else {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::size_t n = utf8Cut(name, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
