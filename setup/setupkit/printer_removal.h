// Removing the suite's printers, drivers, language monitors, print processors and network
// ports. Nothing another printer or driver still uses is removed: a shared file, monitor or
// print processor stays, and a driver a printer still uses stays.
#pragma once

#include <filesystem>
#include <string>

namespace orvia::setupkit {

// Purges and deletes one printer (and its CUPS queue); 1, or 0 after a message box.
int DeleteAPrinter(const char* printerName);

// True when a driver other than `driver` names the file (case-insensitive) among its files;
// also when the drivers cannot be read.
bool IsFileUsedByOtherDriver(const std::string& file, const std::string& driver);
// True when an installed driver names the language monitor (case-insensitive).
bool IsMonitorUsedByDriver(const std::string& monitor);
// The monitor's module in the system folder; empty when its record or file is missing, or its
// record names a file outside that folder.
std::filesystem::path GetMonitorDllPath(const std::string& monitor);

} // namespace orvia::setupkit
