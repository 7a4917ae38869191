// portwatch: the language monitor of the suite's printers on locally attached ports. The spooler
// loads it by the name its driver gives and calls InitializeMonitorEx; per port a status thread
// reads the device's IEEE 1284 device ID, publishes it in the port status mapping, sets the
// printer's status and reports device errors (status/portstatus).
#pragma once

#include "platform/spool/monitor.h"

namespace orvia::portwatch {

// `registryRoot`: the monitor's key under HKLM, holding "ReadCycle" (ms between status reads,
// at least 2000; written as 2000 when missing).
BOOL InitializeMonitorEx(LPSTR registryRoot, LPMONITOR table);
// The cycle in use.
DWORD readCycle();

} // namespace orvia::portwatch
