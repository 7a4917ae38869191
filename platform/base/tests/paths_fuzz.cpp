// Path translation and wildcard matching on arbitrary names (they come from INI files,
// the registry and devices). Input: a path, a NUL, then a pattern matched against the path.
#include "platform/base/paths.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t nul = input.find('\0');
    std::string_view path = input.substr(0, nul);
    std::string_view pattern = nul == std::string_view::npos ? "*" : input.substr(nul + 1);
    std::string native = orvia::base::toNativePath(path);
    // A drive path ("?:" first, as Windows reads it, whatever the letter) never climbs out of
    // its drive, nor does a path rooted by a backslash (the current drive or a share).
    const bool rooted = (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
    if (rooted && (native.find("/../") != std::string::npos || native.ends_with("/..") ||
                   native.front() != '/')) {
        std::abort();
    }
    orvia::base::matchesWildcard(std::string(pattern).c_str(), std::string(path).c_str());
    orvia::base::isDeviceName(path);
    return 0;
}
