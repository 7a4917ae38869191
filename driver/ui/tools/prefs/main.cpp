// drvprefs: shows a printer's printing preferences (the driver's document sheet) and stores
// what the user chose on OK as the printer's settings.
#include "driver/ui/tools/prefs/prefs.h"

#include "platform/base/usage.h"

#include <cstdio>

namespace {
constexpr const char* kUsage = "usage: drvprefs PRINTER\n"
                               "Shows the printer's printing preferences; OK stores them as the "
                               "printer's settings.\n"
                               "Exit status: 0 stored, 1 cancelled, 2 failed.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string problem;
    const int result = orvia::drvprefs::EditPrintingPreferences(argv[1], problem);
    if (result == orvia::drvprefs::kFailed) {
        std::fprintf(stderr, "drvprefs: %s\n", problem.c_str());
    }
    return result;
}
