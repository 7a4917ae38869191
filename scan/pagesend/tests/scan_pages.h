// Page files of a scan as the tests make them: pictures written by netpbm's pnmtotiff
// (uncompressed, with their resolution), and small readers of what the oracles print.
#pragma once

#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pagesend_test {

namespace fs = std::filesystem;
using orvia::testing::PnmImage;
using orvia::testing::runTool;

// A page with edges and gradients: channels 1 and maxval 1 bilevel, 1 grey, 3 colour.
inline PnmImage pagePicture(int channels, int maxval, int width, int height, int seed) {
    PnmImage p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.maxval = maxval;
    p.samples.resize(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int v = (x * (c + 1) + y * (3 - c) + seed * 37 + ((x / 8 + y / 8) % 2) * 90) & 0xFF;
                p.samples[(std::size_t(y) * width + x) * channels + c] =
                    std::uint8_t(maxval == 1 ? (v >= 128 ? 1 : 0) : v);
            }
    return p;
}

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a tool and gives its standard output; the exit code goes to `rc`.
inline std::string toolOutput(const std::vector<std::string>& argv, int* rc = nullptr) {
    static int n = 0;
    fs::path out = fs::temp_directory_path() / ("pagesend_tool_" + std::to_string(getpid()) + "_" +
                                                std::to_string(++n) + ".txt");
    int code = runTool(argv, {{}, out, out});
    if (rc != nullptr)
        *rc = code;
    std::string text = readText(out);
    fs::remove(out);
    return text;
}

// Writes the picture as an uncompressed TIFF page file with its resolution.
inline void writePage(const fs::path& file, const PnmImage& picture, int dpi) {
    fs::path pnm = file;
    pnm += ".pnm";
    orvia::testing::writePnm(pnm, picture);
    ASSERT_EQ(runTool({"pnmtotiff", "-none", "-xresolution", std::to_string(dpi), "-yresolution",
                       std::to_string(dpi), pnm.string()},
                      {{}, file, {}}),
              0);
    fs::remove(pnm);
}

// The picture of a TIFF, JPEG or BMP file as netpbm or djpeg reads it.
inline PnmImage readPicture(const fs::path& file) {
    std::string ext = file.extension().string();
    if (ext == ".pbm" || ext == ".pgm" || ext == ".ppm")
        return orvia::testing::readPnm(file);
    fs::path pnm = file;
    pnm += ".read.pnm";
    int rc = ext == ".jpg"   ? runTool({"djpeg", "-pnm", file.string()}, {{}, pnm, {}})
             : ext == ".bmp" ? runTool({"bmptopnm", file.string()}, {{}, pnm, {}})
                             : runTool({"tifftopnm", "-byrow", file.string()}, {{}, pnm, {}});
    EXPECT_EQ(rc, 0) << file;
    PnmImage image = orvia::testing::readPnm(pnm);
    fs::remove(pnm);
    return image;
}

// The picture as 8-bit RGB: grey and bilevel pictures (1 black) spread to three channels.
inline PnmImage asRgb(const PnmImage& in) {
    PnmImage out = in;
    out.channels = 3;
    out.maxval = 255;
    out.samples.clear();
    for (std::size_t i = 0; i < in.samples.size(); i += in.channels)
        for (int c = 0; c < 3; ++c) {
            std::uint8_t v = in.samples[i + (in.channels == 3 ? c : 0)];
            out.samples.push_back(in.maxval == 1 ? (v ? 0 : 255) : v);
        }
    return out;
}

// Largest difference of one sample, compared as RGB.
inline int largestDifference(const PnmImage& x, const PnmImage& y) {
    PnmImage a = asRgb(x), b = asRgb(y);
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return 1000;
    int most = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        most = std::max(most, std::abs(int(a.samples[i]) - int(b.samples[i])));
    }
    return most;
}

} // namespace pagesend_test

namespace pagesend_test {

inline double meanDifference(const PnmImage& x, const PnmImage& y) {
    PnmImage a = asRgb(x), b = asRgb(y);
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return 1000;
    double sum = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        sum += std::abs(int(a.samples[i]) - int(b.samples[i]));
    return a.samples.empty() ? 0 : sum / double(a.samples.size());
}

} // namespace pagesend_test
