// One transferred page in a form every writer takes: top row first, grey or RGB samples of a
// byte each, or black and white packed 8 pixels a byte with 1 for white.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace orvia::twscan {

struct Page {
    DWORD width{0};
    DWORD height{0};
    WORD bitsPerPixel{0}; // 1, 8 or 24
    float xDpi{0};
    float yDpi{0};
    std::vector<BYTE> rows; // height rows of rowBytes()
    DWORD rowBytes() const {
        return bitsPerPixel == 1 ? (width + 7) / 8 : width * (bitsPerPixel / 8);
    }
};

// A packed DIB (bottom-up, blue-green-red, rows padded to 4 bytes) as a page; false when the
// block is not one of the three kinds.
bool pageFromDib(const void* dib, size_t size, Page& page);
// Writes P4 (1 = black), P5 or P6.
bool writePnm(const std::string& path, const Page& page);
// Writes a one-page TIFF through the image library.
bool writeTiff(const std::string& path, const Page& page);

} // namespace orvia::twscan
