// The desktop's notification area: Shell_NotifyIcon puts a program's icon there and its clicks
// come back to the program's window as the callback message (wParam the icon id, lParam the
// mouse message). Where the desktop has no notification area (no tray host, the offscreen
// platform) the layer keeps the icon itself, and trayIcons / clickTrayIcon stand in for it.
#pragma once

#include "platform/mfc/icons.h"
#include "platform/mfc/resources.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
};

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

namespace orvia::mfc {

struct TrayIcon {
    HWND hwnd{};
    UINT id{};
    UINT callbackMessage{};
    std::string tip;
    HICON icon{}; // the picture shown now
};
// The icons this process shows now, in the order they were added.
std::vector<TrayIcon> trayIcons();
// A click on an icon as the notification area reports it: posts the callback message with
// the mouse message (WM_LBUTTONUP, WM_RBUTTONUP ...). False when there is no such icon.
bool clickTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);

} // namespace orvia::mfc
