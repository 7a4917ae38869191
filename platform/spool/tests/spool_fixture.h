// Test helpers: a driver, ports of each kind and printers in a fresh sysroot.
#pragma once

#include "platform/base/registry.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"

#include <string>
#include <vector>

namespace spooltest {

// Builds the records a port test prints through: a driver, a port with its settings, and a printer
// that names both. Order matters, because AddPrinter requires the port and the driver to exist
// already. Port settings are written straight into the registry under the key from portKey, which
// setValue creates if it is absent. setValue ignores registry errors, while the add helpers hand
// back the spooler's own result.
inline void setValue(const std::string& key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  DWORD(text.size()));
    RegCloseKey(k);
}

// A string literal picks the text overload, since it converts to std::string but not to DWORD;
// numbers land here and are stored as REG_DWORD.
inline void setValue(const std::string& key, const char* name, DWORD number) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(k);
}

inline bool addDriver(const std::string& name, const std::string& monitor = "") {
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = const_cast<LPSTR>("rendercore.dll");
    d.pDataFile = const_cast<LPSTR>("C:\\drivers\\mf4250.ndf");
    d.pConfigFile = const_cast<LPSTR>("drventry64.dll");
    d.pHelpFile = const_cast<LPSTR>("driver.chm");
    // The literal's own terminator follows the last written \0 and forms the empty text that ends
    // the list. The array is not const because the record takes an LPSTR.
    static char files[] = "drvpanel64.dll\0devmodefix64.dll\0";
    d.pDependentFiles = files;
    d.pMonitorName = monitor.empty() ? nullptr : const_cast<LPSTR>(monitor.c_str());
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    return AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
}

inline bool addPort(const std::string& name, const char* monitor) {
    PORT_INFO_1A p{const_cast<LPSTR>(name.c_str())};
    return AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>(monitor));
}

// A standard TCP/IP port: raw (protocol 1) or LPR (2).
inline bool addTcpPort(const std::string& name, int port, DWORD protocol = 1,
                       const std::string& queue = "") {
    // If the port cannot be added, no settings are written for it.
    if (!addPort(name, orvia::spool::kTcpPortMonitor)) {
        return false;
    }
    std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, name);
    setValue(key, "HostName", "");
    setValue(key, "IPAddress", "127.0.0.1");
    setValue(key, "PortNumber", DWORD(port));
    setValue(key, "Protocol", protocol);
    if (!queue.empty()) {
        setValue(key, "Queue", queue);
    }
    return true;
}

inline HANDLE addPrinter(const std::string& name, const std::string& port,
                         const std::string& driver) {
    PRINTER_INFO_2A i{};
    i.pPrinterName = const_cast<LPSTR>(name.c_str());
    i.pPortName = const_cast<LPSTR>(port.c_str());
    i.pDriverName = const_cast<LPSTR>(driver.c_str());
    i.pLocation = const_cast<LPSTR>("Room 2");
    i.pComment = const_cast<LPSTR>("test queue");
    i.pDatatype = const_cast<LPSTR>("RAW");
    // The caller owns the handle and ends it with ClosePrinter; it is null when the printer could
    // not be added.
    return AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
}

// The first call passes no buffer and only learns the size; the second fills the records. Their
// text pointers point into this same buffer, so it must outlive them, and a copy's records would
// still point into the original. An empty result also covers a list that grew between the calls.
inline std::vector<BYTE> enumBytes(DWORD flags, DWORD level, DWORD* returned) {
    DWORD needed = 0;
    EnumPrinters(flags, nullptr, level, nullptr, 0, &needed, returned);
    std::vector<BYTE> buffer(needed);
    if (!EnumPrinters(flags, nullptr, level, buffer.data(), needed, &needed, returned)) {
        buffer.clear();
    }
    return buffer;
}

} // namespace spooltest
