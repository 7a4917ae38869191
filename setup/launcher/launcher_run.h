// One run of launcher: the request of the command line carried out while the launcher's mutex
// is held, so the menu cannot start a second operation meanwhile.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace orvia::medium {

struct RunOptions {
    // How long a started program is waited for.
    std::chrono::milliseconds wait{std::chrono::minutes(30)};
};

// `ownFolder` holds launcher.ini. Returns the exit code (0).
int runLauncher(const std::string& commandLine, const std::filesystem::path& ownFolder,
                const RunOptions& options = {});

} // namespace orvia::medium
