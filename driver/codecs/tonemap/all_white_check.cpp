// icAllWhiteCheck: is a band blank, so that the driver can skip it?
#include "driver/codecs/tonemap/image_rows.h"

#include <algorithm>

extern "C" ORVIA_EXPORT int WINAPI icAllWhiteCheck(const ICIMAGEINFO* image) {
    if (image == nullptr)
        return 1;
    DWORD rowLength = 0;
    switch (image->pixelType) {
    case kIcGray8:
        rowLength = image->width;
        break;
    case kIcFourBit:
        rowLength = (image->width + 1) / 2;
        break;
    case kIcRgb24:
        rowLength = image->width * 3;
        break;
    case kIcSixteenBit:
        rowLength = image->width * 2;
        break;
    case kIcThirtyTwoBit:
        rowLength = image->width * 4;
        break;
    default:
        return 0;
    }
    // Only the pixel bytes count; padding at the end of a row is not looked at.
    for (DWORD row = 0; row < image->rows; ++row) {
        const BYTE* bytes = orvia::tonemap::imageRow(*image, row);
        if (!std::all_of(bytes, bytes + rowLength, [](BYTE b) { return b == 0xFF; }))
            return 0;
    }
    return 1;
}
