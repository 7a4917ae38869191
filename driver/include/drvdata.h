// The driver data file ("ZNDF"): the model data that every driver module reads through
// mdGetMyPrinterInfo of devmodefix, its header, the item ids, the answer records that several
// modules share, and the two exports of devmodefix as the other modules bind them by name.
// All numbers in the file are little-endian.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <cstddef>

inline constexpr DWORD DRVDATA_SIGNATURE = 0x46444E5A; // the bytes "ZNDF"
inline constexpr DWORD DRVDATA_VERSION_MIN = 0x01010000;
inline constexpr DWORD DRVDATA_VERSION_END = 0x01310000; // first version not accepted
inline constexpr int DRVDATA_ITEM_COUNT = 95;

struct DRVDATAHEADER {
    DWORD dwSignature; // DRVDATA_SIGNATURE
    DWORD dwFileSize;  // equals the size of the file
    DWORD dwDirEnd;    // a directory slot at or beyond this offset is an absent item
    DWORD dwDirOffset; // u32 slot n - 1 holds the offset of item n, 0 when absent
    DWORD dwReserved16;
    DWORD dwVersion; // upper 16 bits select the item layouts
};
static_assert(sizeof(DRVDATAHEADER) == 24);
static_assert(offsetof(DRVDATAHEADER, dwDirOffset) == 12 &&
              offsetof(DRVDATAHEADER, dwVersion) == 20);

// Item ids the modules ask for by name.
enum MdItem : int {
    MDITEM_MODULE0_NAME = 1,
    MDITEM_MODULE1_NAME = 2,
    MDITEM_MODULE2_NAME = 3,
    MDITEM_MODULE3_NAME = 4,
    MDITEM_MODULES = 7,
    MDITEM_WORKFOLDER2 = 11,
    MDITEM_PRINTSPEED = 13,
    MDITEM_WORKFOLDER3 = 14,
    MDITEM_WORKFOLDER1 = 15,
    MDITEM_TEXTS = 18,
    MDITEM_LANGUAGE = 19,
    MDITEM_PAPERS = 20,
    MDITEM_CUSTOMPAPER = 21,
    MDITEM_MEDIATYPES = 22,
    MDITEM_COPIES = 23,
    MDITEM_SOURCES = 24,
    MDITEM_DUPLEX = 25,
    MDITEM_OPTIONUNITS = 26,
    MDITEM_OUTPUTUNITS = 27,
    MDITEM_NUP = 28,
    MDITEM_BOOKLET = 29,
    MDITEM_FITTOPAPER = 30,
    MDITEM_ZOOM = 31,
    MDITEM_PUNCH = 32,
    MDITEM_STAPLE = 33,
    MDITEM_OUTPUTTRAYS = 34,
    MDITEM_AMOUNT = 35,
    MDITEM_MEMORY = 36,
    MDITEM_OPTIONS = 37,
    MDITEM_COLLATE = 38,
    MDITEM_FONTS = 39,
    MDITEM_COLOR = 40,
    MDITEM_RESOLUTIONS = 41,
    MDITEM_QUALITIES = 42,
    MDITEM_PATTERNS = 43,
    MDITEM_DENSITY = 45,
    MDITEM_HALFTONES = 47,
    MDITEM_IMAGEREDUCTION = 48,
    MDITEM_MIRROR = 49,
    MDITEM_REVERSEORDER = 50,
    MDITEM_COLORRECORD = 55,
    MDITEM_BLANKPAGES = 56,
    MDITEM_COVERS = 57,
    MDITEM_WATERMARK = 58,
    MDITEM_OVERLAY = 59,
    MDITEM_CHECKPRINT = 60,
    MDITEM_MEMORYPRINT = 61,
    MDITEM_CONFIDENTIAL = 62,
    MDITEM_JOBINFO = 63,
    MDITEM_SORT = 64,
    MDITEM_FEATURES = 65,
    MDITEM_TEXTASBLACK = 66,
    MDITEM_POSTER = 67,
    MDITEM_FIRSTPAGE = 68,
    MDITEM_MAILBOX = 73,
    MDITEM_SECUREMAILBOX = 74,
    MDITEM_LONGPAPER = 75,
    MDITEM_PLAYERFLAGS = 76,
    MDITEM_GRAPHICSMODE = 77,
    MDITEM_CONTRAST = 78,
    MDITEM_FEATUREFLAGS = 79,
};

// Role ids of the module table (item 7).
inline constexpr int MDMODULE_PORTQUERY = 1;
inline constexpr int MDMODULE_STATUSCALL = 6;
inline constexpr int MDMODULE_JBIG32 = 8;
inline constexpr int MDMODULE_FONTMAP = 9;
inline constexpr int MDMODULE_DEVPICTURE = 10;
inline constexpr int MDMODULE_CLEANUP = 19;
inline constexpr int MDMODULE_DEVMODEFIX = 20;
inline constexpr int MDMODULE_UIDLL = 22;
inline constexpr int MDMODULE_RESOURCES = 23;
inline constexpr int MDMODULE_JBIG64 = 32;

// Item 7 info type 1: one module of the table.
struct MDMODULEINFO {
    WORD wId;
    WORD wZero;
    DWORD dwSubtype; // 6 and 7 replace "%s" in the name by "A6" and "36"
    char szName[32]; // at most 15 characters
};
static_assert(sizeof(MDMODULEINFO) == 40 && offsetof(MDMODULEINFO, szName) == 8);

