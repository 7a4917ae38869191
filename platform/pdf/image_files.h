// Reading the page images the PDF layer embeds: size and resolution of TIFF and JPEG files, and
// the rows of a bilevel TIFF page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvia::pdf {

struct ImageInfo {
    std::uint32_t width{0};
    std::uint32_t height{0};
    float resx{0}; // dots per inch; negative: aspect ratio only; 0: unknown
    float resy{0};
};

struct BilevelPage {
    ImageInfo info;
    bool blackIs1{true};
    std::vector<std::uint8_t> rows; // top row first, (width + 7) / 8 bytes a row
};

// The first page of a little- or big-endian TIFF file with one 1-bit sample, uncompressed or
// CCITT T.6; none for anything else or a damaged file.
std::optional<BilevelPage> readBilevelTiff(const std::filesystem::path& file);

// The JFIF density of a JPEG file (size from its frame header); none when it is no JPEG.
std::optional<ImageInfo> readJpegInfo(const std::filesystem::path& file);

} // namespace orvia::pdf
