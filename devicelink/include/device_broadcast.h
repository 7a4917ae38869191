// The records of device arrival and removal notices (WM_DEVICECHANGE) that the system, here
// the simulated device, broadcasts: a device-interface record with the device's class and
// name. They travel inline with the message.
#pragma once

#include "platform/base/types.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;
inline constexpr DWORD DBT_DEVTYP_DEVNODE = 7;

struct GUID {
    DWORD data1;
    WORD data2;
    WORD data3;
    BYTE data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::equal(a.data4, a.data4 + 8, b.data4);
}

// {6BDD1FC6-810F-11D0-BEC7-08002BE2092F}, the still-image device class.
inline constexpr GUID kStillImageClass = {
    0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

// Followed by the NUL-terminated device name; dbch_size covers the whole record.
struct DEV_BROADCAST_DEVICEINTERFACE {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1];
};
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name) == 28);

// Builds a device-interface record for a broadcast.
inline std::string deviceInterfaceRecord(const GUID& classGuid, const std::string& deviceName) {
    constexpr size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name);
    std::string record(nameOffset + deviceName.size() + 1, '\0');
    DEV_BROADCAST_HDR header{static_cast<DWORD>(record.size()), DBT_DEVTYP_DEVICEINTERFACE, 0};
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid), &classGuid,
                sizeof classGuid);
    std::memcpy(record.data() + nameOffset, deviceName.data(), deviceName.size());
    return record;
}
