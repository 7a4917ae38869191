// Ports, port monitors, language monitors and forms.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/info_buffer.h"
#include "platform/spool/model.h"
#include "platform/spool/names.h"
#include "platform/spool/printer_handle.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <strings.h>

using namespace orvia::spool;

namespace {

// Adds, deletes and lists ports, registers and removes language monitors, and lists forms, all
// through registry keys and the model's loaders. The built-in port monitors are a fixed set of
// names: AddPortEx accepts ports for these alone, while AddMonitor and DeleteMonitor refuse them.
// AddPortEx and DeletePort both ask portMonitorOf who owns a port, one to turn duplicates away,
// the other to find the key to remove. The listing functions build one packed record per entry and
// leave the caller's buffer and counts to packRecords.
bool builtInPortMonitor(const char* monitor) {
    for (const char* m : {kLocalPortMonitor, kTcpPortMonitor, kUsbPortMonitor, kCupsPortMonitor}) {
        if (strcasecmp(m, monitor) == 0) {
            return true;
        }
    }
    return false;
}

// Gives the built-in spelling of a monitor name, so "usb monitor" becomes "USB Monitor". AddPortEx
// builds the port's key from it, and describe compares with case. A name that is not built in
// comes back as given.
std::string canonicalMonitor(const char* monitor) {
    for (const char* m : {kLocalPortMonitor, kTcpPortMonitor, kUsbPortMonitor, kCupsPortMonitor}) {
        if (strcasecmp(m, monitor) == 0) {
            return m;
        }
    }
    return monitor;
}

// The comparison is exact, and a monitor that matches none of the three names is described as a
// local port.
const char* describe(const std::string& monitor) {
    if (monitor == kTcpPortMonitor) {
        return "Standard TCP/IP Port";
    }
    if (monitor == kUsbPortMonitor) {
        return "Virtual printer port for USB";
    }
    if (monitor == kCupsPortMonitor) {
        return "CUPS queue";
    }
    return "Local Port";
}

} // namespace

BOOL AddPortEx(LPSTR serverName, DWORD level, LPBYTE buffer, LPSTR monitorName) {
    if ((serverName && *serverName) || !buffer || !monitorName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const char* name = reinterpret_cast<PORT_INFO_1A*>(buffer)->pName;
    if (!name || !validPortName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!builtInPortMonitor(monitorName)) {
        SetLastError(ERROR_INVALID_PRINT_MONITOR);
        return FALSE;
    }
    // The owner is searched without regard to the monitor asked for, so a name already used under
    // another monitor is refused too.
    if (portMonitorOf(name)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, portKey(canonicalMonitor(monitorName), name).c_str(), 0,
                       nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    // No value is written: the key alone makes the port exist, and its settings come later.
    RegCloseKey(key);
    return TRUE;
}

BOOL AddPort(LPSTR serverName, HWND, LPSTR monitorName) {
    // The port monitors' dialogs that ask for a name do not exist here: ports are added with
    // AddPortEx and configured through their keys.
    (void)serverName;
    (void)monitorName;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL DeletePort(LPSTR serverName, HWND, LPSTR portName) {
    if ((serverName && *serverName) || !portName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto monitor = portMonitorOf(portName);
    // FILE: cannot be deleted; it gets the same error as a port that no monitor has.
    if (!monitor || strcasecmp(portName, "FILE:") == 0) {
        SetLastError(ERROR_UNKNOWN_PORT);
        return FALSE;
    }
    // Printers refer to their port by name, so a port that one of them still uses is kept, or that
    // printer would point to nothing.
    for (const auto& printer : printerNames()) {
        auto p = loadPrinter(printer);
        if (p && strcasecmp(p->port.c_str(), portName) == 0) {
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
    }
    std::string key = portKey(*monitor, portName);
    // The results of both deletes are ignored. Success is decided by asking again whether a
    // monitor still has the port.
    RegDeleteTree(HKEY_LOCAL_MACHINE, key.c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, key.c_str());
    return portMonitorOf(portName) ? FALSE : TRUE;
}

BOOL EnumPorts(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned) {
    if ((name && *name) || !needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto ports = allPorts();
    if (level == 1) {
        std::vector<PackedRecord<PORT_INFO_1A>> records;
        for (const auto& p : ports) {
            PackedRecord<PORT_INFO_1A> r;
            r.text(offsetof(PORT_INFO_1A, pName), p.name);
            records.push_back(std::move(r));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    if (level == 2) {
        std::vector<PackedRecord<PORT_INFO_2A>> records;
        for (const auto& p : ports) {
            PackedRecord<PORT_INFO_2A> r;
            // Every port is reported as writable, and those of monitors other than the local one
            // as readable too.
            r.record.fPortType =
                PORT_TYPE_WRITE | (p.monitor == kLocalPortMonitor ? 0 : PORT_TYPE_READ);
            r.text(offsetof(PORT_INFO_2A, pPortName), p.name);
            r.text(offsetof(PORT_INFO_2A, pMonitorName), p.monitor);
            r.text(offsetof(PORT_INFO_2A, pDescription), std::string(describe(p.monitor)));
            records.push_back(std::move(r));
        }
        return packRecords(records, buffer, size, needed, returned);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

BOOL AddMonitor(LPSTR name, DWORD level, LPBYTE monitors) {
    if ((name && *name) || !monitors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* m = reinterpret_cast<const MONITOR_INFO_2A*>(monitors);
    if (!m->pName || !m->pDLLName || !validModelName(m->pName) || !validModelName(m->pDLLName) ||
        builtInPortMonitor(m->pName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HKEY key = nullptr;
    // An existing key is opened rather than refused, so adding a monitor again replaces its
    // module.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, monitorKey(m->pName).c_str(), 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    // The length leaves out the terminating zero: a module named "abc.so" is passed as 6 bytes.
    LONG rc = RegSetValueEx(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(m->pDLLName),
                            DWORD(std::strlen(m->pDLLName)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL DeleteMonitor(LPSTR name, LPSTR environment, LPSTR monitorName) {
    if ((name && *name) || !monitorName || !validModelName(monitorName) ||
        builtInPortMonitor(monitorName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A monitor with no module registered is reported as unknown, before anything is deleted.
    if (monitorModule(monitorName).empty()) {
        SetLastError(ERROR_UNKNOWN_PRINT_MONITOR);
        return FALSE;
    }
    // The result of the tree delete decides; that of the second delete is dropped, so a key that
    // is already gone is no error.
    LONG rc = RegDeleteTree(HKEY_LOCAL_MACHINE, monitorKey(monitorName).c_str());
    RegDeleteKey(HKEY_LOCAL_MACHINE, monitorKey(monitorName).c_str());
    if (rc != ERROR_SUCCESS) {
        SetLastError(DWORD(rc));
        return FALSE;
    }
    return TRUE;
}

BOOL EnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned) {
    // The handle only has to be live: the forms do not depend on its printer. lookupHandle has
    // already set the last error when it fails.
    if (!lookupHandle(printer)) {
        return FALSE;
    }
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<PackedRecord<FORM_INFO_1A>> records;
    for (const auto& f : allForms()) {
        PackedRecord<FORM_INFO_1A> r;
        r.record.Flags = f.flags;
        r.record.Size = {f.width, f.height};
        r.record.ImageableArea = {f.left, f.top, f.right, f.bottom};
        r.text(offsetof(FORM_INFO_1A, pName), f.name);
        records.push_back(std::move(r));
    }
    return packRecords(records, buffer, size, needed, returned);
}
