// Every image the encoder writes must be read back bit for bit by jbigkit's jbgtopbm, for
// each template, typical prediction, adaptive pixel, stripe size, bit order, call pattern and
// output buffer size the driver can choose. Images that the encoder ends early are continued
// as new images, as the driver does.
#include "driver/codecs/bicodec/tests/jbig_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace orvia::bicodec::testing {
namespace {

struct RoundTripCase {
    const char* name;
    Pattern pattern;
    int width;
    int height;
    EncodeOptions options;
    int maxImageLines = 1022;
};

EncodeOptions opts(int templ, bool tpbon, int l0, int mx = 0, int rowsPerCall = 0,
                   int outputSize = 4096, bool plain = true, bool vlength = false) {
    EncodeOptions o;
    o.templateLines = templ;
    o.tpbon = tpbon;
    o.l0 = l0;
    o.mx = mx;
    o.rowsPerCall = rowsPerCall;
    o.outputSize = outputSize;
    o.plainOrder = plain;
    o.vlength = vlength;
    return o;
}

const RoundTripCase kCases[] = {
    {"blank_tpbon", Pattern::Blank, 640, 100, opts(2, true, 128)},
    {"blank_plain", Pattern::Blank, 640, 100, opts(2, false, 128)},
    {"black", Pattern::Black, 333, 77, opts(2, true, 128)},
    {"black_three", Pattern::Black, 333, 77, opts(3, true, 16)},
    {"text_two", Pattern::Text, 1728, 300, opts(2, true, 128)},
    {"text_three", Pattern::Text, 1728, 300, opts(3, true, 128)},
    {"text_three_no_tp", Pattern::Text, 1000, 257, opts(3, false, 50)},
    {"halftone_two", Pattern::Halftone, 800, 300, opts(2, true, 512)},
    {"halftone_three", Pattern::Halftone, 801, 299, opts(3, true, 128)},
    {"random_two", Pattern::Random, 512, 200, opts(2, false, 64)},
    {"random_three_tp", Pattern::Random, 515, 203, opts(3, true, 64)},
    {"stripes", Pattern::Stripes, 97, 61, opts(2, true, 7)},
    {"one_pixel", Pattern::Black, 1, 1, opts(2, true, 1)},
    {"tiny_widths_1", Pattern::Random, 1, 40, opts(2, true, 3)},
    {"tiny_widths_2", Pattern::Random, 2, 40, opts(3, true, 3)},
    {"tiny_widths_3", Pattern::Random, 3, 40, opts(2, false, 5)},
    {"width_9", Pattern::Text, 9, 50, opts(3, false, 8)},
    {"stripe_of_one_line", Pattern::Text, 200, 40, opts(2, true, 1)},
    {"stripe_divides_height", Pattern::Halftone, 256, 96, opts(2, true, 32)},
    {"stripe_larger_than_image", Pattern::Text, 300, 50, opts(3, true, 1000)},
    {"at_two_line", Pattern::Halftone, 640, 130, opts(2, false, 128, 8)},
    {"at_three_line", Pattern::Halftone, 640, 130, opts(3, true, 40, 5)},
    {"at_far", Pattern::Text, 640, 90, opts(2, true, 128, 127)},
    {"at_nearest_two_line", Pattern::Random, 200, 70, opts(2, true, 70, 5)},
    {"at_nearest_three_line", Pattern::Random, 200, 70, opts(3, true, 70, 3)},
    {"at_stripes", Pattern::Random, 200, 70, opts(3, false, 16, 20)},
    {"one_line_per_call_two", Pattern::Text, 500, 80, opts(2, true, 32, 0, 1)},
    {"one_line_per_call_three", Pattern::Text, 500, 80, opts(3, true, 32, 0, 1)},
    {"uneven_calls", Pattern::Halftone, 300, 90, opts(3, true, 20, 0, 7)},
    {"tiny_output_buffer", Pattern::Text, 700, 120, opts(2, true, 40, 0, 0, 20)},
    {"reversed_bits", Pattern::Text, 700, 120, opts(2, true, 64, 0, 0, 4096, false)},
    {"vlength", Pattern::Text, 600, 150, opts(2, true, 150, 0, 0, 4096, true, true)},
    {"full_height", Pattern::Halftone, 1024, 1022, opts(3, true, 128)},
    {"page_in_pieces", Pattern::Text, 2480, 2000, opts(2, true, 512), 512},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, JbgtopbmReadsBackEveryLine) {
    const RoundTripCase& c = GetParam();
    BitImage image = makeImage(c.pattern, c.width, c.height, 7);
    dirtyPadding(image);
    checkRoundTrip(image, c.options, c.maxImageLines);
}

INSTANTIATE_TEST_SUITE_P(Images, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvia::bicodec::testing

namespace orvia::bicodec::testing {
namespace {

// Sparse noise on which the printer-decoder bookkeeping ends images early (found by search).
struct EarlyEndCase {
    const char* name;
    unsigned seed;
    int density;
    EncodeOptions options;
};

const EarlyEndCase kEarlyEnds[] = {
    {"one_stripe", 403, 133, opts(2, true, 300)},
    {"one_stripe_no_tp", 404, 134, opts(2, false, 300)},
    {"several_stripes", 447, 177, opts(2, false, 64)},
    {"vlength_newlen", 450, 180, opts(2, true, 64, 0, 0, 4096, true, true)},
    {"vlength_one_stripe", 430, 160, opts(2, true, 300, 0, 0, 4096, true, true)},
    {"small_output_buffer", 403, 133, opts(2, true, 300, 0, 0, 64)},
    {"line_by_line", 431, 161, opts(2, true, 300, 0, 1)},
    {"reversed_bits", 447, 177, opts(2, false, 64, 0, 0, 4096, false)},
};

class EarlyEnd : public ::testing::TestWithParam<EarlyEndCase> {};

TEST_P(EarlyEnd, ImageEndsAtALineBoundaryAndTheRestFollows) {
    const EarlyEndCase& c = GetParam();
    const BitImage image = makeNoise(c.seed, 620, 300, c.density);
    const RoundTripOutcome outcome = checkRoundTrip(image, c.options);
    EXPECT_LT(outcome.firstPieceLines, 300u);
    EXPECT_GT(outcome.pieces, 1);
}

INSTANTIATE_TEST_SUITE_P(Noise, EarlyEnd, ::testing::ValuesIn(kEarlyEnds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvia::bicodec::testing

namespace orvia::bicodec::testing {
namespace {

// Mixed settings drawn from a fixed seed, each image checked piece by piece.
TEST(RoundTripMixed, RandomSettingsDecodeBitForBit) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round) {
        const int width = 1 + static_cast<int>(rng() % 700);
        const int height = 1 + static_cast<int>(rng() % 260);
        BitImage image;
        switch (rng() % 4) {
        case 0:
            image = makeNoise(static_cast<unsigned>(rng()), width, height,
                              50 + static_cast<int>(rng() % 300));
            break;
        case 1:
            image = makeImage(Pattern::Text, width, height, static_cast<unsigned>(rng()));
            break;
        case 2:
            image = makeImage(Pattern::Halftone, width, height, 1);
            break;
        default:
            image = makeImage(Pattern::Random, width, height, static_cast<unsigned>(rng()));
            break;
        }
        dirtyPadding(image);
        EncodeOptions o;
        o.templateLines = 2 + static_cast<int>(rng() % 2);
        o.tpbon = rng() % 2;
        o.vlength = rng() % 4 == 0;
        o.mx = rng() % 3 == 0 ? (o.templateLines == 2 ? 5 : 3) + static_cast<int>(rng() % 30) : 0;
        o.l0 = 1 + static_cast<int>(rng() % 300);
        o.plainOrder = rng() % 4 != 0;
        o.rowsPerCall = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 40) : 0;
        o.outputSize = rng() % 3 == 0 ? 20 + static_cast<int>(rng() % 200) : 8192;
        o.varyBuffer = rng() % 5 == 0;
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << width << "x" << height << " template "
                     << o.templateLines << " tpbon " << o.tpbon << " vlength " << o.vlength
                     << " mx " << o.mx << " l0 " << o.l0 << " rows/call " << o.rowsPerCall
                     << " buffer " << o.outputSize << (o.varyBuffer ? " varying" : ""));
        checkRoundTrip(image, o);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
} // namespace orvia::bicodec::testing
