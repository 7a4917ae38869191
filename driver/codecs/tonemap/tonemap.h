// tonemap: pixel conversions the printer driver applies to raster bands before compression:
// the all-white test, inverse tone mapping of halftone thresholds, 24-bit colour to 8-bit
// gray, and 8-bit gray to 1 bit by an ordered threshold matrix.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

// Pixel types of ICIMAGEINFO::pixelType.
inline constexpr WORD kIcOneBit = 0;
inline constexpr WORD kIcGray8 = 1;
inline constexpr WORD kIcFourBit = 2;
inline constexpr WORD kIcRgb24 = 3;
inline constexpr WORD kIcSixteenBit = 4;
inline constexpr WORD kIcThirtyTwoBit = 5;

// Results of the two conversions.
inline constexpr BYTE kIcDone = 0;
inline constexpr BYTE kIcFailed = 0xFF; // -1 as a signed byte

// Image descriptor filled by the caller (x64 layout: the pixel pointer has pointer width).
struct ICIMAGEINFO {
    WORD pixelType;    // kIc...
    WORD channelOrder; // 24-bit pixels: 1 red first, any other value blue first
    WORD bottomUp;     // nonzero: image row i is memory row (rows - 1 - i)
    WORD reserved6;
    DWORD reserved8;
    DWORD reserved12;
    DWORD width;   // pixels
    DWORD height;  // not read by the conversions
    BYTE* bits;    // first byte of the pixel data
    LONG rowBytes; // distance from one memory row to the next
    DWORD rows;    // rows to process
};
static_assert(offsetof(ICIMAGEINFO, width) == 16 && offsetof(ICIMAGEINFO, height) == 20);
static_assert(offsetof(ICIMAGEINFO, bits) == 24 && offsetof(ICIMAGEINFO, rowBytes) == 32);
static_assert(offsetof(ICIMAGEINFO, rows) == 36 && sizeof(ICIMAGEINFO) == 40);

// Threshold matrix: width, height, then width x height 16-bit thresholds row by row.
struct HALFTONEMATRIX {
    WORD width;
    WORD height;
};
static_assert(sizeof(HALFTONEMATRIX) == 4);

inline WORD* halftoneThresholds(HALFTONEMATRIX* matrix) {
    return reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(matrix) + sizeof(HALFTONEMATRIX));
}
inline const WORD* halftoneThresholds(const HALFTONEMATRIX* matrix) {
    return reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(matrix) +
                                         sizeof(HALFTONEMATRIX));
}

extern "C" {
// 1 when every pixel byte of the rows is 0xFF (also for a null descriptor); 0 otherwise and
// for pixel type 0 or above 5.
ORVIA_EXPORT int WINAPI icAllWhiteCheck(const ICIMAGEINFO* image);
// Maps each threshold through the inverse of the 256-entry tone curve; always 1.
ORVIA_EXPORT int WINAPI icGammaInv(const BYTE* curve, HALFTONEMATRIX* matrix);
// 24-bit colour (source) to 8-bit gray (destination).
ORVIA_EXPORT BYTE WINAPI icImageTypeConvertTo256Gray_speed(DWORD unused, const ICIMAGEINFO* source,
                                                           const ICIMAGEINFO* destination);
// 8-bit gray to 1 bit: a destination bit is set where the gray value exceeds its threshold.
// The row phase advances by the source's rows so that the next band continues the pattern.
ORVIA_EXPORT BYTE WINAPI icImageTypeConvertToBWDitherHalftone_speed(WORD* columnPhase,
                                                                    WORD* rowPhase,
                                                                    const HALFTONEMATRIX* matrix,
                                                                    const ICIMAGEINFO* source,
                                                                    const ICIMAGEINFO* destination);
}
