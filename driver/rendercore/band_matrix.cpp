// The threshold matrix that halftones colour bands: the pattern the selected halftone names
// (else the model's default halftone, else the print quality), and the tone curves of the
// quality, the halftone and the contrast setting moved into its thresholds.
#include "driver/codecs/tonemap/tonemap.h"
#include "driver/rendercore/pdev.h"

namespace orvia::rendercore {

namespace {

using PFN_GammaInv = int(WINAPI*)(const BYTE*, HALFTONEMATRIX*);

constexpr int kItemQualities = 42;
constexpr int kItemPatterns = 43;
constexpr int kItemHalftones = 47;
constexpr int kItemCurves = 69;
constexpr int kItemContrast = 78;

constexpr DWORD kOwnCurveOnly = 0x200000; // the halftone's (contrast's) curve alone
constexpr DWORD kOwnCurveToo = 0x400000;  // in addition to the others

// The pattern number of a halftone: its value at byte 6 in raster mode, else at byte 4.
int halftonePattern(PDEV& p, int halftone) {
    auto r = queryInfo(p, kItemHalftones, halftone, 5);
    return SHORT(u16At(r, p.bRaster ? 6 : 4));
}

int patternNumber(PDEV& p) {
    int pattern = 0;
    auto halftones = queryInfo(p, kItemHalftones, 0, 1);
    if (!halftones.empty()) {
        pattern = halftonePattern(p, p.devmode.p().wHalftone);
        if (pattern == 0) {
            pattern = halftonePattern(p, u16At(halftones, 0)); // the default halftone
        }
    }
    if (pattern == 0) {
        int quality = u16At(queryInfo(p, kItemQualities, 0, 2), 0);
        pattern = SHORT(u16At(queryInfo(p, kItemQualities, quality, 1), 20));
    }
    return pattern;
}

// Width, height, then each threshold byte widened to 16 bits; empty without a usable pattern.
std::vector<WORD> loadPattern(PDEV& p, int pattern) {
    auto r = queryInfo(p, kItemPatterns, pattern, 2);
    const WORD width = u16At(r, 4), height = u16At(r, 6);
    const std::size_t n = std::size_t(width) * height;
    if (n == 0 || r.size() < 8 + n) {
        return {};
    }
    // The block tonemap reads: its header, the thresholds, and a spare zero word.
    std::vector<WORD> m(3 + n, 0);
    m[0] = width;
    m[1] = height;
    for (std::size_t i = 0; i < n; ++i) {
        m[2 + i] = r[8 + i];
    }
    return m;
}

// The curve numbers to apply, in order: quality, halftone, contrast.
std::vector<int> curveNumbers(PDEV& p) {
    const DRVPRIVATE& pr = p.devmode.p();
    bool quality = true, halftone = false, contrast = false;
    auto own = queryInfo(p, kItemHalftones, pr.wHalftone, 7);
    if (!own.empty()) {
        const DWORD flags = u32At(own, 4);
        if (flags & kOwnCurveToo) {
            halftone = true;
        } else if (flags & kOwnCurveOnly) {
            quality = false, halftone = true;
        }
    }
    auto contrastFlags = queryInfo(p, kItemContrast, 0, 2);
    if (!contrastFlags.empty() && (contrastFlags[0] & 1)) {
        const DWORD flags = u32At(contrastFlags, 4);
        if (flags & kOwnCurveToo) {
            contrast = true;
        } else if (flags & kOwnCurveOnly) {
            quality = halftone = false, contrast = true;
        }
    }
    std::vector<int> numbers;
    if (quality) {
        numbers.push_back(SHORT(u16At(queryInfo(p, kItemQualities, printQualityIndex(p), 4), 2)));
    }
    if (halftone) {
        numbers.push_back(SHORT(u16At(own, 2)));
    }
    if (contrast) {
        numbers.push_back(int(pr.wContrast) - SHORT(u16At(queryInfo(p, kItemContrast, 0, 1), 4)) +
                          SHORT(u16At(contrastFlags, 8)));
    }
    return numbers;
}

} // namespace

bool usableCurve(const std::vector<BYTE>& r) {
    // Only a rising curve is applied: a flat or falling one (such as an empty table) would turn
    // every threshold to the same value and print white as gray or black.
    if (r.size() < 8 + 256) {
        return false;
    }
    for (std::size_t i = 9; i < 8 + 256; ++i) {
        if (r[i] < r[i - 1]) {
            return false;
        }
    }
    return r[8 + 255] > r[8];
}

std::vector<WORD> bandThresholdMatrix(PDEV& p) {
    const int pattern = patternNumber(p);
    if (pattern == 0) {
        return {};
    }
    std::vector<WORD> m = loadPattern(p, pattern);
    auto gamma = reinterpret_cast<PFN_GammaInv>(p.pfnGammaInv);
    if (m.empty() || !gamma) {
        return m;
    }
    // Each curve moves the thresholds on from where the previous one left them.
    for (int number : curveNumbers(p)) {
        if (number <= 0) {
            continue;
        }
        auto curve = queryInfo(p, kItemCurves, number, 1);
        if (usableCurve(curve)) {
            gamma(curve.data() + 8, reinterpret_cast<HALFTONEMATRIX*>(m.data()));
        }
    }
    return m;
}

} // namespace orvia::rendercore
