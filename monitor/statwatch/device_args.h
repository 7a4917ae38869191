// statwatch's command line, the device it names, and the texts made from that device: the
// device key (also the main window's class, so that a second start finds the first), the title
// and the trap viewer's arguments.
#pragma once

#include "status/statapi/statapi_types.h"

#include <string>
#include <vector>

namespace orvia::monitor::statwatch {

struct CommandLine {
    bool empty = true; // no switch at all: the device list program is started instead
    bool hasModel = false, hasDrv = false, hasPort = false, hasIp = false;
    bool wakeup = false;
    STATAPI_DEVICE device{}; // model, sysObjectID, interface and transport, address, names
};

// Each argument is one switch with its value right after the name ("-MODELMF 4250",
// "-IP192.168.1.20"); a value wholly in double quotes loses them. Only the first occurrence of a
// switch counts; a value is cut to its field.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The community and answer time-out a network device is asked with.
struct SnmpDefaults {
    std::string community = "zadado";
    int timeoutSeconds = 3;
};

// The device to watch, or false when the command line does not name one (the process then
// ends without a word): a model, and for a local device its printer and port.
bool completeDevice(CommandLine& line, const SnmpDefaults& defaults);

// "a.b.c.d": each part's leading digits (0 without any), stored first part first.
DWORD parseAddress(const std::string& text);

// The 64-byte text and the 32-bit value after the port name, never set here but part of the
// device's identity.
std::string deviceExtraText(const STATAPI_DEVICE& device);
DWORD deviceExtraValue(const STATAPI_DEVICE& device);

std::string deviceKey(const std::string& company, const STATAPI_DEVICE& device);
// "model - a.b.c.d" for a network device, "model - port (printer)" for a local one.
std::string deviceTitle(const STATAPI_DEVICE& device);
// The trap viewer's arguments, one per element (never joined into a command line).
std::vector<std::string> trapViewerArguments(const STATAPI_DEVICE& device);

// Watch-list identity: names ignoring case, numbers exactly.
bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b);

} // namespace orvia::monitor::statwatch
