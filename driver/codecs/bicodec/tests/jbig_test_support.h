// Test helpers for the JBIG encoder: test images, a driver loop that codes an image through
// CMPJDLL the way the printer driver does, and decoding through jbigkit's jbgtopbm.
#pragma once

#include "driver/codecs/bicodec/jbig_codec_block.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::bicodec::testing {

struct BitImage {
    int width = 0;
    int height = 0;
    int stride = 0;                 // bytes per line
    std::vector<std::uint8_t> bits; // 1 = black, first pixel in the top bit

    BitImage() = default;
    BitImage(int w, int h, int strideBytes = 0);
    bool pixel(int x, int y) const;
    void set(int x, int y, bool black);
};

enum class Pattern { Blank, Black, Text, Halftone, Random, Stripes };
BitImage makeImage(Pattern pattern, int width, int height, unsigned seed = 1);
// Sparse random black pixels, density in 1/10000.
BitImage makeNoise(unsigned seed, int width, int height, int density);
// Fills the spare bits after the width of each line with ones, which must not matter.
void dirtyPadding(BitImage& image);

struct EncodeOptions {
    int templateLines = 2;
    bool tpbon = true;
    bool vlength = false;
    int mx = 0;
    int l0 = 128;
    bool plainOrder = true;
    int rowsPerCall = 0;     // 0: all rows in one call
    int outputSize = 4096;   // buffer handed to the encoder
    bool varyBuffer = false; // the callback hands back buffers of changing, small sizes
};

struct EncodeResult {
    int status = 0;
    unsigned rowsCoded = 0;
    std::vector<std::uint8_t> bie;
    int callbacks = 0;
};

// Codes lines [first, first + rows) of the image as one image.
EncodeResult encodeImage(const BitImage& image, int first, int rows, const EncodeOptions& o);

// Decodes a BIE with jbgtopbm; nullopt when it refuses the data.
std::optional<BitImage> decodeWithJbgtopbm(const std::vector<std::uint8_t>& bie,
                                           std::string* diagnostics = nullptr);

std::vector<std::uint8_t> reverseBits(std::vector<std::uint8_t> bytes);

struct RoundTripOutcome {
    int pieces = 0;
    unsigned firstPieceLines = 0;
};
// Codes the whole image as the driver does (images of at most maxImageLines; an image that
// ends early is continued as a new one) and checks each piece with jbgtopbm (gtest failures).
RoundTripOutcome checkRoundTrip(const BitImage& image, const EncodeOptions& options,
                                int maxImageLines = 1022);

} // namespace orvia::bicodec::testing
