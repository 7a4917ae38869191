// linkhost: the device manager program.
#include "devicelink/linkhost/device_link.h"
#include "platform/base/usage.h"

namespace {
// Answers a usage request itself and otherwise hands control to runLinkhost with the device link's
// hooks.
constexpr const char* kUsage =
    "usage: linkhost\n"
    "The device manager: finds the suite's devices (USB and LAN) and carries the programs'\n"
    "requests to them. One runs for each sysroot; the programs start it when they need it.\n";
} // namespace

int main(int argc, char** argv) {
    // Zero or more is an exit code; a negative status lets linkhost start.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    return orvia::linkhost::runLinkhost(argc, argv, orvia::linkhost::deviceLinkHooks());
}
