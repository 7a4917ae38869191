// A language monitor for the local modules' tests: it takes every job and reads the device only
// when asked through "Printer Status". Each request publishes the port status mapping anew
// ("<monitor name><port>") with the number of requests so far as the controller version text
// (status block bytes 15 to 18, "RQ01"), so a test sees how often it was asked.
#include "platform/base/errors.h"
#include "platform/base/module_face.h"
#include "platform/spool/monitor.h"
#include "status/portstatus/port_status.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_monitorName;

struct Port {
    std::string name;
    orvia::portstatus::StatusMapping mapping;
    int requests{0};
};

orvia::portstatus::Bytes statusContent(int requests) {
    std::string text = "MFG:Arventa;MDL:Orvalis MF4250;CMD:GDI;VSTATUS:";
    orvia::portstatus::Bytes out{0, 0};
    out.insert(out.end(), text.begin(), text.end());
    orvia::portstatus::Bytes block(64, 0);
    char counter[8];
    std::snprintf(counter, sizeof counter, "RQ%02d", requests % 100);
    std::memcpy(&block[15], counter, 4);
    out.insert(out.end(), block.begin(), block.end());
    out[0] = BYTE(out.size() >> 8);
    out[1] = BYTE(out.size());
    return out;
}

BOOL openPortEx(LPSTR portName, LPSTR, HANDLE* handle, MONITOR*) {
    if (!portName || !handle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *handle = new Port{portName, {}, 0};
    return TRUE;
}

BOOL startDocPort(HANDLE, LPSTR, DWORD, DWORD, LPBYTE) {
    return TRUE;
}

BOOL writePort(HANDLE, LPBYTE, DWORD size, LPDWORD written) {
    if (written) {
        *written = size;
    }
    return TRUE;
}

BOOL endDocPort(HANDLE) {
    return TRUE;
}

BOOL closePort(HANDLE handle) {
    delete static_cast<Port*>(handle);
    return TRUE;
}

BOOL getPrinterDataFromPort(HANDLE handle, DWORD, LPSTR valueName, LPSTR, DWORD, LPSTR, DWORD,
                            LPDWORD returned) {
    auto* port = static_cast<Port*>(handle);
    if (!port || !valueName || std::strcmp(valueName, "Printer Status") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (returned) {
        *returned = 0;
    }
    // A new content may be longer than the mapping made for the last one: made again.
    port->mapping.close();
    return port->mapping.publish(g_monitorName + port->name, statusContent(++port->requests));
}

} // namespace

extern "C" ORVIA_EXPORT BOOL InitializeMonitorEx(LPSTR registryRoot, LPMONITOR table) {
    if (!registryRoot || !table) {
        return FALSE;
    }
    // The monitor's key ends with its name.
    std::string root = registryRoot;
    g_monitorName = root.substr(root.find_last_of('\\') + 1);
    *table = MONITOR{};
    table->pfnOpenPortEx = openPortEx;
    table->pfnStartDocPort = startDocPort;
    table->pfnWritePort = writePort;
    table->pfnEndDocPort = endDocPort;
    table->pfnClosePort = closePort;
    table->pfnGetPrinterDataFromPort = getPrinterDataFromPort;
    return TRUE;
}

ORVIA_MODULE(nullptr, {0, "InitializeMonitorEx", InitializeMonitorEx})
