// The graphics engine's services that a rendering driver calls: surfaces and palettes, raster
// transfers with the ternary raster operations, clip enumeration, writing to the print job and
// the abort check. The engine side that loads a driver and runs a printer DC through it is
// host.h.
#pragma once

#include "platform/ddi/winddi.h"

// Surfaces. Bitmaps are engine-managed memory; rows are padded to 4 bytes.
HBM EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, void* bits);
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat);
BOOL EngDeleteSurface(HSURF surface);
SURFOBJ* EngLockSurface(HSURF surface);
void EngUnlockSurface(SURFOBJ* so);
BOOL EngAssociateSurface(HSURF surface, HDEV hdev, FLONG hooks);
BOOL EngMarkBandingSurface(HSURF surface);
BOOL EngEraseSurface(SURFOBJ* so, RECTL* rect, ULONG color);

// Palettes: indexed (colours given as 0x00RRGGBB) or RGB/BGR.
HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green,
                          FLONG blue);
BOOL EngDeletePalette(HPALETTE palette);

// Clip enumeration of engine clip objects.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction, ULONG limit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* buffer);

// Raster transfers on engine bitmaps of 1, 4, 8, 24 or 32 bits per pixel. The ternary code is
// the low byte of rop4 (the engine's ROP3 evaluation of the graphics layer); the brush must be
// solid when the code uses a pattern.
BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint);
// Nearest-pixel stretching (COLORONCOLOR), source copy.
BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode);
ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);

// The print job: the bytes go to the spooler job the engine opened for the device context.
BOOL EngWritePrinter(HANDLE printer, void* data, DWORD size, DWORD* written);
// TRUE when the job was cancelled (the application's abort procedure, AbortDoc, or the job
// deleted in the spooler).
BOOL EngCheckAbort(SURFOBJ* so);
// The printer's driver information (level 2 or 3) and printer information, in memory the
// caller frees with EngFreeMem; null when the spooler has none.
void* EngGetPrinterDriver(HANDLE printer, DWORD level);
void* EngGetPrinter(HANDLE printer, DWORD level);
void* EngAllocMem(ULONG flags, ULONG size, ULONG tag);
void EngFreeMem(void* memory);
inline constexpr ULONG FL_ZERO_MEMORY = 1;
// Milliseconds since the system started.
ULONG EngGetTickCount();
