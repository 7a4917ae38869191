// Threshold matrices of the halftoning.
#include "platform/gdi/halftone.h"

#include <algorithm>
#include <numeric>

namespace orvia::gdi {

namespace {

// The rank of a cell in the 16 x 16 dispersed-dot order: the bits of x ^ y and y interleaved
// and reversed, so that each power-of-two corner of the matrix is itself a dispersed order.
unsigned dispersedRank(unsigned x, unsigned y) {
    unsigned v = 0;
    for (unsigned bit = 0; bit < 4; ++bit) {
        v = (v << 2) | ((((x ^ y) >> bit) & 1u) << 1) | ((y >> bit) & 1u);
    }
    return v;
}

} // namespace

std::shared_ptr<const Halftone> Halftone::ordered(int size) {
    size = std::clamp(size, 1, 16);
    const std::size_t n = std::size_t(size) * std::size_t(size);
    // The cells in the order of the 16 x 16 pattern's corner of that size.
    std::vector<std::size_t> cells(n);
    std::iota(cells.begin(), cells.end(), std::size_t(0));
    std::sort(cells.begin(), cells.end(), [&](std::size_t a, std::size_t b) {
        return dispersedRank(unsigned(a % size), unsigned(a / size)) <
               dispersedRank(unsigned(b % size), unsigned(b / size));
    });
    std::shared_ptr<Halftone> h(new Halftone(size, size));
    h->m_thresholds.assign(n, 0);
    for (std::size_t rank = 0; rank < n; ++rank) {
        // The middle of the rank's step: level L is white on the cells below L / 255 of n.
        h->m_thresholds[cells[rank]] = std::uint32_t((2 * rank + 1) * 65535 / (2 * n));
    }
    return h;
}

std::shared_ptr<const Halftone> Halftone::fromThresholds(int width, int height,
                                                         const std::uint8_t* thresholds) {
    if (width <= 0 || height <= 0 || !thresholds) {
        return nullptr;
    }
    std::shared_ptr<Halftone> h(new Halftone(width, height));
    const std::size_t n = std::size_t(width) * std::size_t(height);
    h->m_thresholds.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Level L is white above byte t, that is from t + 1 on; 65534 keeps white white.
        h->m_thresholds[i] = std::min<std::uint32_t>(thresholds[i] * 257u + 256u, 65534u);
    }
    return h;
}

} // namespace orvia::gdi
