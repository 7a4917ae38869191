// modepick: opens a model's operating instructions or starts their installer.
#include "platform/base/usage.h"
#include "platform/mfc/app.h"
#include "scan/modepick/modepick_app.h"

namespace {
constexpr const char* kUsage =
    "usage: modepick [-LANG code] [-MODEL model] [-M INST_ONLY]\n"
    "Chooses a model and a language and opens its operating instructions (View) or starts\n"
    "their installer (Install); with -M INST_ONLY only the silent installer is offered.\n"
    "Models, languages and files come from OIInstInfo.ini and modepick.ini beside the program.\n";
} // namespace

int main(int argc, char** argv) {
    // Zero or more means the command line was answered with the usage text and is the exit code; a
    // negative status lets the program go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0)
        return status;
    // AfxWinMain finds this object as the application, so it must exist before the call although
    // it is not named again.
    orvia::modepick::CModepickApp app;
    return AfxWinMain(argc, argv);
}
