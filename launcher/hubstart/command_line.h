// The launcher's command line: "-h" shows the help at start, "-drv <printer>" names the device.
#pragma once

#include <string>
#include <vector>

namespace orvia::launcher {

struct LauncherArgs {
    bool helpAtStart{false};
    std::string device;
};

// argv as the program received it (argv[0] first). Returns 1 when there were arguments.
int ParseLauncherArgs(const std::vector<std::string>& argv, LauncherArgs* args);

} // namespace orvia::launcher
