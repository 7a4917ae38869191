// sweeper: removes what an uninstallation of the suite leaves behind.
#include "platform/base/system.h"
#include "platform/base/usage.h"
#include "platform/mfc/app.h"
#include "setup/sweeper/cleanup.h"
#include "setup/sweeper/sweeper_dialog.h"

#include <filesystem>

namespace {

constexpr const char* kUsage =
    "usage: sweeper [anything]\n"
    "Removes the suite's device records, printers, drivers, monitors, installer caches and keys\n"
    "of this sysroot that OrvModelInfo.ini names. Without arguments it asks first; with any\n"
    "argument it cleans silently.\n";

// Set in main before AfxWinMain, which calls InitInstance, where it is read.
bool g_silent = false;

class CSweeperApp : public CWinApp {
public:
    BOOL InitInstance() override {
        char self[MAX_PATH] = {};
        GetModuleFileName(nullptr, self, sizeof self);
        // The ini files are looked for from the executable's folder, not from the current
        // directory.
        std::filesystem::path folder = std::filesystem::path(self).parent_path();
        if (g_silent) {
            std::filesystem::path file = orvia::sweeper::modelFile(folder);
            // Without a usable model file a silent run ends without changing or reporting
            // anything.
            if (!file.empty()) {
                orvia::sweeper::CleanUp(orvia::sweeper::readModels(file), false);
            }
        } else {
            orvia::sweeper::runInteractive(folder);
        }
        // FALSE tells the framework not to enter its message loop; by now the work is done.
        return FALSE;
    }
};

} // namespace

int main(int argc, char** argv) {
    // A negative status means that the arguments did not ask for the usage text, so the run goes
    // on.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    g_silent = argc > 1;
    // The application object must exist before AfxWinMain, which finds it through the framework.
    static CSweeperApp theApp;
    return AfxWinMain(argc, argv);
}
