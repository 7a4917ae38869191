#pragma once
// Background programs end on a termination signal as they would on WM_CLOSE, so their stop
// sequence runs and their named objects go. The handler only wakes a thread of ours that posts
// WM_CLOSE; a second signal ends the process at once. Call once per process.
#include "platform/window/message_ids.h"

#include <csignal>
#include <initializer_list>

namespace orvia::window {

void closeOnTerminationSignals(HWND hwnd,
                               std::initializer_list<int> signals = {SIGTERM, SIGHUP, SIGINT});

} // namespace orvia::window
