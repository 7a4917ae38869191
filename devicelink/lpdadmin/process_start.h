// How the LAN manager starts the suite's programs (pushserve, linkhost, addrcheck) and finds
// the device manager's window. Programs are started by absolute path, never by a search.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <string>
#include <vector>

namespace orvia::lpdadmin {

// Input-idle waits are bounded, so a program that never runs its message loop cannot hold
// the caller.
inline constexpr DWORD kInputIdleWaitMs = 10000;

// The program `name` of the suite: in the system folder when `systemFolder` and it is there,
// else beside lpdadmin or in the installation's program folder. Empty when none is found.
std::string suiteProgram(const std::string& name, bool systemFolder = false);

// The process-start routine: 0 started, 1 not. Brings `owner` to the foreground first when
// `foreground` is false.
int startProcess(const std::string& program, const std::vector<std::string>& arguments,
                 bool foreground, HWND owner);

// linkhost's window, started from lpdadmin's folder when missing (waiting up to 1000 x 10 ms
// for its window); nullptr when it cannot be had.
HWND findOrStartLinkhost(HWND owner);

// "addrcheck.exe -s", without waiting for it; a failed start is ignored.
void runAddressCheck(HWND owner);

} // namespace orvia::lpdadmin
