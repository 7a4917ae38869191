// Messages between the scan control, its TWAIN engine and the owner window, and the scanner
// kinds the control routes by.
#pragma once

#include "platform/base/types.h"

inline constexpr UINT WM_CONTSCAN = 0x1401;
inline constexpr UINT WM_PAGESTORED = 0x1403;
inline constexpr UINT WM_SCANEND = 0x1404;
inline constexpr UINT WM_PAGESCAN = 0x1405;
inline constexpr UINT WM_UNITSCAN = 0x1408;
inline constexpr UINT WM_UNIT1DOCEND = 0x1409;
inline constexpr UINT WM_UNITSCANEND = 0x140A;

// 1 TWAIN; 2 and the powers of two from 4 to 1024 are SCSI document scanners, which have no
// engine here.
using SCANKIND = std::int32_t;
inline constexpr SCANKIND SCANKIND_NONE = 0;
inline constexpr SCANKIND SCANKIND_TWAIN = 1;

// Highest page number a document reaches.
inline constexpr int kMaxDocumentPages = 999;
