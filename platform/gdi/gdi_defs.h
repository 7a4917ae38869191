// Constants and records of the graphics functions: raster operations, pens, brushes, mapping
// modes, device capabilities, text and drawing flags, palettes and printing. Values are the
// public Win32 numbers, since programs and stored data (DEVMODE, LOGFONT) carry them.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/handles.h"

#include <cstddef>

// Ternary raster operations (the code byte in bits 16-23).
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// The code byte is a truth table over pattern 0xF0, source 0xCC and destination 0xAA, so an
// operation can be worked out from them: 0xCC | 0xAA = 0xEE here, and 0xCC & 0xAA = 0x88 for
// SRCAND.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
// Inverts the source first: ~0xCC is 0x33, and 0x33 | 0xAA gives 0xBB. PATPAINT below adds the
// pattern to the same mix, 0xF0 | 0xBB = 0xFB.
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
// The code byte of any ternary operation: rop3(code) is what BitBlt takes.
constexpr DWORD MAKEROP3(BYTE code) {
    // The low word stays zero, so MAKEROP3(0xCC) is 0x00CC0000 and not equal to SRCCOPY. Compare
    // operations by bits 16-23, not by the whole value.
    return DWORD(code) << 16;
}
// MaskBlt's pair: the foreground operation where the mask is 1, the background one where 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) {
    // Only the background's code byte survives the mask, moved to bits 24-31; the foreground goes
    // in unchanged, so its own top byte must be zero. MAKEROP4(SRCCOPY, PATCOPY) gives 0xF0000000
    // | 0x00CC0020 = 0xF0CC0020.
    return ((back << 8) & 0xFF000000) | fore;
}

// Binary raster operations of pens and brushes (SetROP2).
inline constexpr int R2_BLACK = 1;
// Each mode less one is a four-bit truth table with pen 1100 and destination 1010. R2_XORPEN is 7,
// and 7 - 1 = 0110, the exclusive or of the two; R2_COPYPEN is 13, and 13 - 1 = 1100, the pen
// itself.
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Pens
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;
inline constexpr int PS_USERSTYLE = 7;
inline constexpr int PS_ALTERNATE = 8;
// Style, end cap, join and kind sit in separate bit fields of one pen style word, each with its
// own mask. 0x12201 splits into PS_GEOMETRIC, PS_JOIN_MITER, PS_ENDCAP_FLAT and PS_DASH.
inline constexpr int PS_STYLE_MASK = 0x0F;
// Extended pens: the ends and joins of geometric lines, and the pen's kind.
inline constexpr DWORD PS_ENDCAP_ROUND = 0x0000;
inline constexpr DWORD PS_ENDCAP_SQUARE = 0x0100;
inline constexpr DWORD PS_ENDCAP_FLAT = 0x0200;
// The round cap is zero, as are the round join and the cosmetic kind, so none of them can be found
// by testing a bit. Apply the field's mask and compare the result.
inline constexpr DWORD PS_ENDCAP_MASK = 0x0F00;
inline constexpr DWORD PS_JOIN_ROUND = 0x0000;
inline constexpr DWORD PS_JOIN_BEVEL = 0x1000;
inline constexpr DWORD PS_JOIN_MITER = 0x2000;
inline constexpr DWORD PS_JOIN_MASK = 0xF000;
inline constexpr DWORD PS_COSMETIC = 0x00000;
inline constexpr DWORD PS_GEOMETRIC = 0x10000;
inline constexpr DWORD PS_TYPE_MASK = 0xF0000;

// PolyDraw's point types: a figure's start, a line's or a Bezier curve's point (curves three
// points each), and the figure closed after the point.
inline constexpr BYTE PT_CLOSEFIGURE = 0x01;
inline constexpr BYTE PT_LINETO = 0x02;
inline constexpr BYTE PT_BEZIERTO = 0x04;
// Has the bits of both PT_LINETO and PT_BEZIERTO, so a plain bit test takes a move for a line.
// Strip PT_CLOSEFIGURE and compare the rest for equality; a line that closes its figure is 0x03.
inline constexpr BYTE PT_MOVETO = 0x06;

