// The start shared by the backend programs of the suite's queues: the command line CUPS hands a
// backend, and the queue its DEVICE_URI names.
#pragma once

#include "setup/cupsbackend/device_uri.h"

#include <optional>
#include <string>

namespace orvia::cupsbackend {

// A line for the CUPS server's log (and, with a prefix such as "ERROR: ", the job's state).
void say(const std::string& line);

// Prints the program's usage, to standard output when `asked`, and returns its exit code.
using UsageFn = int (*)(bool asked);

// For "job user title copies options [file]" and a DEVICE_URI that names one of the suite's
// printers: that queue. Else nothing, with `exitCode` set: --help (usage, 0), another option
// (usage, 2), another count of arguments (usage, CUPS_BACKEND_FAILED), or a URI of something
// else (said, CUPS_BACKEND_STOP: every job of that queue would fail the same way).
std::optional<SuiteQueue> jobQueue(int argc, char** argv, UsageFn usage, int& exitCode);

} // namespace orvia::cupsbackend
