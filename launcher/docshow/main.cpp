// docshow: the whole command line is the option.
#include "launcher/docshow/docshow.h"

#include "platform/base/usage.h"
#include <QApplication>
#include <string>

namespace {
constexpr const char* kUsage =
    "usage: docshow -c | -mf | -statwatch | -prndrv | -plorix\n"
    "Opens a help file of the suite: -c the remote control's, -mf the suite's, -statwatch the\n"
    "status monitor's, -prndrv the printer driver's, -plorix the other viewer's. A help\n"
    "file that is not installed opens nothing.\n";
} // namespace

int main(int argc, char** argv) {
    // A status of zero or more means the arguments were answered with the usage text and becomes
    // the exit code; a negative one lets the program go on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    QApplication app(argc, argv); // the message loop runs on Qt's
    std::string option;
    // Joins the arguments with single blanks: "-c" and "x" become "-c x", and no arguments give an
    // empty string.
    for (int i = 1; i < argc; ++i) {
        option += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return orvia::launcher::RunDocShow(option);
}
