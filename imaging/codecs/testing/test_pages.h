// Synthetic pages for the codecs' tests and benchmarks, made the same way on every run: bilevel
// text, clustered-dot halftone and error-diffused photo pages, and RGB or gray scans of a letter
// and of a photo with a scanner's noise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::codecs::testing {

// 1-bit rows top first, leftmost pixel in the most significant bit, 1 black.
struct BilevelPage {
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::size_t rowBytes{0};
    std::vector<std::uint8_t> rows;
};

enum class BilevelKind { Text, Halftone, Dithered };
const char* nameOf(BilevelKind kind);
BilevelPage bilevelPage(BilevelKind kind, std::uint32_t width, std::uint32_t height,
                        unsigned seed = 1);

// 8-bit samples top row first, RGB (samples 3) or gray (samples 1), rows not padded.
struct ContonePage {
    std::uint32_t width{0};
    std::uint32_t height{0};
    int samples{3};
    std::vector<std::uint8_t> rows;
    std::size_t rowBytes() const { return std::size_t(width) * samples; }
};

enum class ContoneKind { Letter, Photo };
const char* nameOf(ContoneKind kind);
ContonePage contonePage(ContoneKind kind, std::uint32_t width, std::uint32_t height, int samples,
                        unsigned seed = 1);

// A4 at 300 dpi.
inline constexpr std::uint32_t kA4Width300 = 2480;
inline constexpr std::uint32_t kA4Height300 = 3508;

} // namespace orvia::codecs::testing
