// Install: the installation medium's starting program.
#include "platform/base/language_id.h"
#include "platform/base/system.h"
#include "platform/base/usage.h"
#include "platform/mfc/app.h"
#include "setup/Install/install_front.h"

#include <filesystem>

namespace {

// Printed by answerUsage, before any application object exists.
constexpr const char* kUsage =
    "usage: Install\n"
    "Settles the installation's language (Install.cfg beside the program) and starts the\n"
    "medium's menu program of that language, or the installer Setup/Setup.\n";

class CInstallApp : public CWinApp {
public:
    BOOL InitInstance() override {
        char self[MAX_PATH] = {};
        // The folder comes from the program's own path, not the current directory, so the medium
        // is found wherever Install was started from. A result of 0 means the path could not be
        // read, and then nothing is started.
        if (GetModuleFileName(nullptr, self, sizeof self) > 0) {
            orvia::install::runInstallFront(
                std::filesystem::path(self).parent_path(),
                orvia::install::languageNumberOf(GetUserDefaultLangID()));
        }
        return FALSE; // no message loop follows
    }
};

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // The application object must exist before AfxWinMain runs, since InitInstance is called on
    // it.
    static CInstallApp theApp;
    return AfxWinMain(argc, argv);
}
