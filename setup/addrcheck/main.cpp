// addrcheck: keeps the suite's network printers reachable after their devices got new
// addresses. "-s" runs silently (the LAN manager's start on a device's address notice), "-n"
// for one printer, "-changeui" and "-uicheck" as the windows describe.
#include "setup/addrcheck/address_check.h"
#include "setup/addrcheck/ui/check_windows.h"

#include "platform/base/usage.h"

#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: addrcheck [-s | -n<printer>] [-changeui] [-uicheck]\n"
                      "  Checks that the network ports of the suite's printers lead to their\n"
                      "  devices and re-points a port whose device (known by its MAC address)\n"
                      "  now answers at another address; then restarts the spooler and tells\n"
                      "  the LAN manager. -s runs without windows.\n";

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    using namespace orvia::setup::addrcheck;
    const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.ui && options.printer.empty() && !options.uiCheck) {
        CheckUi silent;
        return AddressCheck(options, silent).Run();
    }
    return runWithWindows(argc, argv, options);
}
