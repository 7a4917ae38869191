// What the installation and removal functions ask the spooler: ports, drivers and printers by
// name, read through the spooler's enumerations.
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::setupkit {

struct LocalPrinter {
    std::string name;
    std::string driver;
    std::string port;
    std::string printProcessor;
    DWORD attributes{0};
};

struct InstalledDriver {
    DWORD version{0};
    std::string name;
    std::string driverPath; // full paths as the spooler reports them
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::vector<std::string> dependentFiles;
    std::string monitorName;
};

// Local printers in the spooler's order; nothing when the list cannot be read.
std::optional<std::vector<LocalPrinter>> localPrinters();
// Installed drivers of the environment; nothing when the list cannot be read.
std::optional<std::vector<InstalledDriver>> installedDrivers(const std::string& environment);

// The port is listed (case-insensitive).
bool portListed(const std::string& port);
// A driver of exactly that name is installed for the environment.
bool driverInstalled(const std::string& driver, const std::string& environment);
// The printer of that name (case-insensitive).
std::optional<LocalPrinter> printerNamed(const std::string& name);
// The first printer whose driver has that name (case-insensitive, or with case).
std::optional<LocalPrinter> firstPrinterOfDriver(const std::string& driver, bool withCase = false);

} // namespace orvia::setupkit
