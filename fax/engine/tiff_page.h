// The strips of a TIFF page as the page reader takes them, from the page's tags (read by the
// image library's PageTags) with this reader's own rules applied.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <vector>

struct TiffPageTags {
    DWORD width{0};
    DWORD height{0};
    int bits{1};
    DWORD compression{0};
    DWORD photometric{1};
    bool msbFirst{true};
    bool twoDimensional{false};
    DWORD rowsPerStrip{0};
    std::vector<DWORD> stripOffsets;
    // Bytes of each strip when the file gives a usable list, else empty (read to the end).
    std::vector<DWORD> stripByteCounts;
    DWORD predictor{1};
    // 16-bit map values, all red, then all green, then all blue.
    std::vector<DWORD> colorMap;
};
