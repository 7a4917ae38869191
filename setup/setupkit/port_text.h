// Checks of the texts the script and the address entry hand over for ports.
#pragma once

#include <string_view>

namespace orvia::setupkit {

// Four parts of one to three decimal digits separated by ".", none above 255 and none with a
// leading zero (except "0" itself).
bool IsValidIpAddress(std::string_view text);

// At most 15 characters, each a digit or ".": what may stand in an address entry.
bool IsIpAddressText(std::string_view text);

} // namespace orvia::setupkit
