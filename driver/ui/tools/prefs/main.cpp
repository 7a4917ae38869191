// drvprefs: shows a printer's printing preferences (the driver's document sheet) and stores
// what the user chose on OK as the printer's settings; with --device, the printer's properties
// (the driver's device sheet).
#include "driver/ui/tools/prefs/prefs.h"

#include "platform/base/usage.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kUsage =
    "usage: drvprefs [--device] PRINTER\n"
    "Shows the printer's printing preferences; OK stores them as the printer's settings.\n"
    "--device shows the printer's properties (its installed options, trays and support); the\n"
    "pages store their changes on OK.\n"
    "Exit status: 0 stored (with --device: shown), 1 cancelled, 2 failed.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage, {"--device"}); status >= 0) {
        return status;
    }
    const bool device = argc == 3 && std::strcmp(argv[1], "--device") == 0;
    if ((argc != 2 && !device) || (argc == 2 && std::strcmp(argv[1], "--device") == 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string problem;
    const int result = device ? orvia::drvprefs::EditPrinterProperties(argv[2], problem)
                              : orvia::drvprefs::EditPrintingPreferences(argv[1], problem);
    if (result == orvia::drvprefs::kFailed) {
        std::fprintf(stderr, "drvprefs: %s\n", problem.c_str());
    }
    return result;
}
