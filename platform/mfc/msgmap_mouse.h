// Message-map entries of the mouse messages, with the arguments cracked as handlers take them:
// OnLButtonDown(UINT flags, CPoint point) in client coordinates, OnMouseWheel(UINT flags,
// short delta, CPoint screenPoint) returning whether it scrolled, OnContextMenu(CWnd*, CPoint).
#pragma once

#include "platform/window/mouse.h"

// Expands to a braced table entry with its trailing comma, so entries follow one another without
// punctuation. The AFX_INVOKE body uses self, wParam and lParam, which must be in scope there.
// GET_X_LPARAM and GET_Y_LPARAM keep the sign of each 16-bit half: a low word of 0xFFFB gives x =
// -5, as happens when a captured mouse moves left of the window. The message result is 0 whatever
// the handler does.
#define AFX_MOUSE_ENTRY(message, memberFxn)                                                        \
    {                                                                                              \
        message, 0, 0, 0, nullptr,                                                                 \
            AFX_INVOKE(self->memberFxn(UINT(GET_KEYSTATE_WPARAM(wParam)),                          \
                                       CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));        \
                       return 0;)                                                                  \
    }                                                                                              \
    ,
// With wParam 0x0005 and lParam 0x00140032 the handler is called as OnLButtonDown(5, CPoint(50,
// 20)).
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// Here the handler's own return value becomes the message result. wParam carries two values:
// 0xFF880004 splits into flags 0x0004 and a signed delta of -120.
#define ON_WM_MOUSEWHEEL()                                                                         \
    {                                                                                              \
        WM_MOUSEWHEEL, 0, 0, 0, nullptr,                                                           \
            AFX_INVOKE(return self->OnMouseWheel(                                                  \
                UINT(GET_KEYSTATE_WPARAM(wParam)), GET_WHEEL_DELTA_WPARAM(wParam),                 \
                CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));)                              \
    }                                                                                              \
    ,
// wParam holds a window handle here, not key flags. A menu asked for from the keyboard has lParam
// -1, which reaches the handler as the point (-1, -1).
#define ON_WM_CONTEXTMENU()                                                                        \
    {                                                                                              \
        WM_CONTEXTMENU, 0, 0, 0, nullptr,                                                          \
            AFX_INVOKE(self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),       \
                                           CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));    \
                       return 0;)                                                                  \
    }                                                                                              \
    ,
