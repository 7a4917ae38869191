// What a printed sheet side shows: where it is black, and which application page it holds. The
// test pages are numbered by drawing: page k has k small boxes in a row near its top, so the
// most black runs found along one line of a part of the sheet name the page whatever the scale
// (0: that part is empty).
#pragma once

#include "platform/testing/pnm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sheettest {

// Where a sheet is black: its bounds, how many pixels, and their centre.
struct Box {
    int left{INT32_MAX}, top{INT32_MAX}, right{-1}, bottom{-1};
    long count{0};
    double cx{0}, cy{0};
};
// Rows equal to the one above (most of a sheet) add that row's figures again: the tests are
// built unoptimised and measure every pixel of many sheets. The sums stay exact in doubles.
inline Box blackBox(const orvia::testing::PnmImage& img) {
    Box b;
    const std::size_t width = std::size_t(img.width);
    const std::uint8_t* above = nullptr;
    long rowCount = 0;
    double rowSum = 0;
    int rowLeft = INT32_MAX, rowRight = -1;
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* row = img.samples.data() + std::size_t(y) * width;
        if (!above || std::memcmp(row, above, width) != 0) {
            rowCount = 0;
            rowSum = 0;
            rowLeft = INT32_MAX;
            rowRight = -1;
            for (int x = 0; x < img.width; ++x) {
                if (row[x]) {
                    rowLeft = std::min(rowLeft, x);
                    rowRight = x;
                    rowSum += x;
                    ++rowCount;
                }
            }
        }
        above = row;
        if (rowCount) {
            b.left = std::min(b.left, rowLeft);
            b.right = std::max(b.right, rowRight);
            b.top = std::min(b.top, y);
            b.bottom = y;
            b.cx += rowSum;
            b.cy += double(y) * double(rowCount);
            b.count += rowCount;
        }
    }
    if (b.count) {
        b.cx /= double(b.count);
        b.cy /= double(b.count);
    }
    return b;
}

// The page number drawn in a part of a sheet: the most black runs in one row (in one column for
// a sheet the device took turned). A sheet is mostly rows equal to the one above (blank paper,
// the sides of boxes): such a row starts no run in any column and has the runs of the row above,
// so only rows that differ from the one above are walked. These helpers are built unoptimised
// with the tests and see every pixel of hundreds of sheets.
inline int pageIn(const orvia::testing::PnmImage& img, int x0, int y0, int x1, int y1,
                  bool turned = false) {
    const std::size_t width = std::size_t(img.width);
    const std::size_t length = std::size_t(x1 - x0);
    if (x1 <= x0 || y1 <= y0) {
        return 0;
    }
    const std::uint8_t* const first = img.samples.data() + std::size_t(y0) * width + x0;
    const std::vector<std::uint8_t> blank(length, 0);
    // Turned: the runs begun so far in each column.
    std::vector<int> columnRuns(turned ? length : 0, 0);
    int* const runs = columnRuns.data();
    int best = 0, rowRuns = 0;
    const std::uint8_t* above = blank.data();
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* const row = first + std::size_t(y - y0) * width;
        if (std::memcmp(row, above, length) != 0) {
            if (turned) {
                for (std::size_t i = 0; i < length; ++i) {
                    runs[i] += row[i] && !above[i];
                }
            } else {
                rowRuns = 0;
                bool in = false;
                for (std::size_t i = 0; i < length; ++i) {
                    const bool b = row[i] != 0;
                    rowRuns += b && !in;
                    in = b;
                }
                best = rowRuns > best ? rowRuns : best;
            }
        }
        above = row;
    }
    for (int r : columnRuns) {
        best = r > best ? r : best;
    }
    return best;
}

// The pages on each sheet: for one page per side, the page's number; for two, the halves along
// the sheet's long side, in reading order of the landscape sheet.
inline std::vector<std::vector<int>>
pagesOnSheets(const std::vector<orvia::testing::PnmImage>& sheets, int perSide) {
    std::vector<std::vector<int>> out;
    for (const auto& s : sheets) {
        std::vector<int> found;
        if (perSide == 1) {
            found.push_back(pageIn(s, 0, 0, s.width, s.height));
        } else if (s.width >= s.height) {
            found.push_back(pageIn(s, 0, 0, s.width / 2, s.height));
            found.push_back(pageIn(s, s.width / 2, 0, s.width, s.height));
        } else {
            // The device takes landscape sheets turned: the first half is at the bottom.
            found.push_back(pageIn(s, 0, s.height / 2, s.width, s.height, true));
            found.push_back(pageIn(s, 0, 0, s.width, s.height / 2, true));
        }
        out.push_back(found);
    }
    return out;
}

} // namespace sheettest
