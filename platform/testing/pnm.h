// The image oracle's file format: binary netpbm images (PBM P4, PGM P5, PPM P6), the form in
// which the outside tools the tests compare against (netpbm, djpeg, ImageMagick, jbigkit)
// read and write pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvia::testing {

struct PnmImage {
    int width{0};
    int height{0};
    int channels{1}; // 1: bilevel or grey, 3: RGB
    int maxval{255}; // 1 for a bilevel image
    // Top row first, one byte a sample (a 16-bit sample keeps its high byte). A bilevel image
    // has 1 for black, as PBM has.
    std::vector<std::uint8_t> samples;
    bool operator==(const PnmImage&) const = default;
};

// Reads a binary PBM, PGM or PPM; throws std::runtime_error for anything else or a short file.
PnmImage readPnm(const std::filesystem::path& path);
// Writes P4 for a bilevel image (maxval 1), P5 for grey, P6 for RGB.
void writePnm(const std::filesystem::path& path, const PnmImage& image);

} // namespace orvia::testing
