// consoleswap: the remote control's restart program.
#include "launcher/consoleswap/consoleswap.h"
#include "platform/base/usage.h"

namespace {
constexpr const char* kUsage =
    "usage: consoleswap\n"
    "Ends a remote control that runs and starts it again from the installation folder.\n";
} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more ends the program here; a negative one lets it run on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // AfxWinMain works on the existing application object, so theApp must be constructed before
    // the call.
    static orvia::launcher::CConsoleSwapApp theApp;
    return AfxWinMain(argc, argv);
}