// Brushes
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr UINT BS_PATTERN = 3;
inline constexpr UINT BS_DIBPATTERNPT = 6;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Stock objects
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// The same number as NULL_BRUSH, so a switch over stock objects can list only one of the two
// names.
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
// Index 9 has no name here, so a table indexed by stock object number needs to allow for a hole
// between NULL_PEN and this one.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;
inline constexpr int DC_BRUSH = 18;
inline constexpr int DC_PEN = 19;

// Object types (GetObjectType)
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr DWORD OBJ_EXTPEN = 11;

// Background modes, fill modes, stretch modes
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// The groups reuse small numbers: TRANSPARENT, ALTERNATE and BLACKONWHITE are all 1. As all are
// plain int, a constant passed to the wrong setter compiles without complaint.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
// Drops surplus lines instead of blending them, so the pixels keep exact source colours.
// TransparentBlt reads its source in this mode, and its comparison with the key colour depends on
// exact values.
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

// Mapping modes
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_LOMETRIC = 2;
inline constexpr int MM_HIMETRIC = 3;
inline constexpr int MM_LOENGLISH = 4;
inline constexpr int MM_HIENGLISH = 5;
inline constexpr int MM_TWIPS = 6;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr DWORD MWT_IDENTITY = 1;
// The two multiplications differ because matrix products do not commute: on the left the new
// transform acts before the current one, on the right after it.
inline constexpr DWORD MWT_LEFTMULTIPLY = 2;
inline constexpr DWORD MWT_RIGHTMULTIPLY = 3;

// GetDeviceCaps
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int CURVECAPS = 28;
inline constexpr int LINECAPS = 30;
inline constexpr int POLYGONALCAPS = 32;
inline constexpr int TEXTCAPS = 34;
inline constexpr int CLIPCAPS = 36;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
// The physical values describe the whole sheet in device units, while HORZRES and VERTRES describe
// its printable part, which starts at the physical offsets.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int SCALINGFACTORX = 114;
inline constexpr int SCALINGFACTORY = 115;
inline constexpr int VREFRESH = 116;
// Vertical comes before horizontal here, the reverse of HORZRES and VERTRES, so the pair cannot be
// reached by adding one offset to both of those.
inline constexpr int DESKTOPVERTRES = 117;
inline constexpr int DESKTOPHORZRES = 118;
inline constexpr int DT_PLOTTER = 0;
// An answer to TECHNOLOGY, not a text format: these share the DT_ prefix with DrawText's flags,
// and this one equals DT_CENTER.
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_SCALING = 0x0004;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

// DIB colour use
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;
inline constexpr DWORD CBM_INIT = 4;

// Text alignment, ExtTextOut options, DrawText formats
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains TA_RIGHT's bit, as TA_BASELINE contains TA_BOTTOM's. Mask with 6 for the horizontal
// choice and 24 for the vertical one, then compare; testing against TA_RIGHT alone would also
// match centred text.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Fonts
inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE SHIFTJIS_CHARSET = 128;
inline constexpr BYTE HANGUL_CHARSET = 129;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE CHINESEBIG5_CHARSET = 136;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE FIXED_PITCH = 1;

// Regions
inline constexpr int ERROR = 0;
// An empty region is a successful result, distinct from ERROR at zero, so a check for failure must
// not treat the two alike.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// The one combination here in which the order of two sources matters: the second region is taken
// away from the first.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Escapes
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int PASSTHROUGH = 19;

// White is 0x00FFFFFF, so the set top byte keeps this value apart from every plain RGB colour.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr int GDI_ERROR = -1;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
// UINT, an 8-byte POINT and COLORREF pack without gaps: 4 + 8 + 4 = 16. The pen's width is the
// point's x; y is not used.
static_assert(sizeof(LOGPEN) == 16 && offsetof(LOGPEN, lopnColor) == 12);

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Its meaning follows lbStyle: an HS_ value for a hatched brush, a bitmap handle for a pattern
    // brush. The field is therefore wide enough for a handle.
    ULONG_PTR lbHatch;
};
static_assert(offsetof(LOGBRUSH, lbColor) == 4 && offsetof(LOGBRUSH, lbHatch) == 8);

