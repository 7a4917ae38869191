// The monitor interface between the spooler, its port monitors and language monitor
// plug-ins. A language monitor module exports InitializeMonitorEx, which fills a MONITOR table
// with its functions; the spooler then opens each port through the language monitor's
// OpenPortEx and hands it the port monitor's own table, so the language monitor passes the
// job on to the port and can read the port's back channel (ReadPort, GetPrinterDataFromPort).
#pragma once

#include "platform/base/types.h"

struct COMMTIMEOUTS;
using HWND = struct HWND__*; // as platform/window declares it
struct MONITOR;

struct MONITOR {
    BOOL (*pfnEnumPorts)
    (LPSTR name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned);
    BOOL (*pfnOpenPort)(LPSTR name, HANDLE* handle);
    BOOL (*pfnOpenPortEx)(LPSTR portName, LPSTR printerName, HANDLE* handle, MONITOR* monitor);
    BOOL (*pfnStartDocPort)
    (HANDLE port, LPSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
    BOOL (*pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
    BOOL (*pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
    BOOL (*pfnEndDocPort)(HANDLE port);
    BOOL (*pfnClosePort)(HANDLE port);
    BOOL (*pfnAddPort)(LPSTR name, HWND hwnd, LPSTR monitorName);
    BOOL (*pfnConfigurePort)(LPSTR name, HWND hwnd, LPSTR portName);
    BOOL (*pfnDeletePort)(LPSTR name, HWND hwnd, LPSTR portName);
    BOOL (*pfnGetPrinterDataFromPort)
    (HANDLE port, DWORD controlId, LPSTR valueName, LPSTR inBuffer, DWORD inSize, LPSTR outBuffer,
     DWORD outSize, LPDWORD returned);
    BOOL (*pfnSetPortTimeOuts)(HANDLE port, COMMTIMEOUTS* timeouts, DWORD reserved);
};
using LPMONITOR = MONITOR*;

// The export of a language monitor module; `registryRoot` is the monitor's key under HKLM.
using InitializeMonitorExFn = BOOL (*)(LPSTR registryRoot, LPMONITOR monitor);

// GetPrinterDataFromPort control code of the device's IEEE 1284 device ID on a USB port; the
// answer starts with its big-endian length, as the printer class request gives it.
inline constexpr DWORD IOCTL_PAR_QUERY_DEVICE_ID = 0x0016000C;
