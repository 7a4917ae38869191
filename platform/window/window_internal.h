// Hooks between the window table and the rest of the library.
#pragma once

#include "platform/window/published.h"
#include "platform/window/window.h"

#include <functional>
#include <optional>
#include <string>

namespace orvia::window {

// getpid(), asked of the kernel once per process (again after a fork).
pid_t currentProcessId();

// A private message that runs a function on a window's own thread (never crosses processes).
inline constexpr UINT kInvokeMessage = 0x03FE;

// Runs `fn` on the window's thread: directly when the caller owns the window, else by sending.
void runOnOwner(HWND hwnd, const std::function<void()>& fn);

// Rewrites this process's published record of its top-level windows.
void publishWindows();
// A process that is ending takes its windows out of every other process's sight for good:
// FindWindow, EnumWindows and IsWindow elsewhere no longer see them, so nobody hands work over
// to a program on its way out.
void withdrawWindows();
// The published title of another process's top-level window.
std::optional<std::string> publishedTitle(HWND hwnd);
std::optional<std::string> publishedClass(HWND hwnd);
// Whether another process's top-level window is shown, as it published it.
std::optional<bool> publishedVisible(HWND hwnd);
// A property of another process's top-level window, as it published it (null when it has none).
std::optional<HANDLE> publishedProp(HWND hwnd, const std::string& upperName);
// The whole published record of another process's top-level window.
std::optional<PublishedWindow> publishedWindow(HWND hwnd);

// A private message that asks a window's own process to change its window state: wParam a
// ShowWindow code, or kForegroundRequest. It carries only numbers, so it may cross processes;
// the window procedure never sees it.
inline constexpr UINT kStateRequestMessage = 0x03FD;
inline constexpr WPARAM kForegroundRequest = 0x100;
// A private message with the user's input for a top-level window (user_input.h): wParam the
// kind (and a control id), lParam a character. Numbers only, so it may cross processes; the
// window procedure never sees it.
inline constexpr UINT kUserInputMessage = 0x03FC;
void deliverUserInput(HWND topLevel, WPARAM wParam, LPARAM lParam);
// The peer of one of this process's windows, or null.
WindowPeer* peerOf(HWND hwnd);
// Starts serving this process's window socket (once).
void startTransport();
// Destroys the menu bar of a window being destroyed.
void destroyWindowMenu(HMENU menu);

} // namespace orvia::window
