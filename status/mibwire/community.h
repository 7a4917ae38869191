// The community that requests carry when the caller leaves it empty.
#pragma once

#include <string>

namespace orvia::mibwire {

inline constexpr const char* kBuiltInCommunity = "zadado";

// The configured default community, or the built-in text when none is configured.
std::string defaultCommunity();

} // namespace orvia::mibwire
