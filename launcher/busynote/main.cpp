// busynote: the note's texts come from setupkit.ini beside the program.
#include "launcher/busynote/busynote.h"
#include "platform/base/system.h"

#include "platform/base/usage.h"
#include <QApplication>
#include <filesystem>

namespace {
constexpr const char* kUsage =
    "usage: busynote\n"
    "Shows the installer's \"please wait\" note, its texts from setupkit.ini beside the\n"
    "program, until it is closed.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    QApplication app(argc, argv);
    // The wait cursor for as long as the program runs (no Windows cursor call in the layer).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    std::filesystem::path ini = std::filesystem::path(own).parent_path() / "setupkit.ini";
    int rc = orvia::launcher::RunBusynote(ini.string());
    QApplication::restoreOverrideCursor();
    return rc;
}
