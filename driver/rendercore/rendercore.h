// rendercore: the printer's rendering driver. The graphics engine loads it, asks for its
// function table with DrvEnableDriver and calls the entries below for every printer device
// context; everything the driver writes goes to the spooler job as the device's job stream.
#pragma once

#include "platform/ddi/winddi.h"

extern "C" {
// TRUE with 1 in the buffer for query 1 (a user-mode driver).
ORVIA_EXPORT BOOL DrvQueryDriverInfo(DWORD query, void* buffer, DWORD size, DWORD* needed);
// Engine version 0x20000 or later and a table of at least 12 bytes.
ORVIA_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
ORVIA_EXPORT void DrvDisableDriver();
ORVIA_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patterns,
                                  HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo,
                                  ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                                  HANDLE printer);
ORVIA_EXPORT void DrvCompletePDEV(DHPDEV pdev, HDEV hdev);
ORVIA_EXPORT BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
ORVIA_EXPORT void DrvDisablePDEV(DHPDEV pdev);
ORVIA_EXPORT HSURF DrvEnableSurface(DHPDEV pdev);
ORVIA_EXPORT void DrvDisableSurface(DHPDEV pdev);
ORVIA_EXPORT BOOL DrvStartDoc(SURFOBJ* so, LPWSTR docName, DWORD jobId);
ORVIA_EXPORT BOOL DrvEndDoc(SURFOBJ* so, FLONG flags);
ORVIA_EXPORT BOOL DrvStartPage(SURFOBJ* so);
ORVIA_EXPORT BOOL DrvSendPage(SURFOBJ* so);
ORVIA_EXPORT ULONG DrvEscape(SURFOBJ* so, ULONG escape, ULONG inSize, void* in, ULONG outSize,
                             void* out);
ORVIA_EXPORT BOOL DrvStartBanding(SURFOBJ* so, POINTL* origin);
ORVIA_EXPORT BOOL DrvNextBand(SURFOBJ* so, POINTL* origin);
ORVIA_EXPORT ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
}
