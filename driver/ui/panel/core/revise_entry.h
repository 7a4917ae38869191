// The devmode revision the UI entry module asks for: the driver's defaults (mode 1) or a
// devmode merged into a driver devmode (mode 2), both in the wide shape, done by devmodefix.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

namespace orvia::panel {

// Win32 codes: 13 without a data-file copy, 87 without a result devmode, 1157 when devmodefix
// cannot be loaded, 127 when it lacks mdReviseDevmode, else devmodefix's answer.
DWORD ReviseDevmodeEx(HANDLE printer, const void* dataFile, const DEVMODEW* in, DEVMODEW* out,
                      DWORD mode);

} // namespace orvia::panel
