// telesend, the PC fax program: the communication log and the fax transfer.
#include "fax/engine/fax_device.h"
#include "fax/telesend/telesend_app.h"
#include "platform/base/usage.h"

namespace {
// Answers a request for the usage text first, and otherwise builds the application object, gives
// it the arguments and leaves the run to AfxWinMain.
constexpr const char* kUsage =
    "usage: telesend [DOCUMENT | -1]\n"
    "The PC fax program: the communication log (sent, received, outbox) and the transfer of\n"
    "faxes to and from the device. A running telesend takes the document given.\n"
    "  DOCUMENT   a document to send (a bare name is looked for in the send folder)\n"
    "  -1         the start at log-on: the window starts hidden, when the settings allow it\n";
} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0)
        return status;
    static CTelesendApp theApp(orvia::faxengine::UnitlinkApi());
    // AfxWinMain gets no reference to theApp, so the object must exist and hold its arguments
    // before that call.
    theApp.SetArguments(std::vector<std::string>(argv, argv + argc));
    return AfxWinMain(argc, argv);
}
