// Calling a window's procedure on its own thread, and what a handler can learn about the
// message being sent to it.
#pragma once

#include "platform/window/message.h"

namespace orvia::window {

// Calls the window's procedure on the calling thread; `found` is false when the window does
// not exist or belongs to another thread.
LRESULT callWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* found);

// Set while a handler of a message sent from another thread or process runs.
struct SendContext {
    MessageSender sender;
    std::span<std::byte> data;
    SendContext* outer{};
};
SendContext* currentSendContext();
void pushSendContext(SendContext* context);
void popSendContext();

} // namespace orvia::window
