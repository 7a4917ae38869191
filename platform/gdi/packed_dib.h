// Geometry of a packed DIB (header, colour table, rows padded to 4 bytes): where its colour
// table and bits are and how long its rows are. A header whose size field is below 40 is the old
// core header with 16-bit fields and 3-byte colour entries. Header-only, so that libraries
// without drawing can use it.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>

namespace orvia::gdi {

// Bytes of one row of width pixels at bits per pixel, padded to a multiple of 4.
constexpr std::uint64_t DIBRowBytes(std::uint64_t width, std::uint64_t bits) {
    return ((width * bits + 31) / 32) * 4;
}

inline bool IsCoreDIBHeader(const void* dib) {
    return static_cast<const BITMAPINFOHEADER*>(dib)->biSize < 40;
}

inline int DIBBitCount(const void* dib) {
    return IsCoreDIBHeader(dib) ? static_cast<const BITMAPCOREHEADER*>(dib)->bcBitCount
                                : static_cast<const BITMAPINFOHEADER*>(dib)->biBitCount;
}

// Entries of the colour table: biClrUsed when set (40-byte header), else 2^bits up to 8 bits.
inline int DIBColorCount(const void* dib) {
    if (!IsCoreDIBHeader(dib)) {
        DWORD used = static_cast<const BITMAPINFOHEADER*>(dib)->biClrUsed;
        if (used != 0) {
            return static_cast<int>(used & 0xFFFF);
        }
    }
    switch (DIBBitCount(dib)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

inline int DIBColorTableSize(const void* dib) {
    return DIBColorCount(dib) * (IsCoreDIBHeader(dib) ? 3 : 4);
}

inline BYTE* DIBBitsAddress(void* dib) {
    return static_cast<BYTE*>(dib) + static_cast<BITMAPINFOHEADER*>(dib)->biSize +
           DIBColorTableSize(dib);
}

inline const BYTE* DIBBitsAddress(const void* dib) {
    return DIBBitsAddress(const_cast<void*>(dib));
}

inline LONG DIBWidthOf(const void* dib) {
    return IsCoreDIBHeader(dib) ? static_cast<const BITMAPCOREHEADER*>(dib)->bcWidth
                                : static_cast<const BITMAPINFOHEADER*>(dib)->biWidth;
}

inline LONG DIBHeightOf(const void* dib) {
    return IsCoreDIBHeader(dib) ? static_cast<const BITMAPCOREHEADER*>(dib)->bcHeight
                                : static_cast<const BITMAPINFOHEADER*>(dib)->biHeight;
}

inline RGBQUAD* DIBColorTable(BITMAPINFOHEADER* dib) {
    return reinterpret_cast<RGBQUAD*>(dib + 1);
}
inline const RGBQUAD* DIBColorTable(const BITMAPINFOHEADER* dib) {
    return reinterpret_cast<const RGBQUAD*>(dib + 1);
}

} // namespace orvia::gdi
