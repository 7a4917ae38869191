// Window and client rectangles, screen and client coordinates, and moving windows.
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window_access.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_table.h"

using namespace orvia::window;

namespace {

// The part of a window outside its client area, from its style.
RECT nonClientInsets(DWORD style, DWORD exStyle, bool menu = false) {
    int frame = 0;
    if (style & WS_THICKFRAME) {
        frame = GetSystemMetrics(SM_CXSIZEFRAME);
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    } else if (style & WS_BORDER) {
        frame = GetSystemMetrics(SM_CXBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        frame += GetSystemMetrics(SM_CXEDGE);
    }
    int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    int bar = menu && !(style & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0;
    return RECT{frame, frame + caption + bar, frame, frame};
}

// The screen position of a window's client origin; lock held.
POINT clientOriginLocked(Window* w) {
    POINT origin{0, 0};
    while (w) {
        RECT in = nonClientInsets(w->style, w->exStyle, w->menu != nullptr);
        origin.x += w->rect.left + in.left;
        origin.y += w->rect.top + in.top;
        w = (w->style & WS_CHILD) ? table().find(w->parent) : nullptr;
    }
    return origin;
}

} // namespace

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT origin{0, 0};
    if (w->style & WS_CHILD) {
        if (Window* p = table().find(w->parent)) {
            origin = clientOriginLocked(p);
        }
    }
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
                 w->rect.bottom + origin.y};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    return withWindow(hwnd, [&](Window& w) {
        RECT in = nonClientInsets(w.style, w.exStyle, w.menu != nullptr);
        LONG width = (w.rect.right - w.rect.left) - in.left - in.right;
        LONG height = (w.rect.bottom - w.rect.top) - in.top - in.bottom;
        *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
        return TRUE;
    });
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        return FALSE;
    }
    RECT in = nonClientInsets(style, exStyle);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    if (!w) {
        return FALSE;
    }
    POINT o = clientOriginLocked(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    std::lock_guard g(table().lock());
    Window* w = table().find(hwnd);
    if (!w) {
        return FALSE;
    }
    POINT o = clientOriginLocked(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!isLocalWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    runOnOwner(hwnd, [&] {
        WindowPeer* peer = nullptr;
        RECT r{};
        bool moved = false, sized = false;
        {
            std::lock_guard g(table().lock());
            Window* w = table().find(hwnd);
            if (!w) {
                return;
            }
            r = w->rect;
            if (!(flags & SWP_NOMOVE)) {
                moved = r.left != x || r.top != y;
                r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
            }
            if (!(flags & SWP_NOSIZE)) {
                sized = (r.right - r.left) != cx || (r.bottom - r.top) != cy;
                r.right = r.left + std::max(cx, 0);
                r.bottom = r.top + std::max(cy, 0);
            }
            w->rect = r;
            peer = w->peer;
        }
        if (peer && (moved || sized)) {
            peer->rectChanged(r);
        }
        if (moved) {
            SendMessage(hwnd, WM_MOVE, 0, MAKELONG(WORD(x), WORD(y)));
        }
        if (sized) {
            RECT c{};
            GetClientRect(hwnd, &c);
            SendMessage(hwnd, WM_SIZE, 0, MAKELONG(WORD(c.right), WORD(c.bottom)));
        }
    });
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, SW_SHOWNA);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
