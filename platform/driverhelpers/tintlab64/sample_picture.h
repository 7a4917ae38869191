// The sample picture of the colour adjustment dialog: a 24-bit uncompressed BMP file of the
// module's folder, read whole (refused when damaged, cut short or larger than the dialog could
// show), and its copy with an adjustment applied for the preview.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::tintlab {

struct SamplePicture {
    BITMAPINFOHEADER header{}; // bottom-up, 24 bits, BI_RGB
    std::vector<std::uint8_t> bits;

    // The same picture with brightness and contrast applied to every sample.
    SamplePicture adjusted(int brightness, int contrast) const;
};

inline constexpr int kLargestPictureSide = 1024;

std::optional<SamplePicture> readSamplePicture(const std::string& path);
// The bytes of a BMP file holding the picture (what readSamplePicture reads back).
std::vector<std::uint8_t> bmpFileBytes(const SamplePicture& picture);

} // namespace orvia::tintlab
