// statlist: with "-REGIST" it starts one status monitor per watched device and ends.
#include "monitor/statlist/monitor_start.h"
#include "monitor/statlist/search_options.h"

#include <cstdio>
#include <filesystem>

using namespace orvia::monitor::statlist;

int main(int argc, char** argv) {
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
