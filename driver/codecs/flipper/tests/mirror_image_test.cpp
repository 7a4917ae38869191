// MirrorImage: hand-checked lines, the error answers, and whole bands against netpbm's
// pamflip (-lr mirror, -tb flip) on PBM files as wide as the line with its padding.
#include "driver/codecs/flipper/mirror_image.h"

#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <vector>


namespace {

// Tests MirrorImage in two ways: small bands with literal expected bytes, and pseudo-random bands
// compared with the output of the pamflip program. For the second way, writePbm unpacks a band
// into a PBM file, pamflip() runs the tool on it and packs the result again, and MirrorBand
// compares that with the band MirrorImage changed in place. The descriptors built here give a
// width of bytesPerLine * 8, so no bit of the line counts as padding.
MIRRORIMAGEINFO describe(DWORD lines, DWORD bytesPerLine) {
    return MIRRORIMAGEINFO{kMirrorOneBit, bytesPerLine * 8, lines, bytesPerLine};
}

struct LineCase {
    const char* name;
    std::vector<BYTE> line;
    std::vector<BYTE> mirrored;
};

// In two_words the outer bytes show both effects at once: F0 from the front arrives at the end as
// 0F, and 03 from the end arrives at the front as C0. That fails if words are reversed inside but
// not exchanged.
const LineCase kLines[] = {
    {"symmetric_ends", {0x80, 0x00, 0x00, 0x01}, {0x80, 0x00, 0x00, 0x01}},
    {"last_bit_of_first_byte", {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x80}},
    {"two_words",
     {0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03},
     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F}},
    {"bytes_reverse_inside", {0x12, 0x34, 0x56, 0x78}, {0x1E, 0x6A, 0x2C, 0x48}},
};

class MirrorLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MirrorLine, ReversesTheLineAsABitString) {
    std::vector<BYTE> bits = GetParam().line;
    const MIRRORIMAGEINFO info = describe(1, static_cast<DWORD>(bits.size()));
    EXPECT_EQ(MirrorImage(&info, bits.data(), kMirrorHorizontal), 1);
    EXPECT_EQ(bits, GetParam().mirrored);
}

INSTANTIATE_TEST_SUITE_P(Flipper, MirrorLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MirrorImage, PaddingBitsMoveToTheStartOfTheLine) {
    // 20 pixels wide, all black, in a 4-byte line: the 12 padding bits end up in front.
    std::vector<BYTE> bits = {0xFF, 0xFF, 0xF0, 0x00};
    // Built by hand because describe() would give a width of 32; the result is the same either
    // way, since the whole 4-byte line is reversed.
    const MIRRORIMAGEINFO info{kMirrorOneBit, 20, 1, 4};
    EXPECT_EQ(MirrorImage(&info, bits.data(), kMirrorHorizontal), 1);
    EXPECT_EQ(bits, (std::vector<BYTE>{0x00, 0x0F, 0xFF, 0xFF}));
}

TEST(MirrorImage, OneLineFlipsToItselfAndUnknownOperationsDoNothing) {
    std::vector<BYTE> bits = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<BYTE> original = bits;
    const MIRRORIMAGEINFO one = describe(1, 8);
    EXPECT_EQ(MirrorImage(&one, bits.data(), kMirrorVertical), 1);
    EXPECT_EQ(bits, original);
    // The same 8 bytes seen as two different lines, so an unwanted flip or mirror would show in
    // the comparison.
    const MIRRORIMAGEINFO two = describe(2, 4);
    EXPECT_EQ(MirrorImage(&two, bits.data(), 3), 1);
    EXPECT_EQ(bits, original);
    EXPECT_EQ(MirrorImage(&two, bits.data(), 0), 1);
    EXPECT_EQ(bits, original);
}

TEST(MirrorImage, RefusesBadDescriptions) {
    std::vector<BYTE> bits(16);
    const MIRRORIMAGEINFO good = describe(2, 8);
    // 6 % 4 is 2, so the call is refused before a pixel is touched.
    MIRRORIMAGEINFO notMultipleOfFour = describe(2, 6);
    MIRRORIMAGEINFO notOneBit = good;
    notOneBit.kind = 8;
    EXPECT_EQ(MirrorImage(nullptr, bits.data(), kMirrorHorizontal), 0);
    EXPECT_EQ(MirrorImage(&good, nullptr, kMirrorHorizontal), 0);
    EXPECT_EQ(MirrorImage(&notMultipleOfFour, bits.data(), kMirrorHorizontal), 0);
    EXPECT_EQ(MirrorImage(&notOneBit, bits.data(), kMirrorVertical), 0);
}

