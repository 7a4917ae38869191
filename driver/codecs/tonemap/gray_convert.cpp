// icImageTypeConvertTo256Gray_speed: 24-bit colour band to 8-bit gray.
#include "driver/codecs/tonemap/image_rows.h"

#include <algorithm>

// Converts the overlap of two images pixel by pixel, with imageRow resolving each image's own row
// order; destination pixels outside the overlap keep their values.
extern "C" ORVIA_EXPORT BYTE WINAPI icImageTypeConvertTo256Gray_speed(
    DWORD /*unused*/, const ICIMAGEINFO* source, const ICIMAGEINFO* destination) {
    if (source == nullptr || destination == nullptr || source->pixelType != kIcRgb24 ||
        destination->pixelType != kIcGray8)
        return kIcFailed;
    const DWORD rows = std::min(source->rows, destination->rows);
    const DWORD width = std::min(source->width, destination->width);
    const bool redFirst = source->channelOrder == 1;
    for (DWORD row = 0; row < rows; ++row) {
        const BYTE* in = orvia::tonemap::imageRow(*source, row);
        BYTE* out = orvia::tonemap::imageRow(*destination, row);
        for (DWORD x = 0; x < width; ++x, in += 3) {
            const DWORD red = redFirst ? in[0] : in[2];
            const DWORD blue = redFirst ? in[2] : in[0];
            // The weights add up to 1000, so white stays 255 and the sum, at most 255000, fits a
            // DWORD. Division truncates: pure red gives 79815 / 1000 = 79.
            out[x] = static_cast<BYTE>((313 * red + 562 * in[1] + 125 * blue) / 1000);
        }
    }
    return kIcDone;
}
