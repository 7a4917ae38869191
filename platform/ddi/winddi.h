// The records and constants of the graphics engine's driver interface: what the engine hands a
// rendering driver (surfaces, clip, brushes, colour translation, paths, strings, fonts,
// transforms) and what the driver answers (its function table, GDIINFO, DEVINFO). The layouts
// are the x64 ones; they only cross between the engine and a driver module of this build.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/gradient_defs.h"
#include "platform/gdi/handles.h"
#include "platform/spool/winspool.h" // SIZEL, RECTL

#include <cstddef>

using HSURF = struct HSURF__*;
using HDEV = struct HDEV__*;
using DHPDEV = struct DHPDEV__*;
using DHSURF = struct DHSURF__*;
using HBM = struct HBM__*;
using FLONG = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using PFN = LONG_PTR (*)();

// A function table's entry as the function it is, and back; the conversion goes through void*
// as a looked-up symbol's does, since a direct cast between function types says nothing.
template <class F> F pfnAs(PFN entry) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(entry));
}
template <class F> PFN asPfn(F function) {
    return reinterpret_cast<PFN>(reinterpret_cast<void*>(function));
}

struct POINTL {
    LONG x;
    LONG y;
};
struct POINTFIX {
    LONG x; // 28.4 fixed point
    LONG y;
};
struct RECTFX {
    LONG xLeft, yTop, xRight, yBottom; // 28.4
};

// Gradient fills (TRIVERTEX and its meshes) are the graphics layer's.

// Bitmap formats.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
// Bitmap flags.
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
// Surface types.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    void* pvBits;
    void* pvScan0; // first row; rows lDelta bytes apart (negative for bottom-up)
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && sizeof(SURFOBJ) == 80);

// Clipping.
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_ANY = 4;
struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};
struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};

// Brushes: a solid colour in iSolidColor, else 0xFFFFFFFF and a realized pattern.
struct BRUSHOBJ {
    ULONG iSolidColor;
    void* pvRbrush;
    FLONG flColorType;
};

// Colour translation between a source and a destination surface.
inline constexpr FLONG XO_TRIVIAL = 0x1;
inline constexpr FLONG XO_TABLE = 0x2;
struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};

// Lines and paths.
struct FLOAT_LONG {
    LONG l; // the float's bits when LA_GEOMETRIC
};
struct LINEATTRS {
    FLONG fl;
    ULONG iJoin;
    ULONG iEndCap;
    FLOAT_LONG elWidth;
    ULONG eMiterLimit; // float bits
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};
inline constexpr FLONG LA_GEOMETRIC = 0x1;
inline constexpr FLONG LA_ALTERNATE = 0x2;
inline constexpr FLONG LA_STARTGAP = 0x4;
inline constexpr FLONG LA_STYLED = 0x8;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;
inline constexpr FLONG PD_BEGINSUBPATH = 0x1;
inline constexpr FLONG PD_ENDSUBPATH = 0x2;
inline constexpr FLONG PD_RESETSTYLE = 0x4;
inline constexpr FLONG PD_CLOSEFIGURE = 0x8;
inline constexpr FLONG PD_BEZIERS = 0x10;
inline constexpr FLONG PO_BEZIERS = 0x1;
inline constexpr FLONG PO_ELLIPSE = 0x2;
inline constexpr FLONG PO_ALL_INTEGERS = 0x4;
struct PATHOBJ {
    FLONG fl;
    ULONG cCurves;
};
// One run of a subpath: all lines or all Beziers (three points per curve). The first run of a
// subpath starts with its first point; a later run goes on from the previous run's last point.
struct PATHDATA {
    FLONG flags;
    ULONG count;
    POINTFIX* pptfx;
};
// Fill modes of EngFillPath and the driver's fill entries.
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

// Foreground mixes: the low byte is a binary raster operation (R2_ values 1 to 16), the
// second byte the one for a brush's background pixels.
inline constexpr MIX MIX_COPYPEN = 0x0D0D;

// Transforms: the engine's transform objects hold a 2x2 matrix and an offset.
struct XFORMOBJ {
    ULONG ulReserved;
};
struct FLOATOBJ_XFORM {
    float eM11, eM12, eM21, eM22, eDx, eDy;
};
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;

