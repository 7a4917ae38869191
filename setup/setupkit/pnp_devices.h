// How the Plug and Play functions compare ids.
#pragma once

#include <string>

namespace orvia::setupkit {

// Equal without regard to ASCII case as far as the shorter reaches, and the shorter ends where
// the longer has a part boundary ("&", "\" or its end); an empty id matches nothing.
bool HardwareIdsMatch(const std::string& given, const std::string& device);

// The node id begins with the prefix (with case) and a part boundary follows it.
bool NodeIdHasPrefix(const std::string& id, const std::string& prefix);

} // namespace orvia::setupkit
