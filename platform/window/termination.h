#pragma once
// Background programs end on a termination signal as they would on WM_CLOSE, so their stop
// sequence runs and their named objects go. The handler only wakes a thread of ours that posts
// WM_CLOSE; a second signal ends the process at once. Call once per process.
#include "platform/window/message_ids.h"

#include <csignal>
#include <initializer_list>

namespace orvia::window {

void closeOnTerminationSignals(HWND hwnd,
                               std::initializer_list<int> stopSignals = {SIGTERM, SIGHUP, SIGINT});

// A background program whose sysroot's runtime folder has gone (a removed test sysroot, a
// deleted installation) can no longer be reached by anyone: WM_CLOSE is posted to `hwnd` once
// the folder is missing. Checked every two seconds by a thread of ours; call it once the
// program's named objects exist (they make the folder).
void closeWhenSysrootGone(HWND hwnd);

} // namespace orvia::window
