// Finding and starting the suite's own background programs (linkhost, the spooler) by absolute
// path, so a search path or the current folder can never slip another program in.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::base {

// `name` beside the running program, beside the module holding `anchor` (any function of the
// caller's module), then in the installation's program folder; the first executable one, or
// empty.
std::string suiteProgramPath(const std::string& name, const void* anchor);

// Starts `program` without arguments and without a visible window. The process id, or 0 with
// the last error set; when `process` is given it receives the process handle (the caller
// closes it).
DWORD startSuiteProgram(const std::string& program, DWORD creationFlags, HANDLE* process = nullptr);

} // namespace orvia::base
