/*
 * Builds one settings record from the user's configuration object and a registry key, and derives
 * the lease figures from it. A table ties each registry value's name to a field and a default, so
 * one loop reads them and, at start, writes back what is missing. Failures are not reported; an
 * unreadable value gets a substitute.
 */
#include "devicelink/lpdadmin/manager_settings.h"

#include "common/OrvCfgInfo.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <algorithm>

namespace orvia::lpdadmin {

namespace {

constexpr const char* kKey = "Software\\Arventa\\Orvia\\LpdManager";

struct ValueRow {
    const char* name;
    DWORD ManagerSettings::*field;
    DWORD defaultValue;
};

constexpr ValueRow kValues[] = {
    {"Lpd Push Scanner", &ManagerSettings::pushScanner, 1},
    {"Lpd Network FAX", &ManagerSettings::networkFax, 1},
    {"Auto Update", &ManagerSettings::autoUpdate, 1},
    {"Lease Time", &ManagerSettings::leaseTime, 0},
    {"Group Id Used", &ManagerSettings::groupIdUsed, 0},
    {"Group ID", &ManagerSettings::groupId, 0},
    {"Lpd Connection Time Out", &ManagerSettings::connectionTimeout, 50},
    {"First Lease Time", &ManagerSettings::firstLeaseTime, 0},
};

} // namespace

ManagerSettings readManagerSettings(bool createMissing) {
    ManagerSettings settings;
    COrvCfgInfo config;
    // Only the value 1 switches registration off.
    settings.registrationEnabled = config.GetPcNameListUp() != 1;
    char name[256] = {};
    DWORD size = sizeof name - 1;
    if (config.GetListUpPcName(name, &size)) {
        // The returned size is clamped, so the terminator lands inside the buffer.
        name[std::min<DWORD>(size, sizeof name - 1)] = 0;
        settings.pcName = std::string(name).substr(0, 20);
    }
    HKEY key = nullptr;
    LONG opened = createMissing ? RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr)
                                : RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        key = nullptr;
    }
    for (const ValueRow& row : kValues) {
        DWORD value = 0;
        DWORD type = 0;
        DWORD length = sizeof value;
        // A value of another type or length counts as missing, just like one that is absent.
        bool read = key &&
                    RegQueryValueEx(key, row.name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                    &length) == ERROR_SUCCESS &&
                    type == REG_DWORD && length == sizeof value;
        if (!read) {
            // A re-read that finds no "Lpd Push Scanner" gives 0, not the default 1. At start the
            // default is used even when the key could not be made; it is then just not written.
            value = createMissing ? row.defaultValue : 0;
            if (createMissing && key) {
                RegSetValueEx(key, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
            }
        }
        settings.*row.field = value;
    }
    if (key) {
        RegCloseKey(key);
    }
    return settings;
}

BYTE leaseByte(const ManagerSettings& settings) {
    // Clamped before the cast: 300 gives 255, where a bare cast would wrap to 44.
    return BYTE(std::min<DWORD>(settings.leaseTime, 255));
}

DWORD leaseTimerMs(const ManagerSettings& settings) {
    // A setting of 300 gives 255 * 60000 = 15300000 ms, the same 255 minutes as the lease byte.
    return settings.leaseTime == 0 ? 1800000 : DWORD(leaseByte(settings)) * 60000;
}

} // namespace orvia::lpdadmin
