// Which keys the log window lets through to its menus and accelerators: the log's own
// shortcuts without Ctrl, moving keys, Tab, F1 and the menus' Alt letters; every other key is
// swallowed so that typing in the log changes nothing.
#pragma once

#include "platform/base/types.h"

namespace orvia::telesend {

// True when a WM_KEYDOWN (sysKey false) or WM_SYSKEYDOWN (true) of `key` goes on.
bool FrameKeyPasses(bool sysKey, WPARAM key, bool ctrlDown, bool altDown);

} // namespace orvia::telesend
