/*
 * Judges from a packed DIB's header whether the block is long enough for what that header
 * describes. The range checks come first, so the sizes added up at the end come from bounded,
 * positive dimensions.
 */
#include "VIEWER/Viewer/dib_block.h"

#include "platform/gdi/packed_dib.h"

#include <cstdint>
#include <cstring>

namespace orvia::viewer {

bool IsWholePackedDIB(const void* block, std::size_t size) {
    if (block == nullptr || size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    // Copied out because the block need not be aligned for the header structure.
    std::memcpy(&h, block, sizeof h);
    if (h.biSize < 40 || h.biSize > size || h.biPlanes != 1)
        return false;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // Pages beyond 65,535 pixels a side are nothing a scanner or fax makes.
    const std::int64_t width = h.biWidth, height = h.biHeight < 0 ? -std::int64_t(h.biHeight)
                                                                  : std::int64_t(h.biHeight);
    // The height was widened before its sign was dropped, so the lowest 32-bit value is negated
    // without overflow and refused here.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return false;
    if (h.biClrUsed > 256)
        return false;
    const std::uint64_t table = std::uint64_t(orvia::gdi::DIBColorTableSize(&h));
    const std::uint64_t head = std::uint64_t(h.biSize) + table;
    // 65535 x 65535 at 32 bits needs about 17 GB, more than 32 bits can count.
    std::uint64_t bitsBytes = 0;
    if (h.biCompression == BI_RGB)
        bitsBytes = orvia::gdi::DIBRowBytes(std::uint64_t(width), std::uint64_t(bits)) *
                    std::uint64_t(height);
    else if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        bitsBytes = h.biSizeImage;
    else
        return false;
    return head + bitsBytes <= size;
}

} // namespace orvia::viewer
