// Test images for the JBIG encoder: blank, black, text-like, halftone, random and sparse noise.
#include "driver/codecs/bicodec/tests/jbig_test_support.h"

#include <algorithm>
#include <random>

namespace orvia::bicodec::testing {

BitImage::BitImage(int w, int h, int strideBytes)
    : width(w), height(h), stride(strideBytes ? strideBytes : (w + 7) / 8),
      bits(static_cast<size_t>(stride) * h, 0) {}

bool BitImage::pixel(int x, int y) const {
    return (bits[static_cast<size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
}

void BitImage::set(int x, int y, bool black) {
    std::uint8_t& b = bits[static_cast<size_t>(y) * stride + x / 8];
    const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x % 8));
    b = black ? (b | m) : (b & ~m);
}

BitImage makeImage(Pattern pattern, int width, int height, unsigned seed) {
    BitImage img(width, height);
    std::mt19937 rng(seed);
    switch (pattern) {
    case Pattern::Blank:
        break;
    case Pattern::Black:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.set(x, y, true);
        break;
    case Pattern::Text: {
        // Lines of "glyphs": small random blocks and strokes on white, with blank leading.
        const int lineHeight = 24;
        for (int top = 4; top + 16 < height; top += lineHeight) {
            for (int left = 6; left + 10 < width; left += 12) {
                if (rng() % 7 == 0)
                    continue; // word gap
                const unsigned glyph = static_cast<unsigned>(rng());
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 9; ++x) {
                        const bool stem = static_cast<int>(glyph & 3) == x / 3 && y > 2;
                        const bool bar = static_cast<int>((glyph >> 2) & 7) * 2 == y && x < 8;
                        const bool dot = ((glyph >> (5 + (x + y) % 20)) & 1) && (x + y) % 5 == 0;
                        if (stem || bar || dot)
                            img.set(left + x, top + y, true);
                    }
            }
        }
        break;
    }
    case Pattern::Halftone: {
        // An 8x8 ordered dither of a smooth gradient with a circle.
        static const int bayer[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int gray = (x * 64 / std::max(1, width) + y * 32 / std::max(1, height)) % 64;
                const int dx = x - width / 2, dy = y - height / 2;
                if (dx * dx + dy * dy < width * width / 16)
                    gray = 63 - gray;
                img.set(x, y, gray > bayer[y % 8][x % 8]);
            }
        break;
    }
    case Pattern::Random:
        for (auto& b : img.bits)
            b = static_cast<std::uint8_t>(rng());
        break;
    case Pattern::Stripes:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                img.set(x, y, ((y / 5) % 2) ^ ((x / 7) % 3 == 0));
        break;
    }
    return img;
}

BitImage makeNoise(unsigned seed, int width, int height, int density) {
    std::mt19937 rng(seed);
    BitImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<int>(rng() % 10000) < density)
                img.set(x, y, true);
    return img;
}

void dirtyPadding(BitImage& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = image.width; x < image.stride * 8; ++x)
            image.set(x, y, true);
}

} // namespace orvia::bicodec::testing
