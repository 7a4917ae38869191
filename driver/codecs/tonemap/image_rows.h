// Row addressing shared by the tonemap functions: image row i of a descriptor, top-down or
// bottom-up.
#pragma once

#include "driver/codecs/tonemap/tonemap.h"

namespace orvia::tonemap {

inline BYTE* imageRow(const ICIMAGEINFO& image, DWORD row) {
    const DWORD memoryRow = image.bottomUp ? image.rows - 1 - row : row;
    return image.bits + static_cast<std::ptrdiff_t>(memoryRow) * image.rowBytes;
}

} // namespace orvia::tonemap
