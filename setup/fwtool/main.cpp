// fwtool: adds the suite's firewall exceptions, or removes them.
#include "platform/base/system.h"
#include "platform/base/usage.h"
#include "platform/mfc/app.h"
#include "setup/fwtool/fwtool_run.h"

#include <clocale>
#include <filesystem>
#include <unistd.h>

namespace {

// Wraps runFwtool in an application object and turns its result into the exit code. main stores
// the arguments in g_args, AfxWinMain calls InitInstance, and that leaves the code in g_result for
// main to return.
constexpr const char* kUsage =
    "usage: fwtool [-c] [-q] [-s | -r] [setup file]\n"
    "Adds the suite's firewall exceptions (the nftables table \"inet orvia\") or removes them;\n"
    "-q acts at once without a window, -s adds, -r removes, -c requires a firewall that is on.\n"
    "The exit code is the result.\n";

int g_result = 0;
std::vector<std::string> g_args;

class CFwToolApp : public CWinApp {
public:
    BOOL InitInstance() override {
        std::setlocale(LC_ALL, "");
        char self[MAX_PATH] = {};
        GetModuleFileName(nullptr, self, sizeof self);
        orvia::fwtool::Environment environment;
        environment.folder = std::filesystem::path(self).parent_path();
        // Changing the host's firewall takes the network administrator's rights.
        environment.administrator = geteuid() == 0;
        g_result = orvia::fwtool::runFwtool(orvia::fwtool::parseOptions(g_args), environment);
        // FALSE keeps the message loop from starting: the whole run, dialog included, is over by
        // now.
        return FALSE;
    }
};

} // namespace

int main(int argc, char** argv) {
    // A status of 0 or more means the arguments were answered here and no run follows.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    g_args.assign(argv + 1, argv + argc);
    static CFwToolApp theApp;
    AfxWinMain(argc, argv);
    return g_result;
}
