// Routines on packed DIBs (header, colour table, bottom-up rows padded to 4 bytes) that the
// whole image library uses, and the allocation of DIB blocks as locked global memory.
#pragma once

#include "platform/base/memory.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/packed_dib.h"

#include <cstdint>

namespace orvia::pictlib {

// The largest DIB block the library makes; bigger images from files are refused as out of
// memory rather than letting a header's numbers drive an allocation.
inline constexpr std::uint64_t kMaxDibBytes = std::uint64_t(1) << 30;

// The geometry of packed DIBs lives with the graphics layer.
using orvia::gdi::DIBBitsAddress;
using orvia::gdi::DIBColorCount;
using orvia::gdi::DIBColorTable;
using orvia::gdi::DIBColorTableSize;
using orvia::gdi::DIBHeightOf;
using orvia::gdi::DIBRowBytes;
using orvia::gdi::DIBWidthOf;

// Size of a block for a new image with the full colour table of its depth; 0 when the numbers
// are out of range or the block would exceed kMaxDibBytes.
std::uint64_t FullDIBBlockSize(LONG width, LONG height, int bits);

// A locked, zero-filled (unless not cleared) global block of the given size, or none with 3001
// stored.
BITMAPINFOHEADER* AllocDIBBlock(std::uint64_t bytes, bool cleared = true);
// Releases a block made by AllocDIBBlock (or any locked global block); none is ignored.
void FreeDIBBlock(const void* dib);
// The size of the block holding a DIB.
std::uint64_t DIBBlockSize(const void* dib);

// A new image of the given size and depth, table sized for the depth; rows are cleared, unless
// the caller fills every row byte itself (clearRows false).
BITMAPINFOHEADER* NewPackedDIB(LONG width, LONG height, int bits, int colorCount,
                               bool clearRows = true);

void SetBilevelPaletteOrder(BYTE firstGray, BYTE secondGray, BITMAPINFOHEADER* dib);
bool IsGrayPalette256(const BITMAPINFOHEADER* dib);

// True when the header describes an image this library can hold: a 40-byte header, positive
// width and height up to 65535, 1, 4, 8 or 24 bits and a colour count the depth allows.
bool IsHoldableDIBHeader(const BITMAPINFOHEADER& header);

} // namespace orvia::pictlib
