// launcher: the installation medium's command executor, called by the medium's menu once per
// entry.
#include "platform/base/system.h"
#include "platform/base/usage.h"
#include "setup/launcher/launcher_run.h"

#include <filesystem>
#include <string>

namespace {
// Joins the program's arguments into one command line and hands it, with the folder of the running
// executable, to runLauncher, whose result becomes the exit code.
constexpr const char* kUsage =
    "usage: launcher [/L:<language>] [/M:<menu item>] [/O:<I|R|V|W><number>]\n"
    "Starts the medium's installer or tool of the operation and waits for it, or opens its\n"
    "document or web address; launcher.ini beside the program names them.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        // Single blanks rejoin the arguments, so /M:Quick Guide gives the same text whether it
        // came as one quoted argument or as two.
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    char self[MAX_PATH] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    return orvia::medium::runLauncher(commandLine, std::filesystem::path(self).parent_path());
}
