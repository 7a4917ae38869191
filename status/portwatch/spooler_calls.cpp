// What the monitor asks of the spooler about the printer behind a port.
#include "platform/base/errors.h"
#include "platform/spool/winspool.h"
#include "status/portwatch/port_entry.h"

#include <strings.h>
#include <vector>

namespace orvia::portwatch {

namespace {

// A spooler record of `level` into a buffer sized by the first call.
template <class Call> std::vector<BYTE> askSized(Call call) {
    DWORD needed = 0;
    // Without a buffer this call is expected to fail, so its result is ignored and only the size
    // counts.
    call(nullptr, 0, &needed);
    if (needed == 0) {
        return {};
    }
    std::vector<BYTE> buffer(needed);
    // A record that has outgrown the size by now makes this call fail; the caller gets an empty
    // buffer, without a retry.
    if (!call(buffer.data(), needed, &needed)) {
        return {};
    }
    return buffer;
}

} // namespace

MonitorState& monitorState() {
    // Built on first use, once even when several threads arrive together.
    static MonitorState state;
    return state;
}

void openEntryPrinter(PortEntry& e, bool readNames) {
    // Reached again when a job names another printer, so the old handle is closed before it is
    // overwritten.
    if (e.printerHandle) {
        ClosePrinter(e.printerHandle);
        e.printerHandle = nullptr;
    }
    if (e.printer.empty() || !OpenPrinter(e.printer.c_str(), &e.printerHandle, nullptr)) {
        e.printerHandle = nullptr;
        return;
    }
    // driver and monitor then keep the names read for the earlier printer.
    if (!readNames) {
        return;
    }
    auto info = askSized(
        [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinter(e.printerHandle, 2, b, s, n); });
    if (!info.empty()) {
        // The record's strings lie in the same buffer, so they are copied while info lives.
        const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
        e.driver = p->pDriverName ? p->pDriverName : "";
    }
    auto driver = askSized([&](LPBYTE b, DWORD s, LPDWORD n) {
        return GetPrinterDriver(e.printerHandle, nullptr, 3, b, s, n);
    });
    if (!driver.empty()) {
        const auto* d = reinterpret_cast<const DRIVER_INFO_3A*>(driver.data());
        e.monitor = d->pMonitorName ? d->pMonitorName : "";
    }
}

void setPrinterStatus(PortEntry& e, DWORD bits) {
    // Remembered even without a printer handle: the status thread compares against it to skip an
    // unchanged status, and lmWritePort to see whether there is one to clear.
    e.printerStatus = bits;
    if (e.printerHandle) {
        SetPrinter(e.printerHandle, 0, reinterpret_cast<LPBYTE>(&bits), PRINTER_CONTROL_SET_STATUS);
    }
}

bool printerExists(const std::string& printer) {
    DWORD count = 0;
    auto list = askSized([&](LPBYTE b, DWORD s, LPDWORD n) {
        return EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, b, s, n, &count);
    });
    const auto* p = reinterpret_cast<const PRINTER_INFO_4A*>(list.data());
    // A failed or empty enumeration counts as the printer being gone, on which the status thread
    // ends.
    for (DWORD i = 0; !list.empty() && i < count; ++i) {
        if (p[i].pPrinterName && strcasecmp(p[i].pPrinterName, printer.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool ecpJobWaiting(PortEntry& e) {
    if (!e.printerHandle) {
        return false;
    }
    auto info = askSized(
        [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinter(e.printerHandle, 2, b, s, n); });
    if (info.empty()) {
        return false;
    }
    const auto* printer = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    // The port comes from the spooler's current record of the printer, not from e.port.
    std::string port = printer->pPortName ? printer->pPortName : "";
    DWORD returned = 0;
    auto ports = askSized(
        [&](LPBYTE b, DWORD s, LPDWORD n) { return EnumPorts(nullptr, 2, b, s, n, &returned); });
    const auto* p = reinterpret_cast<const PORT_INFO_2A*>(ports.data());
    bool ecp = false;
    for (DWORD i = 0; !ports.empty() && i < returned; ++i) {
        if (p[i].pPortName && port == p[i].pPortName) {
            // Only the port's description tells ECP, matched with case anywhere in the text.
            ecp = p[i].pDescription &&
                  std::string(p[i].pDescription).find("ECP") != std::string::npos;
            break;
        }
    }
    if (!ecp) {
        return false;
    }
    DWORD jobs = 0;
    DWORD needed = 0;
    // Asks for one job with no buffer: needed stays 0 for an empty queue and becomes the record's
    // size once a job is there.
    EnumJobs(e.printerHandle, 0, 1, 1, nullptr, 0, &needed, &jobs);
    return needed > 0;
}

} // namespace orvia::portwatch
