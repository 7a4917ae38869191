// The spooler's model as it is kept in the registry: printers, drivers, port monitors and
// their ports, language monitors and forms. Every function checks names before they become
// keys; nothing here talks to the spooler process.
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::spool {

struct PrinterRecord {
    std::string name;
    std::string port;
    std::string driver;
    std::string shareName;
    std::string comment;
    std::string location;
    std::string sepFile;
    std::string printProcessor{"winprint"};
    std::string datatype{"RAW"};
    std::string parameters;
    std::string devmode; // the stored default devmode, bytes as they are
    DWORD attributes{0};
    DWORD priority{1};
    DWORD defaultPriority{0};
    DWORD startTime{0};
    DWORD untilTime{0};
    DWORD status{0};
    // The printer's directory publication (this spooler keeps it with the printer): the
    // object's id while it is published, the last action asked and how many updates it took.
    std::string objectGuid;
    DWORD publicationAction{0};
    DWORD publicationUpdates{0};
};

struct DriverRecord {
    std::string name;
    DWORD version{3};
    std::string driverPath;
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::vector<std::string> dependentFiles;
    std::string monitorName;
    std::string defaultDataType;
};

struct PortRecord {
    std::string name;
    std::string monitor;
};

// Printers, in the registry's enumeration order.
std::vector<std::string> printerNames();
std::optional<PrinterRecord> loadPrinter(const std::string& name);
// Writes every field of the record; false with the last error set on failure.
bool savePrinter(const PrinterRecord& printer);
bool removePrinter(const std::string& name);
// Moves the printer's whole key (its data and subkeys) to the new name; on failure the old
// record is as it was.
bool renamePrinterRecord(const std::string& from, const std::string& to);
bool setPrinterStatus(const std::string& name, DWORD status);

std::optional<DriverRecord> loadDriver(const std::string& name);
bool saveDriver(const DriverRecord& driver);
// Drivers, in the registry's enumeration order.
std::vector<std::string> driverNames();
// The printers that use the driver (case-insensitive).
std::vector<std::string> printersOfDriver(const std::string& driver);

// The port monitors built into the spooler, then the ports they have.
std::vector<PortRecord> allPorts();
// The port monitor that owns the port; nothing when no monitor has it.
std::optional<std::string> portMonitorOf(const std::string& port);
// A text value of the port's key (empty when missing), and a number (or the fallback).
std::string portValue(const std::string& monitor, const std::string& port, const char* value);
DWORD portNumber(const std::string& monitor, const std::string& port, const char* value,
                 DWORD fallback);

// The module of a language monitor registered with AddMonitor; empty when none.
std::string monitorModule(const std::string& monitor);

struct FormRecord {
    std::string name;
    DWORD flags;
    LONG width; // thousandths of a millimetre
    LONG height;
    LONG left, top, right, bottom;
};
std::vector<FormRecord> allForms();

// Registry values of one key, as the model reads them.
std::optional<std::string> readString(HKEY key, const char* value);
std::optional<DWORD> readDword(HKEY key, const char* value);

} // namespace orvia::spool
