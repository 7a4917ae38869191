// Windows and window classes: creation and destruction, the parent/child tree, text,
// rectangles, visibility, enabled state, properties, and finding windows of every process of
// the same user and sysroot. Windows of other processes are known by their published record.
#pragma once

#include "platform/window/message_ids.h"

#include <optional>
#include <string>
#include <sys/types.h>

ATOM RegisterClass(const WNDCLASS* wndClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wndClass);
int GetClassName(HWND hwnd, LPSTR buffer, int size);

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// The window rectangle that gives a client rectangle of `rect` with this style.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A window of another process is asked to change (the change follows when its process serves
// its queue); the answer is whether it was visible.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// The update region (update_region.h): InvalidateRect adds to it (null: the whole client
// area), ValidateRect takes away, UpdateWindow sends WM_PAINT at once when it is not empty.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// Brings a window to the front and activates it; a window of another process is asked to.
BOOL SetForegroundWindow(HWND hwnd);
// The window this process last brought to the front, while it exists.
HWND GetForegroundWindow();
// The newest shown and enabled window that `hwnd` owns, else `hwnd` (for another process's
// window, `hwnd`: its process brings its own pop-ups along).
HWND GetLastActivePopup(HWND hwnd);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
// Properties of another process's top-level window are read from its published record.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// The owning thread and process of a window, including windows of other processes.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// Top-level windows of every process of this user and sysroot, newest first.
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);

int GetSystemMetrics(int index);

namespace orvia::window {

// What shows a window on screen (a Qt widget in the MFC layer). The window manager keeps the
// state; the peer mirrors it. Calls come on the window's own thread.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void textChanged(const std::string& text) {}
    virtual void rectChanged(const RECT& windowRect) {}
    virtual void visibleChanged(bool visible) {}
    // The window was minimised, maximised or restored (both false: its normal state).
    virtual void showStateChanged(bool minimized, bool maximized) {}
    // The window was brought to the front.
    virtual void activated() {}
    virtual void enabledChanged(bool enabled) {}
    virtual void invalidated() {}
    virtual void focused() {}
    // The text the user sees now, when the peer edits it (an edit box); nullopt otherwise.
    virtual std::optional<std::string> liveText() { return std::nullopt; }
    virtual void windowDestroyed() {}
};

// Attaches a peer (nullptr detaches). The window does not own it.
void setWindowPeer(HWND hwnd, WindowPeer* peer);
// Records text the peer changed itself (the user typed), without calling the peer back.
void notePeerText(HWND hwnd, const std::string& text);
// Records that the user moved the focus to this window (WM_KILLFOCUS and WM_SETFOCUS follow),
// without calling the peer back.
void notePeerFocus(HWND hwnd);
// Records a rectangle the peer changed itself, without calling the peer back.
void notePeerRect(HWND hwnd, const RECT& windowRect);
// Records a minimise, maximise or restore the peer went through itself (the user's title-bar
// buttons): the style follows and the window gets WM_SIZE, without calling the peer back.
void notePeerShowState(HWND hwnd, bool minimized, bool maximized);

// The calling thread's id as the window functions report it (the kernel's thread id).
DWORD currentThreadId();

// True if the window lives in this process.
bool isLocalWindow(HWND hwnd);
// The process that owns a window handle (handles carry their process).
pid_t windowProcess(HWND hwnd);

} // namespace orvia::window
