// statlist: with "-REGIST" it starts one status monitor per watched device and ends.
#include "monitor/statlist/monitor_start.h"
#include "monitor/statlist/search_options.h"

#include "platform/base/usage.h"

#include <cstdio>
#include <filesystem>

using namespace orvia::monitor::statlist;

namespace {

const char kUsage[] = "usage: statlist [-REGIST]\n"
                      "  The device list of the status monitors. With -REGIST it starts one\n"
                      "  monitor per watched device and ends.\n";

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const SetupFile setup = readSetupFile(folder);
    if (!setup.ok) {
        std::fputs("Failed to load the setup file.\nThe application will now close. Perform "
                   "installation again.\n",
                   stderr);
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    StatlistProfile profile(setup.company);
    if (hasRegistSwitch(args) &&
        startWatchedMonitors(profile.shared(), setup.statwatchProgram(), startProgram) > 0) {
        return 0;
    }
    return 0;
}
