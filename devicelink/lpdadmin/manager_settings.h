// The LAN manager's settings record: the registration switch and PC name of the user's
// settings, and the eight values under HKCU "Software\Arventa\Orvia\LpdManager".
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::lpdadmin {

struct ManagerSettings {
    bool registrationEnabled{true};
    std::string pcName; // at most 20 characters
    DWORD pushScanner{1};
    DWORD networkFax{1};
    DWORD autoUpdate{1};
    DWORD leaseTime{0}; // minutes; 0 means 30
    DWORD groupIdUsed{0};
    DWORD groupId{0};
    DWORD connectionTimeout{50}; // seconds; 0 means 60
    DWORD firstLeaseTime{0};     // seconds; 0 means 60

    bool operator==(const ManagerSettings&) const = default;
};

// At start `createMissing`: the key is created when missing and each value that cannot be
// read gets its default, written back. On a re-read a missing value counts as 0.
ManagerSettings readManagerSettings(bool createMissing);

// The lease as the devices get it and as the lease timer renews it, from one value clamped to
// what the registration record's byte holds, so a device never drops the PC long before the
// renewal: the lease byte (0 when the setting is 0: the device's own lease) and the timer's
// period (30 minutes when the setting is 0).
BYTE leaseByte(const ManagerSettings& settings);
DWORD leaseTimerMs(const ManagerSettings& settings);

} // namespace orvia::lpdadmin
