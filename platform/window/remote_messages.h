// Which of a window's own messages other processes may send it.
#pragma once

#include "platform/window/message_ids.h"

namespace orvia::window {

// Lets other processes post or send `msg` (WM_USER or above, registered messages included) to
// `hwnd`, a window of this process: its handler takes the parameters as numbers only (or reads
// only the data that came with the message). A window's messages of that range that it did not
// accept this way come only from its own process; common controls take those of theirs that
// carry only numbers. FALSE if the window is not one of this process's.
BOOL acceptRemoteMessage(HWND hwnd, UINT msg);

} // namespace orvia::window
