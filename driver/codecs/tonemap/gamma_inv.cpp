// icGammaInv: moves halftone thresholds from output levels to input levels through the
// inverse of the tone curve, so that the dither applies the curve for free.
#include "driver/codecs/tonemap/tonemap.h"

extern "C" ORVIA_EXPORT int WINAPI icGammaInv(const BYTE* curve, HALFTONEMATRIX* matrix) {
    if (curve == nullptr || matrix == nullptr)
        return 1;
    WORD* thresholds = halftoneThresholds(matrix);
    const DWORD count = DWORD(matrix->width) * matrix->height;
    for (DWORD i = 0; i < count; ++i) {
        const WORD t = thresholds[i];
        WORD mapped = 256;
        if (t == 0) {
            mapped = 1;
        } else if (t < 256) {
            for (WORD j = 0; j < 256; ++j) {
                if (curve[j] >= t) {
                    mapped = j;
                    break;
                }
            }
            if (mapped == 0)
                mapped = 1;
        }
        thresholds[i] = mapped;
    }
    return 1;
}
