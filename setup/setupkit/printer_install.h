// Installing a printer from its INF: print processor, language monitor, local port, driver and
// printer in the spooler, then the printer's CUPS queue; what a failed call added is taken back.
#pragma once

#include "setup/setupkit/library.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::setupkit {

// The port tried after `current` failed while a COM placeholder ("COMn:") is being resolved.
std::string nextPlaceholderPort(const std::string& current, const LibraryFacts& facts);

// A port name of the form COM<c>: (any case): the script's placeholder for a port to be found.
bool isComPlaceholder(const std::string& port);

// The dependent files that exist in the driver folder (a module named X.DLL exists as the
// shared library the module loader finds for it), in their order.
std::vector<std::string> filesPresent(const std::vector<std::string>& files,
                                      const std::filesystem::path& folder);

} // namespace orvia::setupkit
