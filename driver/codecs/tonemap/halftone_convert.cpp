// icImageTypeConvertToBWDitherHalftone_speed: 8-bit gray band to 1 bit by an ordered
// threshold matrix that continues from band to band through the caller's row phase.
#include "driver/codecs/tonemap/image_rows.h"

#include <algorithm>

// Compares each gray pixel with a threshold from a matrix repeated across the band. The caller
// keeps both phases: the column phase is only read, while the row phase moves on by the source's
// row count, even if the destination has fewer rows.
extern "C" ORVIA_EXPORT BYTE WINAPI icImageTypeConvertToBWDitherHalftone_speed(
    WORD* columnPhase, WORD* rowPhase, const HALFTONEMATRIX* matrix, const ICIMAGEINFO* source,
    const ICIMAGEINFO* destination) {
    if (columnPhase == nullptr || rowPhase == nullptr || matrix == nullptr || source == nullptr ||
        destination == nullptr || source->pixelType != kIcGray8 ||
        destination->pixelType != kIcOneBit || matrix->width == 0 || matrix->height == 0)
        return kIcFailed;
    const DWORD w = matrix->width;
    const DWORD h = matrix->height;
    const WORD* thresholds = halftoneThresholds(matrix);
    const DWORD rows = std::min(source->rows, destination->rows);
    const DWORD width = std::min(source->width, destination->width);
    const DWORD firstColumn = *columnPhase % w;
    for (DWORD row = 0; row < rows; ++row) {
        const BYTE* gray = orvia::tonemap::imageRow(*source, row);
        BYTE* out = orvia::tonemap::imageRow(*destination, row);
        // With phase 6 and height 16, band row 12 uses matrix row 18 % 16 = 2.
        const WORD* matrixRow = thresholds + ((row + *rowPhase) % h) * w;
        DWORD column = firstColumn;
        for (DWORD x = 0; x < width; ++x) {
            const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
            // The comparison is strict, so gray 0 never sets a bit and threshold 256 stops even
            // 255. Both outcomes write the bit, so the destination needs no clearing first.
            if (gray[x] > matrixRow[column])
                out[x >> 3] |= bit;
            else
                out[x >> 3] &= static_cast<BYTE>(~bit);
            if (++column == w)
                column = 0;
        }
    }
    *rowPhase = static_cast<WORD>((*rowPhase + source->rows) % h);
    return kIcDone;
}
