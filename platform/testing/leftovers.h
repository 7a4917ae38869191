// Programs a test program leaves running. Everything it starts carries its temporary area in
// ORVIA_TEST_TMP, detached programs too (the spooler, linkhost, pushserve and what programs
// start in turn), so they are found by it: the test main stops them at its end, and a watcher
// process does the same once the test program is gone without doing it (killed at its time
// limit, or crashed).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvia::testing {

// This user's processes, other than the caller, started with ORVIA_TEST_TMP=area.
std::vector<pid_t> programsOfArea(const std::filesystem::path& area);

// Ends them: SIGTERM, SIGKILL for those still running after grace. Returns "name (pid)" of
// each one found.
std::vector<std::string> stopProgramsOfArea(const std::filesystem::path& area,
                                            std::chrono::milliseconds grace);

// Starts the watcher of the calling process's area: when the caller has ended, however it
// ended, the watcher stops the area's programs and removes the area unless it is kept. Call it
// before any thread starts; the watcher is outside the caller's process tree, so a test runner
// that kills the tree at a time limit does not kill it.
void watchTestArea(const std::filesystem::path& area, bool keep);

} // namespace orvia::testing
