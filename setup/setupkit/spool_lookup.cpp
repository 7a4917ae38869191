// Spooler enumerations read into plain records.
#include "setup/setupkit/spool_lookup.h"

#include "platform/spool/winspool.h"

#include <cstring>
#include <strings.h>

namespace orvia::setupkit {

namespace {

// Each enumeration is asked twice, first without a buffer to learn the size and then with one that
// large, and the structures it returns point into that buffer. This helper copies their strings so
// that the records outlive it, and turns a null pointer into an empty string. The searches for
// drivers and printers read a fresh list on every call, while the port search compares inside the
// buffer. The lists report a failed read as no value; the searches answer it as they answer no
// match.
std::string text(const char* p) {
    return p ? std::string(p) : std::string();
}

} // namespace

std::optional<std::vector<LocalPrinter>> localPrinters() {
    DWORD needed = 0, returned = 0;
    EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    // At least one byte, so the second call gets a real address even when nothing was needed, and
    // its result alone tells an empty list from a failed read.
    std::vector<BYTE> buffer(needed ? needed : 1);
    // If the list has outgrown the buffer since the first call, this fails and yields nothing
    // instead of a partial list.
    if (!EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed,
                      &returned)) {
        return std::nullopt;
    }
    std::vector<LocalPrinter> list;
    auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        list.push_back({text(p[i].pPrinterName), text(p[i].pDriverName), text(p[i].pPortName),
                        text(p[i].pPrintProcessor), p[i].Attributes});
    }
    return list;
}

std::optional<std::vector<InstalledDriver>> installedDrivers(const std::string& environment) {
    DWORD needed = 0, returned = 0;
    LPSTR env = const_cast<LPSTR>(environment.c_str());
    EnumPrinterDrivers(nullptr, env, 3, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrinterDrivers(nullptr, env, 3, buffer.data(), DWORD(buffer.size()), &needed,
                            &returned)) {
        return std::nullopt;
    }
    std::vector<InstalledDriver> list;
    auto* d = reinterpret_cast<DRIVER_INFO_3A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        InstalledDriver r{d[i].cVersion,
                          text(d[i].pName),
                          text(d[i].pDriverPath),
                          text(d[i].pDataFile),
                          text(d[i].pConfigFile),
                          text(d[i].pHelpFile),
                          {},
                          text(d[i].pMonitorName)};
        // The names lie back to back and an empty one ends them: "a.dll\0b.dll\0\0" steps 6
        // characters twice, gives two entries and stops. A null pointer gives none.
        for (const char* f = d[i].pDependentFiles; f && *f; f += std::strlen(f) + 1) {
            r.dependentFiles.emplace_back(f);
        }
        list.push_back(std::move(r));
    }
    return list;
}

bool portListed(const std::string& port) {
    DWORD needed = 0, returned = 0;
    EnumPorts(nullptr, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPorts(nullptr, 1, buffer.data(), DWORD(buffer.size()), &needed, &returned)) {
        return false;
    }
    auto* p = reinterpret_cast<PORT_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        if (p[i].pName && strcasecmp(p[i].pName, port.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

bool driverInstalled(const std::string& driver, const std::string& environment) {
    auto drivers = installedDrivers(environment);
    if (!drivers) {
        return false;
    }
    for (const auto& d : *drivers) {
        if (d.name == driver) {
            return true;
        }
    }
    return false;
}

std::optional<LocalPrinter> printerNamed(const std::string& name) {
    if (auto list = localPrinters()) {
        for (auto& p : *list) {
            if (strcasecmp(p.name.c_str(), name.c_str()) == 0) {
                return p;
            }
        }
    }
    return std::nullopt;
}

std::optional<LocalPrinter> firstPrinterOfDriver(const std::string& driver, bool withCase) {
    if (auto list = localPrinters()) {
        for (auto& p : *list) {
            // The condition picks between two whole comparisons: "Abc" matches "ABC" only while
            // withCase is false.
            if (withCase ? p.driver == driver : strcasecmp(p.driver.c_str(), driver.c_str()) == 0) {
                return p;
            }
        }
    }
    return std::nullopt;
}

} // namespace orvia::setupkit
