// What orvprint prints and how: the devmode it builds from its options, and the pages (PBM
// images, a text file, a test page) drawn through a printer DC.
#pragma once

#include "platform/base/types.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace orvia::orvprint {

struct Options {
    std::string printer;
    std::string output; // the file of a FILE: port
    std::string document{"orvprint"};
    int orientation{1}; // 1 portrait, 2 landscape
    int copies{1};
    int paper{0};      // 0: the printer's own
    int quality{0};    // private print quality 1 to 4, 0: the printer's own
    int resolution{0}; // dmPrintQuality in dpi, 0: the quality's
    int duplex{1};
    int pagesPerSheet{1};  // above 1: the driver records the job and its player lays it out
    bool booklet{false};   // two pages a side in booklet order, both sides turned on the short edge
    int poster{0};         // above 1: each page enlarged over poster x poster sheets
    std::string watermark; // a text the player draws across the middle of every page
    std::string overlay;   // the name of an overlay the player draws behind every page
    std::string makeOverlay; // the name to save the job's first page under as an overlay
    bool reverse{false};     // last page first
    bool collate{false};
    bool raster{true}; // the driver renders bands (graphics mode 1)
    bool tonerSave{false};
    std::string jobName, userName, department;
    int waitSeconds{120}; // how long to follow the job to the device
};

// A 1-bit image, rows top-down, a set bit black (the PBM convention), rows (width + 7) / 8 bytes.
struct Bilevel {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> bits;
};

// The images of a PBM file (P4 or P1; several may follow one another), one at a time, so that
// a document of many pages holds one of them.
class PbmReader {
public:
    explicit PbmReader(const std::string& path);
    // The next image; false at the end of the file or, with *error set, on a bad image.
    bool next(Bilevel& image, std::string* error);
    // The next image's size, its rows to follow with rows(); false at the end of the file or,
    // with *error set, on a bad header.
    bool header(int& width, int& height, std::string* error);
    // The next `count` rows of that image, each (width + 7) / 8 bytes, `stride` bytes apart.
    bool rows(std::uint8_t* out, std::size_t stride, int count, std::string* error);

private:
    bool token(std::string& tok);
    std::ifstream m_in;
    bool m_plain{false};
    int m_width{0};
    int m_rowsLeft{0};
};

// Every image of a PBM file; empty on a bad file.
std::vector<Bilevel> readPbm(const std::string& path, std::string* error);
// The images in a PBM file, all read once; 0 on a bad file.
int countPbmPages(const std::string& path, std::string* error);

// The devmode: the printer's own with the options applied, and the private settings the driver
// reads (graphics mode, quality, toner save, layout, overlay, watermark, job information,
// department), completed by the driver. Empty, with the reason in `problem`, when the printer's
// driver cannot be asked or refuses a setting.
std::vector<BYTE> buildDevmode(const Options& o, std::string* problem);

// Prints and follows the spooled job until the device has it; 0 on success, else a message on
// stderr and 1 (also when the job is held because the device does not answer).
int printImages(const Options& o, const std::vector<Bilevel>& pages);
// Page images read as they are printed: a page's size, then its rows top-down a band at a
// time, so that a page of any size holds a band of it. What cannot be read prints blank and the
// result is 1.
struct ImageSource {
    std::function<bool(int page, int& width, int& height)> begin;
    std::function<bool(std::uint8_t* out, std::size_t stride, int count)> rows;
};
int printImages(const Options& o, int pages, const ImageSource& source);
int printText(const Options& o, const std::string& text);
int printTestPage(const Options& o);
// Mixed pages: 30 lines of the text each, a grey picture stretched four times and shapes.
int printMixed(const Options& o, const std::string& text);
// The grey picture of the mixed pages (kMixedImageWidth x kMixedImageHeight, rows top-down).
inline constexpr int kMixedImageWidth = 500;
inline constexpr int kMixedImageHeight = 350;
inline std::vector<std::uint8_t> mixedImage() {
    std::vector<std::uint8_t> px(std::size_t(kMixedImageWidth) * kMixedImageHeight);
    for (int y = 0; y < kMixedImageHeight; ++y) {
        for (int x = 0; x < kMixedImageWidth; ++x) {
            double v =
                128 + 90 * std::sin(x / 31.0) * std::cos(y / 27.0) + 30 * std::sin((x + y) / 7.0);
            px[std::size_t(y) * kMixedImageWidth + std::size_t(x)] =
                std::uint8_t(std::clamp(int(v), 0, 255));
        }
    }
    return px;
}

} // namespace orvia::orvprint
