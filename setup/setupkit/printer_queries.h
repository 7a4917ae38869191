// The spooler and model-table questions the script asks, as the library's other families use
// them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orvia::setupkit {

inline constexpr const char* kDeviceListPath = "Software\\Arventa\\Orvia\\Device List";

// The lists Orv_GetPrinterListUsingDriver and Orv_GetDriverFiles write fit this many
// characters, the terminator included.
inline constexpr std::size_t kPrinterListBuffer = 4096;

// The suite's network port key (the standard TCP/IP monitor's) of that port exists.
bool HasSuitePortKey(const std::string& port);

// The first Device List key whose name holds the model has a "Port <n>" value (0 upward, until
// one is missing) holding the port name.
bool IsDeviceInDeviceList(const std::string& modelName, const std::string& portName);

// The number of jobs in the printer's queue; nothing when the printer cannot be read.
std::optional<int> printerJobCount(const std::string& printer);

// Renames the printer and moves its CUPS queue with it; false when the spooler refused.
bool RenameSuitePrinter(const std::string& oldName, const std::string& newName);

} // namespace orvia::setupkit
