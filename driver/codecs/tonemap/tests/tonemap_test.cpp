// Hand-checked cases of the tonemap functions.
#include "driver/codecs/tonemap/tonemap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the tonemap functions on tiny images whose results can be worked out by hand. This helper
// builds the descriptors over a test's own vector, which must outlive the descriptor because only
// its data pointer is stored. The invert() helper and the Matrix type lay out a threshold matrix
// in a vector of WORDs, header first, as the functions expect it. Buffers are often prefilled with
// marker values, so that bytes wrongly written or wrongly left alone show up.
ICIMAGEINFO describe(WORD type, DWORD width, DWORD rows, std::vector<BYTE>& pixels, LONG rowBytes,
                     WORD bottomUp = 0) {
    ICIMAGEINFO info{};
    info.pixelType = type;
    info.width = width;
    info.height = rows;
    info.rows = rows;
    info.rowBytes = rowBytes;
    info.bits = pixels.data();
    info.bottomUp = bottomUp;
    return info;
}

// ---- icAllWhiteCheck ----------------------------------------------------------------------

struct WhiteCase {
    const char* name;
    WORD type;
    DWORD width;
    int darkByte; // index of one byte set to 0xFE in the first row, -1 none
    int expected;
};

// The dark byte sits on either side of the row length computed for the type. Four-bit width 3
// takes (3 + 1) / 2 = 2 bytes, so byte 1 counts and byte 2 is padding; two RGB pixels take 6
// bytes, so byte 5 counts and byte 6 does not. The last two cases answer 0 although all bytes are
// 0xFF, because their types have no row length.
const WhiteCase kWhiteCases[] = {
    {"gray_white", kIcGray8, 5, -1, 1},
    {"gray_dark_last_pixel", kIcGray8, 5, 4, 0},
    {"gray_dark_padding_ignored", kIcGray8, 5, 7, 1},
    {"four_bit_odd_width_covers_half_byte", kIcFourBit, 3, 1, 0},
    {"four_bit_padding_ignored", kIcFourBit, 3, 2, 1},
    {"rgb_covers_three_bytes_per_pixel", kIcRgb24, 2, 5, 0},
    {"rgb_padding_ignored", kIcRgb24, 2, 6, 1},
    {"sixteen_bit", kIcSixteenBit, 3, 5, 0},
    {"sixteen_bit_padding", kIcSixteenBit, 3, 6, 1},
    {"thirty_two_bit", kIcThirtyTwoBit, 2, 7, 0},
    {"one_bit_is_never_white", kIcOneBit, 8, -1, 0},
    {"unknown_type", 6, 8, -1, 0},
};

class AllWhite : public ::testing::TestWithParam<WhiteCase> {};

