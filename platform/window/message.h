// Message queues: posting, sending (within a thread, across threads and across processes),
// message loops written out by code, timers, registered messages and broadcasts. Every thread
// that uses these gets its own queue; Qt's event loop runs underneath.
#pragma once

#include "platform/window/message_ids.h"

#include <cstddef>
#include <functional>
#include <span>
#include <sys/types.h>

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
void PostQuitMessage(int exitCode);

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeout, DWORD_PTR* result);
BOOL InSendMessage();

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The same number for the same name (case-insensitive) in every process of the sysroot.
UINT RegisterWindowMessage(LPCSTR name);

// 0 once the process runs its message loop, WAIT_TIMEOUT, or WAIT_FAILED if it is gone.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);
namespace orvia::window {
DWORD waitForInputIdle(pid_t processId, DWORD milliseconds);
// Lets other processes post `msg` (WM_USER or above) to the calling thread with
// PostThreadMessage: the thread takes its parameters as numbers only. Thread messages of
// that range that a thread did not accept this way come only from its own process.
void acceptRemoteThreadMessage(UINT msg);
// What MessageBeep does in this process (the toolkit's beep); without one a terminal rings.
void setBeepHandler(std::function<void(UINT type)> beep);
// Waits until `fd` is readable or hung up, at most `milliseconds` (INFINITE: no limit), and
// meanwhile serves messages sent to the calling thread, as a thread waiting in SendMessage
// does; for a request to another process over a socket of its own. False on time-out.
bool waitReadableServingSent(int fd, DWORD milliseconds);
} // namespace orvia::window

BOOL MessageBeep(UINT type);

// Sends a message together with a data area of the caller. The receiver's handler reads and
// may change the area (InSendMessageData); the changed bytes come back into `data` with the
// reply, also from another process. This stands in for a receiver reading and writing the
// sender's memory. Returns FALSE on failure (GetLastError: ERROR_TIMEOUT,
// ERROR_INVALID_WINDOW_HANDLE), with `data` unchanged.
BOOL SendMessageWithData(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, void* data,
                         std::size_t size, UINT timeout, DWORD_PTR* result);

// Inside a handler of a message sent with SendMessageWithData: its data area (empty otherwise).
std::span<std::byte> InSendMessageData();

// Inside a handler of a sent message: the sending process and user, as the kernel reports them.
struct MessageSender {
    pid_t pid{0};
    uid_t uid{0};
};
BOOL InSendMessageSender(MessageSender* sender);
