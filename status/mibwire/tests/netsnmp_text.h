// Reads the variables that net-snmp's tools print (-On -Ox forms) into the representation
// mibwire gives them, so that both can be compared value by value.
#pragma once

#include "test_messages.h"

#include <string>
#include <vector>

namespace orvia::mibwire::testing {

// Lines ".oid = TYPE: value", hex strings possibly continued on the following lines.
std::vector<Binding> parseNetSnmpVariables(const std::string& text);

} // namespace orvia::mibwire::testing
