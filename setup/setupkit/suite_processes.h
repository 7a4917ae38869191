// The suite's running programs of this sysroot: found by module name (the ".exe" of a Windows
// name optional, letters in any case) among this user's processes whose sysroot is ours, so an
// installation never ends a program of another sysroot or anything that is not the suite's.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace orvia::setupkit {

// The ids of the running processes of that module whose sysroot is this process's, in process
// id order; the calling process itself only when `withCaller` says so.
std::vector<DWORD> suiteProcesses(const std::string& moduleName, bool withCaller = false);

// The first of them, or 0 when none runs.
DWORD findProcessByModuleName(const std::string& moduleName);

// Ends the process with exit code 0; false when it cannot be opened or ended.
bool endProcess(DWORD pid);

} // namespace orvia::setupkit