// ---- Against pamflip ------------------------------------------------------------------------

// Packed 1-bit rows (first dot in the top bit) to and from a PBM file.
void writePbm(const std::filesystem::path& path, const std::vector<BYTE>& bits, int width,
              int height) {
    orvia::testing::PnmImage pbm{width, height, 1, 1, {}};
    const int stride = (width + 7) / 8;
    // Unpacks to one sample per pixel: x = 10 reads byte 1, shifted right by 5.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pbm.samples.push_back((bits[std::size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1);
    orvia::testing::writePnm(path, pbm);
}

std::vector<BYTE> pamflip(const std::filesystem::path& in, const char* option) {
    // The option is part of the output name, so the -lr and -tb results of one band go to separate
    // files.
    const auto out = in.parent_path() / (in.stem().string() + option + ".pbm");
    orvia::testing::ChildProcess flip("pamflip", {option, in.string()}, {.outputFile = out});
    // An empty vector can't equal a band that has bytes, so a failed run of the tool shows up as a
    // failed comparison in the caller.
    if (flip.waitExit(std::chrono::seconds(60)) != 0)
        return {};
    const orvia::testing::PnmImage pbm = orvia::testing::readPnm(out);
    const int stride = (pbm.width + 7) / 8;
    // Starts zeroed, so the loop has to write just the set samples.
    std::vector<BYTE> bits(std::size_t(stride) * pbm.height);
    for (int y = 0; y < pbm.height; ++y)
        for (int x = 0; x < pbm.width; ++x)
            if (pbm.samples[std::size_t(y) * pbm.width + x])
                bits[std::size_t(y) * stride + x / 8] |= BYTE(0x80 >> (x % 8));
    return bits;
}

struct BandCase {
    const char* name;
    DWORD lines;
    DWORD bytesPerLine;
};

// 33 lines leave a middle line that must stay put in a flip, and 12 bytes make three words, the
// middle one of which is reversed in its own place. The even sizes have no such centre.
const BandCase kBands[] = {
    {"one_word", 5, 4},
    {"odd_lines", 33, 12},
    {"even_lines", 64, 40},
    {"wide_band", 128, 620},
};

class MirrorBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(MirrorBand, MatchesPamflip) {
    const BandCase& c = GetParam();
    // The seed comes from the case's dimensions, so a failing band is the same on the next run.
    std::mt19937 rng(c.lines * 31 + c.bytesPerLine);
    std::vector<BYTE> band(static_cast<size_t>(c.lines) * c.bytesPerLine);
    for (BYTE& b : band)
        b = static_cast<BYTE>(rng());
    const auto dir = orvia::testing::makeTempDirectory("flipper");
    const auto pbm = dir / (std::string(c.name) + ".pbm");
    // The file is as wide as the whole line, 4960 pixels for 620 bytes, so pamflip moves the bits
    // a narrower image would treat as padding.
    writePbm(pbm, band, static_cast<int>(c.bytesPerLine * 8), static_cast<int>(c.lines));
    const MIRRORIMAGEINFO info = describe(c.lines, c.bytesPerLine);

    std::vector<BYTE> mirrored = band;
    ASSERT_EQ(MirrorImage(&info, mirrored.data(), kMirrorHorizontal), 1);
    EXPECT_EQ(mirrored, pamflip(pbm, "-lr"));

    // Starts again from the untouched band, because MirrorImage works in place and pamflip reads
    // the file written before either call.
    std::vector<BYTE> flipped = band;
    ASSERT_EQ(MirrorImage(&info, flipped.data(), kMirrorVertical), 1);
    EXPECT_EQ(flipped, pamflip(pbm, "-tb"));
}

INSTANTIATE_TEST_SUITE_P(Flipper, MirrorBand, ::testing::ValuesIn(kBands),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
