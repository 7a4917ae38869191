// devpicker: which installed printers are the suite's devices, the user's choice among them,
// and how a printer's port reaches its device. Programs load it by name and bind these.
#pragma once

#include "devicelink/include/devpicker_records.h"
#include "platform/base/types.h"

using HWND = struct HWND__*;

extern "C" {
// 1 when HKLM "Software\Arventa\Orvia\Device List" value "Network" is the DWORD 1, else 0.
ORVIA_EXPORT int IsNetworkModuleInstalled();
// Counts the suite's printers: 0 at least one, 2 none, -2 the printers could not be listed.
ORVIA_EXPORT int GetInstallPrinterNumber(DWORD* count);
ORVIA_EXPORT int GetInstallPrinterNumber_FaxOnly(DWORD* count);
// 0 and the chosen name in `name` (256 bytes); 1 cancelled; 2 none; -1, -2, -3.
ORVIA_EXPORT int SelectPrinter(HWND parent, char* name, const char* preselected);
// 0 filled; -1 no such printer (names compare exactly) or lookup failure; -2 no memory; -102
// several ports.
ORVIA_EXPORT int GetPortInfo(const char* printerName, orvia::devlink::DEVPORTINFO* info);
ORVIA_EXPORT int SelectPrnDevice(HWND parent, orvia::devlink::DEVSELECTINFO* info,
                                 const char* preselected);
ORVIA_EXPORT int SelectPrnDevice_FaxOnly(HWND parent, orvia::devlink::DEVSELECTINFO* info,
                                         const char* preselected);
// The USB serial number of the device behind a USB port: 0 and 12 characters (13 bytes with the
// terminator) in `serial`; -1 when the device's enumeration does not lead to the port.
ORVIA_EXPORT int GetUSBSerialNumber(const char* portName, DWORD productId, char* serial,
                                    int ntLayout);
// 1 when the LAN device at the address answers inside the suite's model branch, else 0.
ORVIA_EXPORT int IsNetworkPrinterExit(const char* address);
// 0 and the chosen scanner in `info`; 1 cancelled; 2 none found; -1 no dialog; -3 no record.
ORVIA_EXPORT int SelectScanner(HWND parent, orvia::devlink::SCANSELECTINFO* info);
}
