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
// The clip region's outline as closed polygons along pixel edges (a rectangle clip's bounds as
// one), filling exactly the region under either fill rule; freed with EngDeletePath. Null when
// memory runs out.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip);

// Raster transfers on engine bitmaps of 1, 4, 8, 24 or 32 bits per pixel. The ternary code is
// the low byte of rop4 (the engine's ROP3 evaluation of the graphics layer); the brush must be
// solid when the code uses a pattern.
BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                 POINTL* srcPoint);
// A mask surface (1 bit) picks the foreground code (low byte) where its bit is 1 and the
// background code (high byte) where it is 0.
// Stretching by the nearest pixel, source copy; in HALFTONE_MODE a colour source (16 bits a
// pixel and more) is averaged over the pixels each destination pixel covers and, onto a 1-bit
// surface, halftoned with the halftone of the surface's device (the engine's 8 x 8 pattern for
// a bitmap of no device) tiled from the halftone origin; indexed sources go through their
// translation as in the other modes.
BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode);
// The same with a brush and a ternary code.
BOOL EngStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
// A stretching copy that leaves the destination where the source pixel has the transparent
// colour (a value of the source's format).
BOOL EngTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                       RECTL* srcRect, ULONG transparentColor, ULONG reserved);
// Rectangles shaded along x or y, or triangles shaded between their corners; a triangle whose
// corners lie on one line covers nothing.
BOOL EngGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count,
                     void* mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode);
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
// A printer data value of the printer (GetPrinterData): ERROR_SUCCESS, ERROR_MORE_DATA with
// *needed set when it does not fit, or the error.
DWORD EngGetPrinterData(HANDLE printer, LPCSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed);
void* EngAllocMem(ULONG flags, ULONG size, ULONG tag);
void EngFreeMem(void* memory);
inline constexpr ULONG FL_ZERO_MEMORY = 1;
// Milliseconds since the system started.
ULONG EngGetTickCount();

// Paths: built by the engine (or a driver) in 28.4 device coordinates and enumerated run by
// run; a run holds lines, or Beziers of three points each.
PATHOBJ* EngCreatePath();
void EngDeletePath(PATHOBJ* path);
BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
void PATHOBJ_vEnumStart(PATHOBJ* path);
// Fills *data with the next run; FALSE when it was the last one.
BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);

// The engine's drawing on engine bitmaps, for drivers that hand a call back: the shape is
// rasterised aliased, as the graphics layer draws it, and each pixel is mixed with the brush.
BOOL EngFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options);
BOOL EngStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix);
BOOL EngStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                          MIX mixFill, FLONG options);
// A one-pixel line without its end point.
BOOL EngLineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* bounds, MIX mix);
// Glyph images of the string in the foreground brush, after the opaque rectangle.
BOOL EngTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);

// Brushes: a pattern brush realized by the driver's DrvRealizeBrush on first use.
void* BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
void* BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);

// Strings and fonts. STROBJ_bEnum gives all glyphs in one batch, each with its 1-bit image.
void STROBJ_vEnumStart(STROBJ* str);
BOOL STROBJ_bEnum(STROBJ* str, ULONG* count, GLYPHPOS** positions);
// One glyph per call (FO_GLYPHBITS or FO_PATHOBJ): *out is a GLYPHDATA owned by the font.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, void** out);
// Notional font units to device pixels.
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* xform, FLOATOBJ_XFORM* out);
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);
// The font file's bytes, read once and kept while the font lives.
void* FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size);
// The characters of a code page from firstChar on, as runs of Unicode characters whose glyph
// handles are the codes; codes above 0xFF are Unicode characters. Freed with EngFreeMem.
FD_GLYPHSET* EngComputeGlyphSet(INT codePage, INT firstChar, INT count);
