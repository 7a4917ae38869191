// Packed-DIB blocks: allocation as locked global memory, new images, palette checks.
#include "imaging/pictlib/packed_dib.h"

#include "imaging/pictlib/last_error.h"

#include <cstring>

namespace orvia::pictlib {

// Returns 0 for sizes out of range and for blocks over the limit, so callers test one value. With
// both sides at most 65535, the 64-bit product cannot overflow. A 100 by 10 image at 1 bit takes
// 40 + 8 + 16 * 10 = 208 bytes.
std::uint64_t FullDIBBlockSize(LONG width, LONG height, int bits) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    std::uint64_t table = bits <= 8 ? 4ULL << bits : 0;
    std::uint64_t size =
        sizeof(BITMAPINFOHEADER) + table + DIBRowBytes(width, bits) * std::uint64_t(height);
    return size > kMaxDibBytes ? 0 : size;
}

BITMAPINFOHEADER* AllocDIBBlock(std::uint64_t bytes, bool cleared) {
    if (bytes < sizeof(BITMAPINFOHEADER) || bytes > kMaxDibBytes) {
        setLastImageError(kErrorMemory);
        return nullptr;
    }
    // GMEM_MOVEABLE alone leaves the contents undefined, so a caller passing cleared as false must
    // fill the block. The lock taken next is held until FreeDIBBlock, which keeps the returned
    // pointer valid.
    HGLOBAL block = GlobalAlloc(cleared ? GHND : GMEM_MOVEABLE, static_cast<SIZE_T>(bytes));
    void* locked = block != nullptr ? GlobalLock(block) : nullptr;
    if (locked == nullptr) {
        if (block != nullptr)
            GlobalFree(block);
        setLastImageError(kErrorMemory);
        return nullptr;
    }
    return static_cast<BITMAPINFOHEADER*>(locked);
}

void FreeDIBBlock(const void* dib) {
    if (dib == nullptr)
        return;
    // The handle is recovered from the pointer, so dib must be the block's start, not an address
    // inside it.
    HGLOBAL block = GlobalHandle(dib);
    GlobalUnlock(block);
    GlobalFree(block);
}

std::uint64_t DIBBlockSize(const void* dib) {
    return dib == nullptr ? 0 : GlobalSize(GlobalHandle(dib));
}

BITMAPINFOHEADER* NewPackedDIB(LONG width, LONG height, int bits, int colorCount, bool clearRows) {
    std::uint64_t size = FullDIBBlockSize(width, height, bits);
    if (size == 0) {
        setLastImageError(kErrorMemory);
        return nullptr;
    }
    BITMAPINFOHEADER* dib = AllocDIBBlock(size, clearRows);
    if (dib == nullptr)
        return nullptr;
    if (!clearRows) {
        // Everything but the rows is cleared: the table and the block's end past the rows.
        const std::uint64_t table = std::uint64_t(colorCount != 0 ? colorCount
                                                  : bits <= 8     ? 1 << bits
                                                                  : 0) *
                                    sizeof(RGBQUAD);
        // The block is sized for the full table, but the rows follow the colorCount entries. An
        // 8-bit image with 16 colours uses 64 of 1024 table bytes, leaving 960 to clear past the
        // rows. colorCount must not exceed the depth's full table, or the subtraction below would
        // wrap.
        const std::uint64_t rowsEnd =
            sizeof(BITMAPINFOHEADER) + table + DIBRowBytes(width, bits) * std::uint64_t(height);
        BYTE* block = reinterpret_cast<BYTE*>(dib);
        std::memset(block + sizeof(BITMAPINFOHEADER), 0, table);
        std::memset(block + rowsEnd, 0, size - rowsEnd);
    }
    *dib = BITMAPINFOHEADER{};
    dib->biSize = sizeof(BITMAPINFOHEADER);
    dib->biWidth = width;
    dib->biHeight = height;
    dib->biPlanes = 1;
    dib->biBitCount = static_cast<WORD>(bits);
    dib->biClrUsed = static_cast<DWORD>(colorCount);
    return dib;
}

// Entry 0 alone decides whether the order changes. Swapping black and white entries while
// inverting every row byte keeps the picture: 0xF0 becomes 0x0F under the exchanged table. The
// rows must start right after two entries.
void SetBilevelPaletteOrder(BYTE firstGray, BYTE secondGray, BITMAPINFOHEADER* dib) {
    dib->biClrUsed = 2;
    RGBQUAD* table = DIBColorTable(dib);
    if (table[0].rgbBlue == firstGray && table[0].rgbGreen == firstGray &&
        table[0].rgbRed == firstGray)
        return;
    table[0] = RGBQUAD{firstGray, firstGray, firstGray, 0};
    table[1] = RGBQUAD{secondGray, secondGray, secondGray, 0};
    BYTE* rows = reinterpret_cast<BYTE*>(table + 2);
    std::uint64_t count = DIBRowBytes(static_cast<std::uint32_t>(dib->biWidth), dib->biBitCount) *
                          static_cast<std::uint32_t>(dib->biHeight);
    for (std::uint64_t i = 0; i < count; ++i)
        rows[i] = static_cast<BYTE>(~rows[i]);
}

bool IsGrayPalette256(const BITMAPINFOHEADER* dib) {
    if (DIBColorCount(dib) != 256)
        return false;
    const RGBQUAD* table = DIBColorTable(dib);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = table[i];
        bool equal = c.rgbBlue == c.rgbGreen && c.rgbGreen == c.rgbRed;
        // Each entry may hold its index or the complement, so entry 10 passes as 10 or 245.
        if (!equal || (c.rgbBlue != i && c.rgbBlue != 255 - i))
            return false;
    }
    return true;
}

bool IsHoldableDIBHeader(const BITMAPINFOHEADER& header) {
    // Requiring a positive height also refuses top-down DIBs, whose height is negative.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight <= 0 ||
        header.biWidth > 65535 || header.biHeight > 65535)
        return false;
    int bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return false;
    // Only the low 16 bits are compared; at 4 bits, 16 passes and 17 fails.
    if (bits <= 8 && (header.biClrUsed & 0xFFFF) > (1u << bits))
        return false;
    return true;
}

} // namespace orvia::pictlib
