/*
 * The command line is checked before DEVICE_URI is read, so a usage mistake is answered without
 * looking at the queue; a queue comes back only when both fit, else the exit code is set.
 */
#include "setup/cupsbackend/backend_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/backend.h>

namespace orvia::cupsbackend {

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::optional<SuiteQueue> jobQueue(int argc, char** argv, UsageFn usage, int& exitCode) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        exitCode = usage(true);
        return std::nullopt;
    }
    if (argc == 2 && std::strncmp(argv[1], "--", 2) == 0) {
        exitCode = usage(false);
        return std::nullopt;
    }
    // The program's name counts too: five arguments make 6, the optional file 7.
    if (argc < 6 || argc > 7) {
        usage(false);
        exitCode = CUPS_BACKEND_FAILED;
        return std::nullopt;
    }
    const char* uri = std::getenv("DEVICE_URI");
    auto queue = parseDeviceUri(uri ? uri : "");
    if (!queue) {
        say("ERROR: The device URI does not name a printer of the suite");
        exitCode = CUPS_BACKEND_STOP;
    }
    return queue;
}

} // namespace orvia::cupsbackend
