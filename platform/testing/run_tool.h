// Runs an outside tool (an oracle such as tiffcp, djpeg or convert) from an argument vector,
// never through a shell: what a shell line would redirect is said here instead.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvia::testing {

struct ToolFiles {
    std::filesystem::path input;  // standard input (else /dev/null)
    std::filesystem::path output; // standard output (else dropped)
    std::filesystem::path errors; // standard error (else dropped)
};

// The tool's exit code; -1 when it could not start or was killed at the time limit. The tool
// is looked up on PATH.
int runTool(const std::vector<std::string>& argv, const ToolFiles& files = {},
            std::chrono::milliseconds timeout = std::chrono::seconds(120));

} // namespace orvia::testing
