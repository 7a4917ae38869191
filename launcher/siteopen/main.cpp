// siteopen: opens a network device's web page. "-drv <printer>" checks that the device at the
// printer's port is the one it was set up for; "-IP <address>" opens that address directly.
#include "launcher/siteopen/siteopen_app.h"

#include "platform/base/usage.h"

#include <QApplication>

namespace {
const char kUsage[] = "usage: siteopen -drv <printer> | -IP <address>\n"
                      "  Opens the device's web page (http://<address>/) in the browser. With\n"
                      "  -drv the device must answer at the printer's port address with the MAC\n"
                      "  address stored for the port; otherwise the connection-error window\n"
                      "  offers the IP address checker.\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    QApplication app(argc, argv);
    return orvia::launcher::siteopen::Run(std::vector<std::string>(argv + 1, argv + argc));
}