TEST_P(AllWhite, ChecksThePixelBytesOfEveryRow) {
    const WhiteCase& c = GetParam();
    // Three rows of 12 bytes. The dark byte goes into the middle row, so a check that stopped
    // after the first row would miss it.
    std::vector<BYTE> pixels(3 * 12, 0xFF);
    if (c.darkByte >= 0)
        pixels[12 + c.darkByte] = 0xFE; // second row
    const ICIMAGEINFO info = describe(c.type, c.width, 3, pixels, 12);
    EXPECT_EQ(icAllWhiteCheck(&info), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tonemap, AllWhite, ::testing::ValuesIn(kWhiteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AllWhite, NullDescriptorCountsAsWhiteAndRowsBeyondTheCountAreNotRead) {
    EXPECT_EQ(icAllWhiteCheck(nullptr), 1);
    std::vector<BYTE> pixels(8, 0xFF);
    pixels[4] = 0; // second row
    ICIMAGEINFO info = describe(kIcGray8, 4, 1, pixels, 4);
    EXPECT_EQ(icAllWhiteCheck(&info), 1);
    // Only rows changes and height stays 1, which shows that rows alone decides how far the check
    // reads.
    info.rows = 2;
    EXPECT_EQ(icAllWhiteCheck(&info), 0);
}

// ---- icGammaInv ---------------------------------------------------------------------------

std::vector<WORD> invert(const std::vector<BYTE>& curve, std::vector<WORD> thresholds) {
    // Two header words followed by the thresholds, the same layout as HALFTONEMATRIX with its data
    // behind it. Width is the number of thresholds and height is 1, so their product covers the
    // whole list.
    std::vector<WORD> matrix(2 + thresholds.size());
    matrix[0] = static_cast<WORD>(thresholds.size());
    matrix[1] = 1;
    std::copy(thresholds.begin(), thresholds.end(), matrix.begin() + 2);
    // The thresholds are rewritten in place, so the result is read back from the same vector. The
    // curve must have 256 entries, as the search may run through them all.
    EXPECT_EQ(icGammaInv(curve.data(), reinterpret_cast<HALFTONEMATRIX*>(matrix.data())), 1);
    return {matrix.begin() + 2, matrix.end()};
}

TEST(GammaInv, IdentityCurveKeepsThresholdsWithinItsRange) {
    std::vector<BYTE> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<BYTE>(i);
    // 0 is raised to 1, and values from 256 up all become 256 without a look at the curve.
    EXPECT_EQ(invert(identity, {0, 1, 100, 255, 256, 300, 65535}),
              (std::vector<WORD>{1, 1, 100, 255, 256, 256, 256}));
}

TEST(GammaInv, ThresholdBecomesTheFirstInputLevelThatReachesIt) {
    std::vector<BYTE> curve(256);
    // Entry 127 is 254 and entry 128 is 255. Odd thresholds fall between two entries and take the
    // higher one: 3 lies between curve[1] = 2 and curve[2] = 4, so it becomes 2.
    for (int i = 0; i < 256; ++i)
        curve[i] = static_cast<BYTE>(i < 128 ? 2 * i : 255); // steep: doubles the level
    // 100 is first reached at input 50; 255 at input 128; 1 at input 1; 2 at input 1.
    EXPECT_EQ(invert(curve, {100, 255, 1, 2, 3}), (std::vector<WORD>{50, 128, 1, 1, 2}));
}

TEST(GammaInv, ThresholdsEveryEntryExceedsBecomeOneAndUnreachedOnes256) {
    const std::vector<BYTE> flat(256, 200);
    // 150 and 200 are already met at input 0, which is raised to 1. No entry reaches 201, so it
    // keeps the starting value 256.
    EXPECT_EQ(invert(flat, {150, 200, 201, 0}), (std::vector<WORD>{1, 1, 256, 1}));
}

// ---- icImageTypeConvertTo256Gray_speed ----------------------------------------------------

struct GrayCase {
    const char* name;
    BYTE first, second, third;
    WORD channelOrder;
    BYTE expected;
};

// Expected values are truncated, not rounded: 79.8 becomes 79. Channel orders 0 and 2 both appear
// as blue first, since just the value 1 selects red first. The two mixed cases use the same bytes,
// so only the order can explain 18 against 21.
const GrayCase kGrayCases[] = {
    {"white_red_first", 255, 255, 255, 1, 255},
    {"white_blue_first", 255, 255, 255, 0, 255},
    {"black", 0, 0, 0, 1, 0},
    {"red_first_red", 255, 0, 0, 1, 79},     // 313 * 255 / 1000 = 79.8
    {"blue_first_blue", 255, 0, 0, 2, 31},   // 125 * 255 / 1000 = 31.9
    {"green", 0, 255, 0, 1, 143},            // 562 * 255 / 1000 = 143.3
    {"mixed_red_first", 10, 20, 30, 1, 18},  // (3130 + 11240 + 3750) / 1000
    {"mixed_blue_first", 10, 20, 30, 0, 21}, // (9390 + 11240 + 1250) / 1000
};

class GrayConversion : public ::testing::TestWithParam<GrayCase> {};

TEST_P(GrayConversion, WeightsTheChannels) {
    const GrayCase& c = GetParam();
    std::vector<BYTE> rgb = {c.first, c.second, c.third};
    // 0x55 is 85, which no case expects, so a call that writes nothing fails.
    std::vector<BYTE> gray = {0x55};
    // A stride of 4 over a 3-byte vector works because row 0 is the sole row and the stride is
    // multiplied by 0.
    ICIMAGEINFO source = describe(kIcRgb24, 1, 1, rgb, 4);
    source.channelOrder = c.channelOrder;
    const ICIMAGEINFO destination = describe(kIcGray8, 1, 1, gray, 4);
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, &source, &destination), kIcDone);
    EXPECT_EQ(gray[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tonemap, GrayConversion, ::testing::ValuesIn(kGrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrayConversion, BottomUpSourceAndSmallerExtentsOfTheTwoImages) {
    // Source: 3 rows x 2 pixels, bottom-up, gray levels 10 (row 0), 20, 30 as (v, v, v).
    std::vector<BYTE> rgb(3 * 8, 0);
    // Memory row 0 gets level 30 and memory row 2 gets level 10, the reverse of the image order.
    for (int memoryRow = 0; memoryRow < 3; ++memoryRow)
        for (int i = 0; i < 6; ++i)
            rgb[memoryRow * 8 + i] = static_cast<BYTE>(30 - 10 * memoryRow);
    // 0xEE marks the bytes that must survive: three in each row, beyond the single destination
    // pixel.
    std::vector<BYTE> gray(2 * 4, 0xEE);
    const ICIMAGEINFO source = describe(kIcRgb24, 2, 3, rgb, 8, 1);
    // One pixel by two rows, smaller than the source both ways. The bottom-up lookup still uses
    // the source's own 3 rows, so image row 0 is memory row 2; level 30, image row 2, is never
    // reached.
    const ICIMAGEINFO destination = describe(kIcGray8, 1, 2, gray, 4);
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, &source, &destination), kIcDone);
    // Image row 0 is the last memory row of the source (level 10).
    EXPECT_EQ(gray, (std::vector<BYTE>{10, 0xEE, 0xEE, 0xEE, 20, 0xEE, 0xEE, 0xEE}));
}

TEST(GrayConversion, RefusesWrongTypesAndNullDescriptors) {
    std::vector<BYTE> a(16), b(16);
    const ICIMAGEINFO rgb = describe(kIcRgb24, 1, 1, a, 4);
    const ICIMAGEINFO gray = describe(kIcGray8, 1, 1, b, 4);
    // Gray to gray fails on the source type, and RGB to RGB in the next call fails on the
    // destination type.
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, &gray, &gray), kIcFailed);
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, &rgb, &rgb), kIcFailed);
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, nullptr, &gray), kIcFailed);
    EXPECT_EQ(icImageTypeConvertTo256Gray_speed(0, &rgb, nullptr), kIcFailed);
}

