// The pages of the scripted test source: small 8-bit grey pictures that differ by their index.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvia::acquire::testing {

inline constexpr int kPageWidth = 40;
inline constexpr int kPageHeight = 30;
inline constexpr int kPageDpi = 150;

inline std::uint8_t pageSample(int index, int x, int y) {
    return std::uint8_t((x * 5 + y * 3 + index * 37) & 0xFF);
}

// Header, 256 grey entries and the bottom-up rows of page `index`.
inline std::vector<std::uint8_t> scriptedPage(int index) {
    const int row = (kPageWidth + 3) & ~3;
    std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * 4 +
                                    std::size_t(row) * kPageHeight);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kPageWidth;
    h.biHeight = kPageHeight;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = 256;
    h.biSizeImage = DWORD(row * kPageHeight);
    std::memcpy(block.data(), &h, sizeof h);
    std::uint8_t* table = block.data() + sizeof h;
    for (int i = 0; i < 256; ++i)
        table[i * 4] = table[i * 4 + 1] = table[i * 4 + 2] = std::uint8_t(i);
    std::uint8_t* bits = table + 256 * 4;
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            bits[std::size_t(kPageHeight - 1 - y) * row + x] = pageSample(index, x, y);
    return block;
}

} // namespace orvia::acquire::testing
