// Choosing the port monitor of a port and reading its settings from the port's key.
#include "platform/spool/spooler/port.h"

#include "platform/base/errors.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

namespace orvia::spool {

bool Port::read(BYTE*, DWORD, DWORD* got) {
    if (got) {
        *got = 0;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool Port::queryDevice(DWORD, BYTE*, DWORD, DWORD* returned) {
    if (returned) {
        *returned = 0;
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

std::unique_ptr<Port> openPort(const std::string& portName) {
    auto monitor = portMonitorOf(portName);
    if (!monitor) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return nullptr;
    }
    if (*monitor == kLocalPortMonitor) {
        return makeFilePort();
    }
    if (*monitor == kTcpPortMonitor) {
        // Settings as the standard TCP/IP port keeps them: a host name (resolved) or an
        // address, the port number, and the protocol (1 raw, 2 LPR with its queue).
        std::string host = portValue(*monitor, portName, "HostName");
        if (host.empty()) {
            host = portValue(*monitor, portName, "IPAddress");
        }
        DWORD protocol = portNumber(*monitor, portName, "Protocol", 1);
        if (protocol == 2) {
            std::string queue = portValue(*monitor, portName, "Queue");
            return makeLprPort(host, portNumber(*monitor, portName, "PortNumber", 515),
                               queue.empty() ? "lp" : queue);
        }
        return makeTcpPort(host, portNumber(*monitor, portName, "PortNumber", 9100));
    }
    if (*monitor == kUsbPortMonitor) {
        return makeUsbPort(portValue(*monitor, portName, "Device Path"));
    }
    if (*monitor == kCupsPortMonitor) {
        return makeCupsPort(portValue(*monitor, portName, "Server"),
                            portValue(*monitor, portName, "Queue"));
    }
    SetLastError(ERROR_UNKNOWN_PORT);
    return nullptr;
}

} // namespace orvia::spool
