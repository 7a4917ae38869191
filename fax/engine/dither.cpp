// Ordered dithering of colour pages to the six levels per channel of the halftone palette's
// colour cube, with a 4 × 4 Bayer matrix scaled to the 51-step between levels.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"

using namespace orvia::faxengine;

namespace {

// All values lie between 2 and 49. A channel already on a multiple of 51 has remainder 0 and is
// never raised, while a remainder of 50 always is.
constexpr int kThreshold[4][4] = {
    {2, 27, 8, 33},
    {40, 15, 46, 21},
    {11, 36, 5, 30},
    {49, 24, 43, 18},
};

// Takes 8-bit images only, as it reads one index byte per dot. Rows keep their stored order, and
// the caller owns the result.
BITMAPINFOHEADER* widenTo24(const BITMAPINFOHEADER* source) {
    BITMAPINFOHEADER* out = CreateDIB(source->biWidth, source->biHeight, 24);
    if (out == nullptr)
        return nullptr;
    out->biXPelsPerMeter = source->biXPelsPerMeter;
    out->biYPelsPerMeter = source->biYPelsPerMeter;
    const RGBQUAD* table = DIBColorTable(source);
    const int colours = DIBColorCount(source);
    const std::uint32_t width = source->biWidth;
    const std::uint32_t inStride = DIBStride(width, 8);
    const std::uint32_t outStride = DIBStride(width, 24);
    const BYTE* in = DIBBitsAddress(source);
    BYTE* rows = DIBBitsAddress(out);
    for (LONG y = 0; y < source->biHeight; ++y) {
        const BYTE* from = in + std::uint64_t(inStride) * y;
        BYTE* to = rows + std::uint64_t(outStride) * y;
        for (std::uint32_t x = 0; x < width; ++x) {
            // A colour table may hold fewer than 256 entries; an index past its end becomes black
            // instead of reading beyond the table.
            RGBQUAD c = from[x] < colours ? table[from[x]] : RGBQUAD{0, 0, 0, 0};
            to[3 * x] = c.rgbBlue;
            to[3 * x + 1] = c.rgbGreen;
            to[3 * x + 2] = c.rgbRed;
        }
    }
    return out;
}

} // namespace

BOOL CFaxImage::Dither() {
    if (m_pImage == nullptr)
        return FALSE;
    if (m_pImage->biBitCount == 8) {
        BITMAPINFOHEADER* wide = widenTo24(m_pImage);
        if (wide == nullptr)
            return FALSE;
        ReplaceImage(wide);
    }
    if (m_pImage->biBitCount != 24)
        return FALSE;
    const std::uint32_t width = m_pImage->biWidth;
    const std::uint32_t stride = DIBStride(width, 24);
    BYTE* rows = DIBBitsAddress(m_pImage);
    for (LONG i = 0; i < m_pImage->biHeight; ++i) {
        BYTE* row = rows + std::uint64_t(stride) * i;
        for (std::uint32_t j = 0; j < width; ++j) {
            // One threshold serves all three channels of a dot, so grey input stays grey.
            const int t = kThreshold[i % 4][j % 4];
            for (int channel = 0; channel < 3; ++channel) {
                BYTE& v = row[3 * j + channel];
                // With v = 130, the level is 2 and the remainder 28: a threshold of 27 gives 153,
                // one of 33 gives 102. The result cannot pass 255, since 255 itself has remainder
                // 0.
                v = static_cast<BYTE>(51 * (v / 51 + (v % 51 < t ? 0 : 1)));
            }
        }
    }
    return TRUE;
}
