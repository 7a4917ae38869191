// The records of the device selection library's exports. Text fields are NUL-terminated and
// zero-filled where the library fills them; the layouts cross module boundaries.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace orvia::devlink {

inline constexpr DWORD DEVPORT_OTHER = 0;
inline constexpr DWORD DEVPORT_USB = 1;
inline constexpr DWORD DEVPORT_NETWORK = 2;

struct DEVPORTINFO {
    DWORD kind;    // 2 network, 1 USB, 0 anything else
    BYTE info[16]; // kind 2: dotted IPv4 text; kind 1: u16 product id at +0 (record +4), two
                   // bytes not written, 12 serial characters at +4 (record +8); kind 0: "LPT" or
                   // "UNKNOWN"
};
static_assert(sizeof(DEVPORTINFO) == 20 && offsetof(DEVPORTINFO, info) == 4);

struct DEVSELECTINFO {
    char printerName[256];
    char driverName[256];
    char portName[256];
    DWORD kind;
    BYTE info[16]; // bytes 4 to 19 of the printer's DEVPORTINFO, for kinds 1 and 2 only
};
static_assert(sizeof(DEVSELECTINFO) == 788 && offsetof(DEVSELECTINFO, driverName) == 256 &&
              offsetof(DEVSELECTINFO, portName) == 512 && offsetof(DEVSELECTINFO, kind) == 768 &&
              offsetof(DEVSELECTINFO, info) == 772);

struct SCANSELECTINFO {
    char model[256];
    DWORD interfaceKind; // 2 network, 1 USB
    char address[16];
};
static_assert(sizeof(SCANSELECTINFO) == 276 && offsetof(SCANSELECTINFO, interfaceKind) == 256 &&
              offsetof(SCANSELECTINFO, address) == 260);

} // namespace orvia::devlink
