// Test helpers: RGB pictures, netpbm files, running the outside tools the tests check
// against, and turning a packed DIB into what it looks like.
#pragma once

#include "platform/gdi/bitmap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvia::pictlib::test {

struct Picture {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> rgb; // top row first, 3 bytes a pixel
    bool operator==(const Picture&) const = default;
};

// Reads a binary PBM, PGM or PPM as RGB.
Picture readPnm(const std::filesystem::path& path);
void writePpm(const std::filesystem::path& path, const Picture& picture);

// How a packed DIB looks, through its colour table.
Picture pictureOf(const BITMAPINFOHEADER* dib);

// Runs a shell command; its exit status.
int run(const std::string& command);
std::string quoted(const std::filesystem::path& path);

// Test pictures of a given size: few colours in blocks (palette-friendly) or smooth colour.
Picture blockPicture(int width, int height, int colours);
Picture smoothPicture(int width, int height);

// Largest difference of any sample.
int maxDifference(const Picture& a, const Picture& b);
double meanDifference(const Picture& a, const Picture& b);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace orvia::pictlib::test

namespace orvia::pictlib::test {
// A packed DIB of the given depth showing the picture (its colours must fit the depth); the
// caller frees it with FreeDIBBlock.
BITMAPINFOHEADER* dibOf(const Picture& picture, int bits);
} // namespace orvia::pictlib::test