// Strings and fonts.
using HGLYPH = ULONG;
inline constexpr HGLYPH HGLYPH_INVALID = 0xFFFFFFFF;
// A glyph's 1-bit image: rows padded to whole bytes, most significant bit first.
struct GLYPHBITS {
    POINTL ptlOrigin; // of the image's top-left pixel from the glyph's reference point
    SIZEL sizlBitmap;
    BYTE aj[1];
};
union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};
struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl; // the glyph's reference point on the surface
};
static_assert(sizeof(GLYPHPOS) == 24);
struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    LONG fxD;  // advance along the baseline, 28.4
    LONG fxA;  // prebearing, 28.4
    LONG fxAB; // advance to the glyph's right edge, 28.4
    LONG fxInkTop;
    LONG fxInkBottom;
    RECTL rclInk;
    POINTFIX ptqD; // advance vector, 28.4
};
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x1;
inline constexpr FLONG SO_HORIZONTAL = 0x2;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x100;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x80;
struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;
    ULONG ulCharInc;
    RECTL rclBkGround;
    GLYPHPOS* pgp;
    LPWSTR pwszOrg;
};
// Glyph sets: runs of Unicode characters and the glyph handles they map to.
struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};
struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
};
// FONTOBJ_cGetGlyphs modes.
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;
// FONTOBJ::flFontType
inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_SIM_BOLD = 0x2000;
inline constexpr FLONG FO_SIM_ITALIC = 0x4000;
inline constexpr FLONG FO_GRAY16 = 0x10000;
// The font metrics the driver reads (the engine's subset of the font's tables).
struct IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    FLONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    USHORT fwdUnitsPerEm;
    SHORT fwdWinAscender;
    SHORT fwdWinDescender;
    SHORT fwdMacLineGap;
    SHORT fwdAveCharWidth;
    SHORT fwdMaxCharInc;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    BYTE panose[10]; // the OS/2 table's classification bytes
    ULONG cGlyphs;
    char familyName[64]; // UTF-8, zero-terminated
    // The character sets the face covers, ended by 1 (DEFAULT_CHARSET); 16 entries at most.
    BYTE charSets[16];
};
inline constexpr FLONG FM_INFO_TECH_TRUETYPE = 0x4;
inline constexpr FLONG FM_INFO_1BPP = 0x20;
inline constexpr FLONG FM_INFO_RETURNS_OUTLINES = 0x8000;
inline constexpr FLONG FM_INFO_RETURNS_BITMAPS = 0x10000;
struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    void* pvConsumer;
    void* pvProducer;
};

// Palettes.
inline constexpr ULONG PAL_INDEXED = 0x1;
inline constexpr ULONG PAL_BITFIELDS = 0x2;
inline constexpr ULONG PAL_RGB = 0x4;
inline constexpr ULONG PAL_BGR = 0x8;

// The driver's function table.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16);
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x20000;

// Function indexes.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
inline constexpr ULONG INDEX_LAST = 89;

// Surface hooks: the drawing calls a driver takes itself.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// Hatch styles (the graphics layer's HS_ values): the six standard patterns the engine hands
// DrvEnablePDEV, 8 x 8 pixels.
inline constexpr ULONG HS_DDI_MAX = 6;

inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;
// DrvDitherColor's modes.
inline constexpr ULONG DM_DEFAULT = 0;
inline constexpr ULONG DM_MONOCHROME = 1;

// DEVINFO::flGraphicsCaps: the engine asks DrvDitherColor how to show a solid colour (either
// dither bit), and halftones text brushes too only with GCAPS_ARBRUSHTEXT.
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;

// GDIINFO::ulHTPatternSize: the engine's halftone patterns of 2 x 2 to 16 x 16 cells (two
// values for each size), a 16 x 16 super cell, or the driver's own matrix (cxHTPat x cyHTPat
// threshold bytes at pHTPatA).
inline constexpr ULONG HT_PATSIZE_2x2 = 0;
inline constexpr ULONG HT_PATSIZE_8x8_M = 7;
inline constexpr ULONG HT_PATSIZE_16x16_M = 15;
inline constexpr ULONG HT_PATSIZE_SUPERCELL_M = 17;
inline constexpr ULONG HT_PATSIZE_USER = 18;
// EngStretchBlt's halftone mode (the graphics layer's stretch mode of that name).
inline constexpr ULONG HALFTONE_MODE = 4;

// What the driver tells the engine about the device.
struct CIECHROMA {
    LONG x, y, Y;
};
struct COLORINFO {
    CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
    LONG RedGamma, GreenGamma, BlueGamma;
    LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
        MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize; // negative: micrometres
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed, ulDACGreen, ulDACBlue;
    ULONG ulAspectX, ulAspectY, ulAspectXY;
    LONG xStyleStep, yStyleStep, denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    BYTE* pHTPatA;
    BYTE* pHTPatB;
    BYTE* pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};
static_assert(offsetof(GDIINFO, ciDevice) == 0x6C);

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};

struct DEVMODEW;

// Entry points of a driver, by the engine's calling shapes.
using PFN_DrvEnableDriver = BOOL (*)(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR logAddress, ULONG patterns,
                                     HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo,
                                     ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                                     LPWSTR deviceName, HANDLE printer);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV oldPdev, DHPDEV newPdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* so, LPWSTR docName, DWORD jobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* so, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* so);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* so);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* so, ULONG escape, ULONG inSize, void* in, ULONG outSize,
                                void* out);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* so, POINTL* origin);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* so, POINTL* origin);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
// Drawing entries of a surface's hooks.
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                   BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                 POINTL* brushOrigin, MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip,
                                          XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                                          BRUSHOBJ* fill, POINTL* brushOrigin, MIX mixFill,
                                          FLONG options);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1,
                               LONG x2, LONG y2, RECTL* bounds, MIX mix);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip,
                                RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush,
                                POINTL* origin, MIX mix);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint,
                               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* dstRect, POINTL* srcPoint);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* xlate, void* colorAdjustment, POINTL* halftoneOrigin,
                                   RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, void* colorAdjustment,
                                      POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
                                       RECTL* dstRect, RECTL* srcRect, ULONG transparentColor,
                                       ULONG reserved);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate,
                                     TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount,
                                     RECTL* bounds, POINTL* ditherOrigin, ULONG mode);
using PFN_DrvDestroyFont = void (*)(FONTOBJ* font);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV pdev, FONTOBJ* font);
// Realizes a pattern brush for the driver; BRUSHOBJ_pvGetRbrush calls it.
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                     SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);

inline constexpr FLONG ED_ABORTDOC = 1;
