// Finding and stopping linkhost from a test, whoever started it.
#pragma once

#include "platform/window/message_ids.h"

#include <chrono>
#include <sys/types.h>

namespace orvia::devlink::testing {

// linkhost's window, waiting up to `timeout` for it to appear.
HWND waitForLinkhost(std::chrono::milliseconds timeout);
pid_t linkhostProcess();
// Closes linkhost's window and waits for its process to end; kills it after 10 s.
void stopLinkhost();

} // namespace orvia::devlink::testing