// An extended pen as GetObject gives it: elpNumEntries style entries follow from elpStyleEntry.
struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    // Declared with one element but sized by elpNumEntries, so a record takes 28 + 4 * n bytes: 40
    // for three entries. Copying sizeof(EXTLOGPEN) would cut off a longer list.
    DWORD elpStyleEntry[1];
};
static_assert(offsetof(EXTLOGPEN, elpHatch) == 16 && offsetof(EXTLOGPEN, elpStyleEntry) == 28);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
// Four LONGs and two WORDs end at byte 20, and bmBits starts at 24 only where pointers are aligned
// to 8 bytes. The check thus fails on a 32-bit build.
static_assert(offsetof(BITMAP, bmPlanes) == 16 && offsetof(BITMAP, bmBits) == 24);

struct LOGFONT {
    // The sign selects the measure: positive asks for a cell height, negative for a character
    // height without internal leading, and zero for a default size.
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
    // The 32 bytes include the terminating zero, which leaves 31 for the name.
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONT) == 60 && offsetof(LOGFONT, lfFaceName) == 28);
using LPLOGFONT = LOGFONT*;

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // The low bit reads the opposite way to FIXED_PITCH in lfPitchAndFamily: when set here, the
    // font has variable pitch.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
// The fields end at byte 53, 44 for the eleven LONGs and 9 for the bytes; alignment pads the
// record to 56. NEWTEXTMETRIC's own fields start after that padding.
static_assert(sizeof(TEXTMETRIC) == 56 && offsetof(TEXTMETRIC, tmCharSet) == 52);

// Font enumeration (EnumFontFamiliesEx): one call per face and character set.
inline constexpr DWORD RASTER_FONTTYPE = 0x1;
inline constexpr DWORD DEVICE_FONTTYPE = 0x2;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x4;
inline constexpr DWORD NTM_ITALIC = 0x1;
inline constexpr DWORD NTM_BOLD = 0x20;
inline constexpr DWORD NTM_REGULAR = 0x40;

struct ENUMLOGFONTEX {
    // Must stay first: the enumeration callback receives a LOGFONT pointer and casts it to reach
    // the names that follow. The metric pointer relies on the same rule through ntmTm and its tm.
    LOGFONT elfLogFont;
    BYTE elfFullName[64];
    BYTE elfStyle[32];
    BYTE elfScript[32];
};
static_assert(sizeof(ENUMLOGFONTEX) == 188);

struct NEWTEXTMETRIC {
    TEXTMETRIC tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
static_assert(sizeof(NEWTEXTMETRIC) == 72);

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct NEWTEXTMETRICEX {
    NEWTEXTMETRIC ntmTm;
    FONTSIGNATURE ntmFontSig;
};
static_assert(sizeof(NEWTEXTMETRICEX) == 96);

// Gets an ENUMLOGFONTEX and a NEWTEXTMETRICEX; a zero answer stops the enumeration.
using FONTENUMPROC = int (*)(const LOGFONT* logFont, const TEXTMETRIC* metric, DWORD fontType,
                             LPARAM param);

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // A variable tail of palNumEntries colours: the allocation is 4 + 4 * n bytes, which makes
    // 1028 for 256 entries.
    PALETTEENTRY palPalEntry[1];
};
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);

// A point maps as x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 =
// 2, eM21 = 0 and eDx = 10, x = 5 becomes 20.
struct XFORM {
    float eM11;
    float eM12;
    float eM21;
    float eM22;
    float eDx;
    float eDy;
};
static_assert(sizeof(XFORM) == 24);

struct DOCINFO {
    // The caller sets this to sizeof(DOCINFO) before passing the record.
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};

using ABORTPROC = BOOL (*)(HDC, int);
