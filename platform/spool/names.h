// Names of the spooler's model and where they live: the registry keys of printers, drivers,
// monitors, ports and forms, and the checks every name passes before it reaches a key or a
// file path.
#pragma once

#include <string>
#include <string_view>

namespace orvia::spool {

inline constexpr const char* kPrintKey = "SYSTEM\\CurrentControlSet\\Control\\Print";
inline constexpr const char* kPrintersKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr const char* kMonitorsKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
inline constexpr const char* kFormsKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
inline constexpr const char* kEnvironment = "Windows x64";
inline constexpr const char* kDriversKey =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
inline constexpr const char* kPrinterDataKey = "PrinterDriverData";
// HKCU value "Device" holds "<printer>,winspool,<port>" for the user's default printer.
inline constexpr const char* kWindowsKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

// The port monitors built into the spooler.
inline constexpr const char* kLocalPortMonitor = "Local Port";         // FILE:
inline constexpr const char* kTcpPortMonitor = "Standard TCP/IP Port"; // raw 9100 and LPR
inline constexpr const char* kUsbPortMonitor = "USB Monitor";          // the device's USB port
inline constexpr const char* kCupsPortMonitor = "CUPS Port";           // a CUPS queue

// Printer names: 1 to 220 characters, no control characters and none of \ , / (a name is a
// registry key and, inside the spooler, part of nothing else).
bool validPrinterName(std::string_view name);
// Port names: as printer names (a port is a registry key too; "," separates a printer's ports).
bool validPortName(std::string_view name);
// Driver, monitor and form names: 1 to 220 characters, no control characters, no \ or /.
bool validModelName(std::string_view name);

std::string printerKey(std::string_view printer);
std::string driverKey(std::string_view driver);
std::string monitorKey(std::string_view monitor);
std::string portKey(std::string_view monitor, std::string_view port);

} // namespace orvia::spool