// ---- icImageTypeConvertToBWDitherHalftone_speed -------------------------------------------

struct Matrix {
    std::vector<WORD> words;
    // Starts with the two header words and appends the thresholds directly behind them, where
    // halftoneThresholds() looks.
    Matrix(WORD w, WORD h, std::vector<WORD> thresholds) : words{w, h} {
        words.insert(words.end(), thresholds.begin(), thresholds.end());
    }
    // The pointer refers into words, so it is valid only as long as this object lives.
    const HALFTONEMATRIX* get() const {
        return reinterpret_cast<const HALFTONEMATRIX*>(words.data());
    }
};

TEST(Halftone, GrayAboveItsThresholdSetsTheBitAndPhasesShiftThePattern) {
    // 2 x 2 matrix {100, 200 / 50, 150}; gray 120 everywhere, 10 pixels x 2 rows.
    const Matrix m(2, 2, {100, 200, 50, 150});
    // Rows are 12 bytes apart for 10 pixels, and the output rows are 4 bytes apart for 10 bits, so
    // a wrong stride would disturb the second row.
    std::vector<BYTE> gray(2 * 12, 120);
    std::vector<BYTE> bits(2 * 4, 0);
    const ICIMAGEINFO source = describe(kIcGray8, 10, 2, gray, 12);
    const ICIMAGEINFO destination = describe(kIcOneBit, 10, 2, bits, 4);
    WORD column = 0, row = 0;
    ASSERT_EQ(
        icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source, &destination),
        kIcDone);
    // Row 0: 120 > 100 yes, > 200 no -> 1010...; row 1: > 50 yes, > 150 no -> 1010...
    EXPECT_EQ(bits, (std::vector<BYTE>{0xAA, 0x80, 0, 0, 0xAA, 0x80, 0, 0}));
    EXPECT_EQ(row, 0); // 2 rows of a matrix of height 2
    EXPECT_EQ(column, 0);

    // Column phase 1 starts at the matrix's second column: 0101...
    std::fill(bits.begin(), bits.end(), 0);
    // The row phase is still 0 after the first call, so only the column start differs. Pixel 8
    // meets 200 and stays clear, pixel 9 meets 100 and is set, which gives 0x40 in the second
    // byte.
    column = 1;
    ASSERT_EQ(
        icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source, &destination),
        kIcDone);
    EXPECT_EQ(bits, (std::vector<BYTE>{0x55, 0x40, 0, 0, 0x55, 0x40, 0, 0}));
    EXPECT_EQ(column, 1);
}

TEST(Halftone, BitsOutsideTheWidthAreKeptAndClearedBitsAreWritten) {
    const Matrix m(1, 1, {128});
    std::vector<BYTE> gray = {255, 0, 255, 0, 200};
    // Levels alternate around the threshold 128, giving the bits 10101.
    std::vector<BYTE> bits = {0x5F, 0, 0, 0};
    // Five pixels end in the middle of a byte, so the low three bits of the output byte lie
    // outside the image.
    const ICIMAGEINFO source = describe(kIcGray8, 5, 1, gray, 8);
    const ICIMAGEINFO destination = describe(kIcOneBit, 5, 1, bits, 4);
    WORD column = 0, row = 0;
    ASSERT_EQ(
        icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source, &destination),
        kIcDone);
    EXPECT_EQ(bits[0], 0xAF); // 10101 then the old low three bits 111
}

