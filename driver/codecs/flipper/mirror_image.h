// flipper: mirrors a 1-bit band horizontally or flips it vertically, for printers that need
// the page the other way round.
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD kMirrorOneBit = 1;
inline constexpr DWORD kMirrorHorizontal = 1;
inline constexpr DWORD kMirrorVertical = 2;

struct MIRRORIMAGEINFO {
    DWORD kind;  // must be kMirrorOneBit
    DWORD width; // pixels; not read
    DWORD lines;
    DWORD bytesPerLine; // a multiple of 4
};
static_assert(sizeof(MIRRORIMAGEINFO) == 16);

// 1 done (and for an unknown operation, which does nothing); 0 for a null pointer, a line
// length that is not a multiple of 4, another kind, or no memory for the scratch line.
extern "C" ORVIA_EXPORT int WINAPI MirrorImage(const MIRRORIMAGEINFO* info, BYTE* bits,
                                               DWORD operation);
