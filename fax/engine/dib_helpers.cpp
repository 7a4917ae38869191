// Packed-DIB helpers on the image library's layout routines.
#include "fax/engine/dib_helpers.h"

#include "fax/engine/image_error.h"
#include "imaging/pictlib/packed_dib.h"

namespace orvia::faxengine {

BITMAPINFOHEADER* CreateDIB(LONG width, LONG height, int bits) {
    BITMAPINFOHEADER* dib = pictlib::NewPackedDIB(width, height, bits, 0);
    if (dib == nullptr)
        SetImageError(kImageErrorMemory);
    return dib;
}

void FreeDIB(const void* dib) {
    pictlib::FreeDIBBlock(dib);
}

std::uint64_t DIBTotalSize(const BITMAPINFOHEADER* dib) {
    // Stride times height is worked out in 64 bits so that large images do not wrap. A 1-bit page
    // of 1728 × 1145 with a 40-byte header takes 40 + 8 + 216 × 1145 = 247368 bytes.
    return dib->biSize + std::uint64_t(DIBColorTableSize(dib)) +
           std::uint64_t(DIBStride(dib->biWidth, dib->biBitCount)) * std::uint32_t(dib->biHeight);
}

void SetBilevelPalette(BYTE level0, BYTE level1, BITMAPINFOHEADER* dib) {
    pictlib::SetBilevelPaletteOrder(level0, level1, dib);
}

} // namespace orvia::faxengine
