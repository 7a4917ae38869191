// Switches compare without case; a later switch replaces an earlier one.
#include "launcher/hubstart/command_line.h"

#include <strings.h>

namespace orvia::launcher {

int ParseLauncherArgs(const std::vector<std::string>& argv, LauncherArgs* args) {
    if (argv.size() < 2) {
        return 0;
    }
    for (size_t i = 1; i < argv.size(); ++i) {
        if (strcasecmp(argv[i].c_str(), "-h") == 0) {
            args->helpAtStart = true;
        }
        if (strcasecmp(argv[i - 1].c_str(), "-drv") == 0) {
            args->device = argv[i];
        }
    }
    return 1;
}

} // namespace orvia::launcher
