// Programs a test program leaves running. Everything it starts carries its temporary area in
// ORVIA_TEST_TMP, detached programs too (the spooler, linkhost, pushserve and what programs
// start in turn), so they are found by it and the test main ends them at its end.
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

} // namespace orvia::testing
