// statwatch: the status monitor of one device, named on its command line.
#include "monitor/statwatch/ui/monitor_app.h"

#include "platform/base/usage.h"
#include "platform/base/version_info.h"

ORVIA_FILE_VERSION(1, 0, 0, 0, VFT_APP);

namespace {
constexpr const char* kUsage =
    "usage: statwatch [-WAKEUP] -MODEL<model> [-IP<address>] [-IF<SNMP|USB|LPT>] [-ID<oid>]\n"
    "                 [-DRV<printer>] [-PORT<port>]\n"
    "Watches one device: its status, supplies, trays, device and network information. Without\n"
    "arguments it starts the device list program with -REGIST.\n";

// MFC finds the application through this global object, so it must be constructed before
// AfxWinMain runs.
orvia::monitor::statwatch::CDeviceMonitorApp theApplication;
} // namespace

int main(int argc, char** argv) {
    // Zero or more means the usage helper has dealt with the arguments, and its status becomes the
    // exit code; a negative status goes on to the application.
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    return AfxWinMain(argc, argv);
}
