// Numbered test documents and how to read them back: page k of a document has k boxes in a row
// near its top, so the most boxes one line of a part of a printed sheet crosses name the page
// that part holds, whatever the layout's scale or turn (0: that part is empty).
#pragma once

#include "platform/testing/pnm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace numberedpages {

namespace fs = std::filesystem;
using orvia::testing::PnmImage;

// Page k of a PBM document: k boxes in a row near the top, so the boxes one line crosses name
// the page whatever the layout's scale.
inline PnmImage numberedPbmPage(int k) {
    PnmImage p;
    p.width = 1200;
    p.height = 1700;
    p.maxval = 1;
    p.samples.assign(std::size_t(p.width) * std::size_t(p.height), 0);
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                p.samples[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = 1;
            }
        }
    };
    for (int i = 0; i < k; ++i) {
        const int x = p.width / 10 + i * p.width * 9 / 100;
        fill(x, p.height / 10, x + p.width * 6 / 100, p.height / 10 + p.height * 5 / 100);
    }
    return p;
}

// A PBM file holding pages 1 to n, one image after the other.
inline fs::path numberedDocument(const fs::path& dir, int n) {
    const fs::path file = dir / ("pages" + std::to_string(n) + ".pbm");
    std::ofstream out(file, std::ios::binary);
    for (int k = 1; k <= n; ++k) {
        const fs::path one = dir / "one.pbm";
        orvia::testing::writePnm(one, numberedPbmPage(k));
        out << std::ifstream(one, std::ios::binary).rdbuf();
    }
    return file;
}

// The page drawn in a part of a sheet: the most boxes one line of it crosses, across or down.
// Runs shorter than a box are the frames the layout draws around its pages. Every fourth line
// is enough: a box is many lines high and wide. A sheet is mostly rows equal to the one above,
// so the lines down are followed a block of equal rows at a time (the tests are built
// unoptimised and see every sheet of many jobs).
inline int boxesIn(const PnmImage& img, int x0, int y0, int x1, int y1) {
    constexpr int kShortest = 12;
    if (x1 <= x0 || y1 <= y0) {
        return 0;
    }
    const std::size_t width = std::size_t(img.width), length = std::size_t(x1 - x0);
    auto rowAt = [&](int y) { return img.samples.data() + std::size_t(y) * width + x0; };
    int best = 0;
    const std::uint8_t* lastCounted = nullptr;
    int lastBoxes = 0;
    for (int y = y0; y < y1; y += 4) {
        const std::uint8_t* row = rowAt(y);
        if (!lastCounted || std::memcmp(row, lastCounted, length) != 0) {
            lastBoxes = 0;
            int run = 0;
            for (std::size_t i = 0; i < length; ++i) {
                if (row[i]) {
                    ++run;
                } else {
                    lastBoxes += run >= kShortest;
                    run = 0;
                }
            }
            lastBoxes += run >= kShortest;
            lastCounted = row;
        }
        best = std::max(best, lastBoxes);
    }
    // Down: each fourth column's run and boxes so far.
    const std::size_t columns = (length + 3) / 4;
    std::vector<int> runs(columns, 0), boxes(columns, 0);
    auto addBlock = [&](const std::uint8_t* row, int height) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (row[c * 4]) {
                runs[c] += height;
            } else {
                boxes[c] += runs[c] >= kShortest;
                runs[c] = 0;
            }
        }
    };
    const std::uint8_t* block = rowAt(y0);
    int height = 1;
    for (int y = y0 + 1; y < y1; ++y) {
        const std::uint8_t* row = rowAt(y);
        if (std::memcmp(row, block, length) == 0) {
            ++height;
            continue;
        }
        addBlock(block, height);
        block = row;
        height = 1;
    }
    addBlock(block, height);
    for (std::size_t c = 0; c < columns; ++c) {
        best = std::max(best, boxes[c] + (runs[c] >= kShortest));
    }
    return best;
}

// The pages on one side: one to a side, or two to a side in reading order of the landscape
// sheet, which the device takes turned (the first half at the bottom).
inline std::vector<int> pagesOnSide(const PnmImage& s, int perSide) {
    if (perSide == 1) {
        return {boxesIn(s, 0, 0, s.width, s.height)};
    }
    if (s.width >= s.height) {
        return {boxesIn(s, 0, 0, s.width / 2, s.height),
                boxesIn(s, s.width / 2, 0, s.width, s.height)};
    }
    return {boxesIn(s, 0, s.height / 2, s.width, s.height),
            boxesIn(s, 0, 0, s.width, s.height / 2)};
}

// The sheets expected of n pages two to a sheet.
inline std::vector<std::vector<int>> twoUp(int n) {
    std::vector<std::vector<int>> sheets;
    for (int k = 1; k <= n; k += 2) {
        sheets.push_back({k, k + 1 <= n ? k + 1 : 0});
    }
    return sheets;
}

} // namespace numberedpages
