// statlist: the device list of the status monitors. With -REGIST it starts one monitor per
// watched device and ends.
#include "monitor/statlist/ui/list_app.h"

#include "platform/base/usage.h"
#include "platform/base/version_info.h"

ORVIA_FILE_VERSION(1, 0, 0, 0, VFT_APP);

namespace {

const char kUsage[] = "usage: statlist [-REGIST]\n"
                      "  The device list of the status monitors: searches the devices, lists\n"
                      "  them with their status and opens their monitors. With -REGIST it starts\n"
                      "  one monitor per watched device and ends.\n";

orvia::monitor::statlist::CSetupForDeviceMonitorApp theApplication;

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    return AfxWinMain(argc, argv);
}