// Item 20 info type 4: one paper size with its printable area (0.1 mm and dots).
struct MDPAPERINFO {
    WORD wId;
    WORD wKind;
    DWORD dwFlags;
    short sWidth;          // 8: 0.1 mm
    short sLength;         // 10: 0.1 mm
    short sWidthDots;      // 12
    short sLengthDots;     // 14
    short sPrintWidth;     // 16: 0.1 mm
    short sPrintLength;    // 18: 0.1 mm
    short sPrintWidthDots; // 20
    short sPrintLengthDots;
    short sMarginX; // 24: dots
    short sMarginY;
    short sValue28;
    short sValue30;
    short sLandWidth; // 32: landscape values
    short sLandLength;
    short sLandWidthDots;
    short sLandLengthDots;
    short sLandPrintWidth; // 40
    short sLandPrintLength;
    short sLandPrintWidthDots;
    short sLandPrintLengthDots;
    short sLandMarginX; // 48
    short sLandMarginY;
    short sLandValue52;
    short sLandValue54;
    DWORD dwValues56[6]; // 56 to 79
    WORD wValue80;
    WORD wCountA;     // 82
    WORD wSlotAfterA; // 84
    WORD wCountB;     // 86
    WORD wArrayA[16]; // 88
    WORD wArrayB[20]; // 120
};
static_assert(sizeof(MDPAPERINFO) == 160);
static_assert(offsetof(MDPAPERINFO, sPrintWidthDots) == 20 &&
              offsetof(MDPAPERINFO, sMarginX) == 24);
static_assert(offsetof(MDPAPERINFO, sLandPrintWidth) == 40 &&
              offsetof(MDPAPERINFO, sLandMarginX) == 48);
static_assert(offsetof(MDPAPERINFO, wArrayA) == 88 && offsetof(MDPAPERINFO, wArrayB) == 120);

// Items 21 and 75 info type 1: limits of custom and long paper.
struct MDPAPERLIMITS {
    DWORD dwFlags;
    WORD wMaxWidth;      // 4: 0.1 mm
    WORD wMaxLength;     // 6
    WORD wMaxWidth600;   // 8: 1/600 inch
    WORD wMaxLength600;  // 10
    WORD wMinWidth;      // 12: 0.1 mm
    WORD wMinLength;     // 14
    WORD wMinWidth600;   // 16: 1/600 inch
    WORD wMinLength600;  // 18
    WORD wValues20[8];   // 20 to 35
    DWORD dwValues36[6]; // 36 to 59
    WORD wValue60;
    WORD wCount1;     // 62
    WORD wSlotAfter1; // 64
    WORD wCount2;     // 66
    WORD wArray1[16]; // 68
    WORD wArray2[20]; // 100
};
static_assert(sizeof(MDPAPERLIMITS) == 140 && offsetof(MDPAPERLIMITS, wArray2) == 100);

// Item 41 info type 1: the default resolution.
struct MDRESOLUTIONINFO {
    DWORD dwId; // the default element's id, also a quality index 1 to 4
    DWORD dwValue;
    DWORD dwXdpi;
    DWORD dwYdpi;
};
static_assert(sizeof(MDRESOLUTIONINFO) == 16);

// Item 41 info type 2: one resolution.
struct MDRESOLUTIONENTRY {
    DWORD dwId;
    DWORD dwXdpi;
    DWORD dwYdpi;
    DWORD dwZero;
};
static_assert(sizeof(MDRESOLUTIONENTRY) == 16);

// Item 42 info type 1: one print quality.
struct MDQUALITYINFO {
    WORD wId; // quality index 1 to 4
    WORD wValue4;
    DWORD dwXdpi;
    DWORD dwYdpi;
    DWORD dwValue12;
    DWORD dwFlags;
    DWORD dwValue20;
    DWORD dwValue8;
    DWORD dwValue24;
};
static_assert(sizeof(MDQUALITYINFO) == 32 && offsetof(MDQUALITYINFO, dwFlags) == 16);

// Item 55 info type 1: the colour record.
struct MDCOLORINFO {
    DWORD dwFlags;
    WORD wColorMode; // 4: default colour mode
    WORD wPad6;
    DWORD dwMatchingModes; // 8: bit mask of colour-matching modes
    WORD wColorMatching;   // 12: default colour matching
    WORD wPad14;
    DWORD dwValue16;
    WORD wAdjustModeA; // 20
    WORD wAdjustA[9];  // 22 to 39
    DWORD dwValue40;
    WORD wAdjustModeB; // 44
    WORD wAdjustB[9];  // 46 to 63
    DWORD dwValue64;
    WORD wIcmIntent; // 68
    WORD wPad70;
    DWORD dwValue72;
    WORD wColor302; // 76
    WORD wAdjustB9; // 78
};
static_assert(sizeof(MDCOLORINFO) == 80 && offsetof(MDCOLORINFO, wIcmIntent) == 68);
static_assert(offsetof(MDCOLORINFO, wAdjustModeB) == 44 && offsetof(MDCOLORINFO, wAdjustB9) == 78);

// mdReviseDevmode modes.
inline constexpr DWORD MDREVISE_FILL = 1;
inline constexpr DWORD MDREVISE_MERGE = 2;

// The exports of devmodefix. The item, key and info type are 32-bit integers; only the low
// 16 bits of item and key count. Results are Win32 error codes.
extern "C" {
using PFN_mdGetMyPrinterInfo = DWORD (*)(const void* model, int item, int key, int infoType,
                                         void* out, DWORD* size, DWORD* count);
using PFN_mdReviseDevmode = DWORD (*)(const void* model, const DEVMODEA* in, DEVMODEA* out,
                                      int mode);
}
