// The remote control that consoleswap restarts: where its program is, waiting until the running
// copy has ended (it holds its single-instance mutex until then), and starting it again.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::launcher {

// The remote control's single-instance mutex.
inline constexpr char kRemoteControlMutex[] = "devconsoleKesh";

struct SwapTiming {
    // The running copy normally ends at once; one still there after this is asked to close.
    DWORD askToClose{3000};
    // One still there after this is taken as hung.
    DWORD giveUp{15000};
};

// devconsole in the install folder, or in this program's own folder when the install folder
// is not an absolute path; empty when there is no such program.
std::string RemoteControlProgram();

enum class OldInstance { None, Ended, StillRunning };
// Waits, pumping messages, until the running remote control has released its mutex; after
// timing.askToClose posts WM_CLOSE to the top-level windows of this user's processes that run
// `program`.
OldInstance WaitForOldInstance(const std::string& program, const SwapTiming& timing);

// Starts `program` by its absolute path without arguments; false when it could not be started.
bool StartRemoteControl(const std::string& program);

} // namespace orvia::launcher
