// watchpick: chooses one of the suite's printers, checks that its device can be watched and
// starts the status monitor for it.
#include "monitor/watchpick/watchpick_app.h"

#include "platform/base/usage.h"

namespace {

const char kUsage[] = "usage: watchpick [-drv <printer>]\n"
                      "  Chooses one of the suite's printers (or takes the one named), checks\n"
                      "  that its device answers and starts the status monitor for it.\n";

orvia::monitor::watchpick::CWatchpickApp theApplication;

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    return AfxWinMain(argc, argv);
}
