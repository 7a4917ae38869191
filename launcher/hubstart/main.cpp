// hubstart: the launcher.
#include "launcher/hubstart/ui/hubstart_app.h"
#include "platform/base/usage.h"

namespace {
constexpr const char* kUsage =
    "usage: hubstart [-h] [-drv PRINTER]\n"
    "The launcher: buttons that start the suite's programs for a device.\n"
    "  -h             show the launcher's help when it starts\n"
    "  -drv PRINTER   the device to start with (a printer of the suite)\n";
} // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists, so a usage request does not start the
    // launcher.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // AfxWinMain is not handed the object, so it must be constructed, and its arguments set,
    // before that call.
    static orvia::launcher::CHubstartApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
