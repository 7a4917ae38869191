// capturer: scans through the suite's TWAIN source for one destination and hands the pages to
// the scan-to-action program; started with -S and a push-scan file it serves a scan requested
// at the device, hidden.
#include "platform/base/usage.h"
#include "platform/mfc/offscreen.h"
#include "scan/capturer/capturer_app.h"

namespace {

constexpr const char* kUsage =
    "usage: capturer [-S<push-scan file>] [-D<device>]\n"
    "Scans from the device through the suite's scanner source to the Viewer, a file, e-mail,\n"
    "the OCR program or a custom application; -S serves a scan requested at the device.\n";

CCapturerApp theApp;

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    orvia::mfc::useOffscreenWithoutDisplay();
    return AfxWinMain(argc, argv);
}
