// sitecfg: finds the suite's network devices and opens a device's configuration web page.
// "-IFSNMP -IP<address>" opens that device's page without a window.
#include "launcher/sitecfg/ui/web_launcher_app.h"

#include "platform/base/usage.h"

namespace {

const char kUsage[] = "usage: sitecfg [-IFSNMP -IP<address>]\n"
                      "  Searches the network for the suite's devices, lists them with their\n"
                      "  status and opens a device's configuration web page. With -IFSNMP and\n"
                      "  -IP it opens the page of that address without a window.\n";

orvia::launcher::sitecfg::CWebLauncherApp theApplication;

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    return AfxWinMain(argc, argv);
}
