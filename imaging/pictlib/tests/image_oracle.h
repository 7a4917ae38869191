// Test helpers: RGB pictures, netpbm files, running the outside tools the tests check
// against, and turning a packed DIB into what it looks like.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/testing/file_bytes.h"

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

// Runs an outside tool from an argument vector (never through a shell); its standard output goes
// to `output` when given. The exit code.
int run(const std::vector<std::string>& argv, const std::filesystem::path& output = {});
// Tools one after another, each reading what the one before wrote; the last one writes `output`.
int runChain(const std::vector<std::vector<std::string>>& stages,
             const std::filesystem::path& output);
// The words of a text, split at blanks ("-c lzw:2" gives "-c" and "lzw:2").
std::vector<std::string> words(const std::string& text);
// A tool line of a test table: words, "%IN%" and "%OUT%" inside a word replaced by the paths,
// "|" between tools and "> %OUT%" for the standard output. No shell reads it.
int runLine(const std::string& line, const std::filesystem::path& in,
            const std::filesystem::path& out);

// Test pictures of a given size: few colours in blocks (palette-friendly) or smooth colour.
Picture blockPicture(int width, int height, int colours);
Picture smoothPicture(int width, int height);

// Largest difference of any sample.
int maxDifference(const Picture& a, const Picture& b);
double meanDifference(const Picture& a, const Picture& b);

using orvia::testing::readBytes;
using orvia::testing::writeBytes;

} // namespace orvia::pictlib::test

namespace orvia::pictlib::test {
// A packed DIB of the given depth showing the picture (its colours must fit the depth); the
// caller frees it with FreeDIBBlock.
BITMAPINFOHEADER* dibOf(const Picture& picture, int bits);
} // namespace orvia::pictlib::test
