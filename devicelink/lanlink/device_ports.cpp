// The device ports of the machine's settings (see device_ports.h).
#include "devicelink/lanlink/device_ports.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

namespace orvia::lanlink {

namespace {
constexpr const char* kOrvalisKey = "Software\\Arventa\\Orvalis";
}

std::optional<DWORD> machineDword(const char* key, const char* value) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(handle);
    // A value longer than four bytes makes the query itself fail, and a shorter one leaves size
    // below 4, so a partly filled data is not returned.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) {
        return std::nullopt;
    }
    return data;
}

WORD storedCommandPort() {
    // The cast drops the upper half: a stored 65546 (0x1000A) becomes port 10.
    return static_cast<WORD>(
        machineDword(kOrvalisKey, "PUSHSERVE PORT").value_or(kDefaultCommandPort));
}

WORD storedSnmpPort() {
    WORD port =
        static_cast<WORD>(machineDword(kOrvalisKey, "SNMP PORT").value_or(kDefaultSnmpPort));
    // Zero is tested after the cast, so a stored 0x10000, whose low half is 0, also gives 161.
    return port != 0 ? port : kDefaultSnmpPort;
}

} // namespace orvia::lanlink
