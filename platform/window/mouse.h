// Mouse messages: their numbers, the key flags that travel in wParam, the packing of points in
// lParam, and the thread's mouse capture. The toolkit side (platform/mfc) turns the widgets'
// mouse events into these messages.
#pragma once

#include "platform/window/message_ids.h"

inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;

// Keys and buttons down while a mouse message was made (wParam's low word).
inline constexpr WORD MK_LBUTTON = 0x0001;
inline constexpr WORD MK_RBUTTON = 0x0002;
inline constexpr WORD MK_SHIFT = 0x0004;
inline constexpr WORD MK_CONTROL = 0x0008;
inline constexpr WORD MK_MBUTTON = 0x0010;

// One notch of a wheel.
inline constexpr short WHEEL_DELTA = 120;

// Points travel as two signed 16-bit halves: left of or above a window gives negative numbers.
constexpr int GET_X_LPARAM(LPARAM lp) {
    return int(short(LOWORD(DWORD_PTR(lp))));
}
constexpr int GET_Y_LPARAM(LPARAM lp) {
    return int(short(HIWORD(DWORD_PTR(lp))));
}
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) {
    return short(HIWORD(DWORD_PTR(wp)));
}
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM wp) {
    return LOWORD(DWORD_PTR(wp));
}
constexpr LPARAM pointToLParam(int x, int y) {
    return MAKELPARAM(WORD(short(x)), WORD(short(y)));
}

// The window that gets the thread's mouse messages wherever the pointer is, until released.
// The window losing it gets WM_CAPTURECHANGED (lParam: the new one).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
