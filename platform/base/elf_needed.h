// The libraries a shared object names as its dependencies (its DT_NEEDED entries), read from
// the file itself. The module layer uses it to bring in the suite's own libraries for a module
// that is installed in another folder than theirs (a driver module in the spooler's driver
// folder, a scanner source in the TWAIN folder).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvia::base {

// The DT_NEEDED names of a 64-bit little-endian ELF image, in their order; nothing when the
// bytes are not such an image or its dynamic section does not hold together.
std::optional<std::vector<std::string>> neededLibraries(std::span<const unsigned char> image);
// The same for a file; nothing when it cannot be read.
std::optional<std::vector<std::string>> neededLibrariesOf(const std::string& path);

} // namespace orvia::base
