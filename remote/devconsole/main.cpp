// The remote control program.
#include "platform/base/usage.h"
#include "remote/devconsole/ui/console_app.h"

namespace {
constexpr const char* kUsage =
    "usage: devconsole [-drv PRINTER] [-tp PAGE]\n"
    "The remote control: reads and changes the settings, directories and lists of a device.\n"
    "  -drv PRINTER   the device (a printer of the suite); without it the device is chosen\n"
    "  -tp PAGE       the page to open first (0 one-touch keys ... 4 caller ID)\n";
} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more ends the program with that exit code; a negative one lets it start.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // AfxWinMain is not handed the application object, so theApp must exist and have its arguments
    // before that call.
    static CDevconsoleApp theApp(orvia::devconsole::UnitlinkApi());
    theApp.SetArguments(argc, argv);
    return AfxWinMain(argc, argv);
}