TEST(Halftone, ThresholdOf256NeverLetsAPixelThrough) {
    const Matrix m(1, 1, {256});
    std::vector<BYTE> gray(8, 255);
    // All bits start set, so the zero result proves that they are actively cleared. A threshold of
    // 256 is what icGammaInv stores when the curve never reaches a level.
    std::vector<BYTE> bits = {0xFF, 0, 0, 0};
    const ICIMAGEINFO source = describe(kIcGray8, 8, 1, gray, 8);
    const ICIMAGEINFO destination = describe(kIcOneBit, 8, 1, bits, 4);
    WORD column = 0, row = 0;
    icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source, &destination);
    EXPECT_EQ(bits[0], 0);
}

TEST(Halftone, RowPhaseContinuesAcrossBands) {
    // Gray 0 against threshold 0 sets nothing; this test looks at the phase alone.
    std::vector<WORD> thresholds(16, 0);
    const Matrix m(1, 16, thresholds);
    std::vector<BYTE> gray(100, 0);
    std::vector<BYTE> bits(100 * 4, 0);
    WORD column = 0, row = 0;
    // The first band leaves 100 % 16 = 4, and the second continues from there: (4 + 50) % 16 = 6.
    for (DWORD rows : {100u, 50u}) {
        const ICIMAGEINFO source = describe(kIcGray8, 1, rows, gray, 1);
        const ICIMAGEINFO destination = describe(kIcOneBit, 1, rows, bits, 4);
        ASSERT_EQ(icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source,
                                                             &destination),
                  kIcDone);
    }
    EXPECT_EQ(row, 6); // (100 + 50) mod 16
}

TEST(Halftone, BottomUpDestinationTakesImageRowZeroAtTheEnd) {
    const Matrix m(1, 2, {10, 250}); // row 0 passes level 100, row 1 does not
    std::vector<BYTE> gray(2 * 4, 100);
    std::vector<BYTE> bits(2 * 4, 0);
    const ICIMAGEINFO source = describe(kIcGray8, 1, 2, gray, 4);
    // Bottom-up, so image row 0 is written to memory row 1, which starts at byte 4. The gray
    // source stays top-down, showing that each image follows its own flag.
    const ICIMAGEINFO destination = describe(kIcOneBit, 1, 2, bits, 4, 1);
    WORD column = 0, row = 0;
    icImageTypeConvertToBWDitherHalftone_speed(&column, &row, m.get(), &source, &destination);
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[4], 0x80);
}

TEST(Halftone, RefusesBadArguments) {
    // A zero width or height has to be refused up front, because the conversion takes remainders
    // by both.
    const Matrix good(1, 1, {1}), noWidth(0, 1, {}), noHeight(1, 0, {});
    std::vector<BYTE> a(8), b(8);
    const ICIMAGEINFO gray = describe(kIcGray8, 1, 1, a, 4);
    const ICIMAGEINFO mono = describe(kIcOneBit, 1, 1, b, 4);
    WORD column = 0, row = 0;
    // Passes its arguments straight through, so each check below is a good call with one argument
    // replaced.
    auto call = [&](WORD* c, WORD* r, const HALFTONEMATRIX* m, const ICIMAGEINFO* s,
                    const ICIMAGEINFO* d) {
        return icImageTypeConvertToBWDitherHalftone_speed(c, r, m, s, d);
    };
    EXPECT_EQ(call(&column, &row, nullptr, &gray, &mono), kIcFailed);
    EXPECT_EQ(call(&column, &row, noWidth.get(), &gray, &mono), kIcFailed);
    EXPECT_EQ(call(&column, &row, noHeight.get(), &gray, &mono), kIcFailed);
    EXPECT_EQ(call(&column, &row, good.get(), &mono, &mono), kIcFailed);
    EXPECT_EQ(call(&column, &row, good.get(), &gray, &gray), kIcFailed);
    EXPECT_EQ(call(&column, &row, good.get(), nullptr, &mono), kIcFailed);
    EXPECT_EQ(call(nullptr, &row, good.get(), &gray, &mono), kIcFailed);
    // The unmodified call succeeds, so each refusal above comes from the argument that was
    // changed.
    EXPECT_EQ(call(&column, &row, good.get(), &gray, &mono), kIcDone);
}

} // namespace
