// linkhost with a request handler for tests, in place of the device handlers: the service
// command (11) sleeps, inverts its data area and answers a chosen result, so tests can see a
// request's data travel both ways, requests run one after the other, and a stop end a wait.
//
//     linkhost_test_host [--save-as PATH] [--request-timeout MS]
//
// param of command 11: bits 0..15 milliseconds to sleep, bits 16..23 the result.
// Command 2 answers 50 + the length of its data, command 14 its param, command 8 success,
// command 4 success when its data is whole 80-byte records; the others answer 10.
// --save-as: the file the log window's "Save As..." chooses (no file dialog here).
// --request-timeout: the relay's wait for a request, shorter than its 30 minutes.
// Device events are printed as "event app=.. code=.. length=.." lines, warning beeps as "beep",
// the start of a service command as "request 11".
#include "devicelink/linkhost/linkhost.h"

#include "devicelink/linkhost/log_window.h"
#include "platform/base/timing.h"
#include "platform/window/message.h"

#include <cstdio>
#include <string>

namespace {

LONG testHandler(const DEVMANREQUEST& request, std::span<std::byte> data, DWORD) {
    switch (request.command) {
    case DEVMAN_CMD_WRITEDEVCONSOLE:
        return 50 + static_cast<LONG>(data.size());
    case DEVMAN_CMD_GETDEVINFO:
        return static_cast<LONG>(request.param);
    case DEVMAN_CMD_SERVICEOPEN:
        return DEVMAN_OK;
    case DEVMAN_CMD_SETFAXDEST:
        return data.size() % sizeof(TELPLACEINFO) == 0 ? DEVMAN_OK : DEVMAN_ERR_INVALIDARG;
    case DEVMAN_CMD_SERVICECOMMAND:
        break;
    default:
        return DEVMAN_ERR_UNAVAILABLE;
    }
    // Told once the request runs, so a test can act while it does.
    std::printf("request %u\n", request.command);
    std::fflush(stdout);
    DWORD sleep = request.param & 0xFFFF;
    for (DWORD slept = 0; slept < sleep && !orvia::linkhost::current().stopping; slept += 10) {
        Sleep(10);
    }
    for (std::byte& b : data) {
        b = ~b;
    }
    return static_cast<LONG>((request.param >> 16) & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    std::string saveAs;
    DWORD requestTimeout = 30 * 60 * 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--save-as") {
            saveAs = argv[i + 1];
        } else if (std::string(argv[i]) == "--request-timeout") {
            requestTimeout = static_cast<DWORD>(std::stoul(argv[i + 1]));
        }
    }
    orvia::window::setBeepHandler([](UINT) {
        std::printf("beep\n");
        std::fflush(stdout);
    });
    if (!saveAs.empty()) {
        orvia::linkhost::logWindowUi().askSaveFile = [saveAs]() -> std::optional<std::string> {
            return saveAs;
        };
    }
    return orvia::linkhost::runLinkhost(
        argc, argv,
        {testHandler,
         [](BYTE application, BYTE event, const BYTE*, BYTE length, const USB_DEVICE_ID&) {
             std::printf("event app=%02x code=%02x length=%u\n", application, event, length);
             std::fflush(stdout);
         },
         requestTimeout});
}
