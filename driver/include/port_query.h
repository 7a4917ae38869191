// The records of the port-query module's exports, one definition for the module and for the
// user interface that calls it: a caller's function pointer then has the export's own type.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>

// The port record of the MP functions (136 bytes): the caller fills the name,
// MPMakeSelPortInfo the rest.
#pragma pack(push, 4)
struct SELPORTINFO {
    DWORD valid; // 1 once MPMakeSelPortInfo has run
    DWORD kind;  // one of the port kinds below
    char portName[128];
};
#pragma pack(pop)
static_assert(sizeof(SELPORTINFO) == 136 && offsetof(SELPORTINFO, portName) == 8);

inline constexpr DWORD PORTKIND_FILE = 0;
inline constexpr DWORD PORTKIND_PARALLEL = 1;
inline constexpr DWORD PORTKIND_USB = 2;
inline constexpr DWORD PORTKIND_NETWORK = 3;

struct PRECHECKREQUEST {
    std::int16_t paper; // the driver's paper size index, 0 to 37
    std::int16_t tray;  // 0 automatic, 1 manual tray, 2 to 4 trays 1 to 3
};
static_assert(sizeof(PRECHECKREQUEST) == 4);

struct PRECHECKRESULT {
    std::int16_t deviceStatus;
    std::int16_t result;
    std::int16_t noPaper; // 1 when no tray holds the requested paper
    std::int16_t paper;   // paper size index of the chosen tray
};
static_assert(sizeof(PRECHECKRESULT) == 8 && offsetof(PRECHECKRESULT, paper) == 6);

using PFN_MPMakeSelPortInfo = int (*)(SELPORTINFO*);
using PFN_MPPreCheck = std::int16_t (*)(SELPORTINFO*, PRECHECKREQUEST*, PRECHECKRESULT*);
using PFN_PreCheck = std::int16_t (*)(const char*, PRECHECKREQUEST*, PRECHECKRESULT*);
