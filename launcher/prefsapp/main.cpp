// prefsapp: the settings program.
#include "launcher/prefsapp/ui/setting_app.h"
#include "platform/base/usage.h"

namespace {
constexpr const char* kUsage = "usage: prefsapp [-drv PRINTER] [-tp PAGE] [-stp PAGE]\n"
                               "The settings program: the suite's settings for a device.\n"
                               "  -drv PRINTER   the device (a printer of the suite)\n"
                               "  -tp PAGE       the page to open first\n"
                               "  -stp PAGE      the sub-page to open first\n";
} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more means the command line has been answered and the program ends; a
    // negative one lets it go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // AfxWinMain is not handed the application object, so theApp must exist and hold its arguments
    // before that call.
    static orvia::launcher::CSettingApp theApp;
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
