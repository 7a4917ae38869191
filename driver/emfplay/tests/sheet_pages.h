// Which application page a printed sheet side shows. The test pages are numbered by drawing:
// page k has k small boxes in a row near its top, so the most black runs found along one line
// of a part of the sheet name the page whatever the scale (0: that part is empty).
#pragma once

#include "platform/testing/pnm.h"

#include <algorithm>
#include <vector>

namespace sheettest {

// The page number drawn in a part of a sheet: the most black runs in one row (in one column for
// a sheet the device took turned).
inline int pageIn(const orvia::testing::PnmImage& img, int x0, int y0, int x1, int y1,
                  bool turned = false) {
    auto black = [&](int x, int y) {
        return img.samples[std::size_t(y) * std::size_t(img.width) + std::size_t(x)] != 0;
    };
    int best = 0;
    const int lines = turned ? x1 - x0 : y1 - y0;
    const int length = turned ? y1 - y0 : x1 - x0;
    for (int l = 0; l < lines; ++l) {
        int runs = 0;
        bool in = false;
        for (int i = 0; i < length; ++i) {
            const bool b = turned ? black(x0 + l, y0 + i) : black(x0 + i, y0 + l);
            runs += b && !in;
            in = b;
        }
        best = std::max(best, runs);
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
