// The ports at which the suite addresses LAN devices, read from the machine's settings under
// HKLM "Software\Arventa\Orvalis".
#pragma once

#include "platform/base/types.h"

#include <optional>

namespace orvia::lanlink {

inline constexpr WORD kDefaultCommandPort = 3892;
inline constexpr WORD kDefaultSnmpPort = 161;

// A DWORD value of an HKLM key; nothing when the key or value is missing or of another type.
std::optional<DWORD> machineDword(const char* key, const char* value);

// "PUSHSERVE PORT", low 16 bits; 3892 when missing. A stored 0 is returned as it is.
WORD storedCommandPort();

// "SNMP PORT", low 16 bits; 161 when missing or 0. Devices answer SNMP on 161; the setting
// lets a test point the suite at an agent on another port.
WORD storedSnmpPort();

} // namespace orvia::lanlink
