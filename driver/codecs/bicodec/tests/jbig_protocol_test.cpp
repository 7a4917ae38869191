// The call protocol of CMPJDLL: operations, statuses, start-time checks, the image header,
// bit order, the output callback, ending early, and independence of concurrent blocks.
#include "driver/codecs/bicodec/tests/jbig_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

namespace orvia::bicodec::testing {
namespace {

// A block with its buffers, set up for a small two-line image.
struct Fixture {
    BitImage image = makeImage(Pattern::Text, 200, 60, 5);
    std::vector<BYTE> out = std::vector<BYTE>(8192, 0xEE);
    std::vector<BYTE> work1 = std::vector<BYTE>(32), work2 = std::vector<BYTE>(32),
                      stats = std::vector<BYTE>(kJbigStatisticsBytes);
    JbigCodecBlock block{};

    Fixture() {
        block.options = 1;
        block.output = out.data();
        block.outputSize = static_cast<DWORD>(out.size());
        block.input = image.bits.data();
        block.inputWidth = 200;
        block.inputRows = 60;
        block.width = 200;
        block.height = 60;
        block.work1 = work1.data();
        block.work2 = work2.data();
        block.work3 = stats.data();
        block.template_ = 2;
        block.tpbon = 1;
        block.l0 = 16;
    }
    std::vector<BYTE> written() const { return {out.begin(), out.begin() + block.outputLength}; }
};

TEST(JbigProtocol, OperationsTwoToTenAnswerTheBlockAddressAndChangeNothing) {
    for (BYTE op : {2, 5, 10, 0x85}) {
        Fixture f;
        f.block.options = op;
        const JbigCodecBlock before = f.block;
        EXPECT_EQ(CMPJDLL(&f.block), reinterpret_cast<INT_PTR>(&f.block)) << int(op);
        EXPECT_EQ(std::memcmp(&before, &f.block, sizeof before), 0);
    }
}

TEST(JbigProtocol, OperationsAboveTenFailWithoutTouchingTheBlock) {
    for (BYTE op : {11, 64, 127}) {
        Fixture f;
        f.block.options = op;
        const JbigCodecBlock before = f.block;
        EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
        EXPECT_EQ(std::memcmp(&before, &f.block, sizeof before), 0);
    }
}

TEST(JbigProtocol, ContinuingAFinishedImageFails) {
    Fixture f;
    ASSERT_EQ(CMPJDLL(&f.block), kJbigComplete);
    EXPECT_EQ(f.block.state, kJbigComplete);
    f.block.state = kJbigMoreLines;
    EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
    EXPECT_EQ(f.block.state, kJbigError);
    f.block.state = kJbigEndNow;
    EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
}

TEST(JbigProtocol, UnknownStatusFails) {
    Fixture f;
    f.block.state = 7;
    EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
    EXPECT_EQ(f.block.state, kJbigError);
}

struct StartCheck {
    const char* name;
    void (*spoil)(JbigCodecBlock&);
    bool headerWritten;
};

const StartCheck kStartChecks[] = {
    {"capacity_below_20", [](JbigCodecBlock& b) { b.outputSize = 19; }, false},
    {"mx_above_127", [](JbigCodecBlock& b) { b.mx = 128; }, false},
    {"height_above_limit", [](JbigCodecBlock& b) { b.height = 1023; }, false},
    {"zero_width", [](JbigCodecBlock& b) { b.width = 0; }, false},
    {"zero_height", [](JbigCodecBlock& b) { b.height = 0; }, false},
    {"zero_stripe", [](JbigCodecBlock& b) { b.l0 = 0; }, false},
    {"template_4", [](JbigCodecBlock& b) { b.template_ = 4; }, true},
    {"adaptive_pixel_on_two_line_template", [](JbigCodecBlock& b) { b.mx = 4; }, true},
    {"adaptive_pixel_on_three_line_template",
     [](JbigCodecBlock& b) {
         b.template_ = 3;
         b.mx = 2;
     },
     true},
    {"no_statistics", [](JbigCodecBlock& b) { b.work3 = nullptr; }, true},
    {"input_narrower_than_image", [](JbigCodecBlock& b) { b.inputWidth = 199; }, true},
};

class StartChecks : public ::testing::TestWithParam<StartCheck> {};

TEST_P(StartChecks, RefusedWithStatusLeftAsItWas) {
    Fixture f;
    GetParam().spoil(f.block);
    EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
    EXPECT_EQ(f.block.state, kJbigStart);
    if (GetParam().headerWritten)
        EXPECT_EQ(f.out[2], 1); // planes byte of the header
    else
        EXPECT_EQ(f.out[0], 0xEE); // nothing written
}

INSTANTIATE_TEST_SUITE_P(Jbig, StartChecks, ::testing::ValuesIn(kStartChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JbigProtocol, HeaderCarriesTheImageParameters) {
    Fixture f;
    f.block.mx = 9;
    ASSERT_EQ(CMPJDLL(&f.block), kJbigComplete);
    const std::array<BYTE, 20> expected = {0, 0,  1, 0, 0, 0,  0, 200, 0, 0,
                                           0, 60, 0, 0, 0, 16, 9, 0,   0, 0x48};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), f.out.begin()));

    Fixture g;
    g.block.template_ = 3;
    g.block.tpbon = 0;
    g.block.vlength = 1;
    ASSERT_EQ(CMPJDLL(&g.block), kJbigComplete);
    const std::array<BYTE, 20> vlength = {0,    0,    1, 0, 0, 0,  0, 200, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0, 0, 0, 16, 0, 0,   0,    0x20};
    EXPECT_TRUE(std::equal(vlength.begin(), vlength.end(), g.out.begin()));
    // The image ends with SDNORM, NEWLEN(60) and SDNORM.
    const std::vector<BYTE> w = g.written();
    const std::vector<BYTE> tail(w.end() - 10, w.end());
    EXPECT_EQ(tail, (std::vector<BYTE>{0xFF, 0x02, 0xFF, 0x05, 0, 0, 0, 60, 0xFF, 0x02}));
}

TEST(JbigProtocol, ClearBitZeroReversesEveryByteMarkersIncluded) {
    Fixture plain, reversed;
    plain.block.mx = 6;
    reversed.block.mx = 6;
    reversed.block.options = 0;
    ASSERT_EQ(CMPJDLL(&plain.block), kJbigComplete);
    ASSERT_EQ(CMPJDLL(&reversed.block), kJbigComplete);
    EXPECT_EQ(reversed.written(), reverseBits(plain.written()));
    const std::vector<BYTE> w = reversed.written();
    EXPECT_EQ(w[w.size() - 2], 0xFF);
    EXPECT_EQ(w[w.size() - 1], 0x40); // SDNORM
    EXPECT_EQ(w[20], 0xFF);
    EXPECT_EQ(w[21], 0x60); // ATMOVE
}

TEST(JbigProtocol, SpareBitsAfterTheWidthDoNotMatter) {
    Fixture clean, dirty;
    clean.image = makeImage(Pattern::Halftone, 197, 60, 2);
    dirty.image = clean.image;
    dirtyPadding(dirty.image);
    for (Fixture* f : {&clean, &dirty}) {
        f->block.input = f->image.bits.data();
        f->block.width = 197;
        f->block.inputWidth = 197;
        ASSERT_EQ(CMPJDLL(&f->block), kJbigComplete);
    }
    EXPECT_EQ(clean.written(), dirty.written());
}

void WINAPI abandonOutput(JbigCodecBlock* block) {
    ++*static_cast<int*>(block->userContext);
    block->state = kJbigEndNow;
}

TEST(JbigProtocol, CallbackSettingEndNowDropsTheRestButCodingCompletes) {
    Fixture f;
    int calls = 0;
    f.block.outputSize = 40;
    f.block.callback = abandonOutput;
    f.block.userContext = &calls;
    EXPECT_EQ(CMPJDLL(&f.block), kJbigComplete);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.block.rowsCoded, 60u);
    EXPECT_EQ(f.out[40], 0xEE); // nothing beyond the buffer
}

TEST(JbigProtocol, FullBufferWithoutCallbackIsAnError) {
    Fixture f;
    f.block.outputSize = 40;
    EXPECT_EQ(CMPJDLL(&f.block), kJbigError);
    EXPECT_EQ(f.block.state, kJbigError);
    EXPECT_EQ(f.out[40], 0xEE);
}

TEST(JbigProtocol, EndNowFinishesTheImageWithTheLinesCodedSoFar) {
    Fixture f;
    f.block.inputRows = 25;
    ASSERT_EQ(CMPJDLL(&f.block), kJbigMoreLines);
    f.block.state = kJbigEndNow;
    ASSERT_EQ(CMPJDLL(&f.block), kJbigComplete);
    ASSERT_GT(f.block.rowsCoded, 0u);
    ASSERT_LE(f.block.rowsCoded, 25u);
    std::vector<BYTE> bie = f.written();
    for (int i = 0; i < 4; ++i)
        bie[8 + i] = static_cast<BYTE>(f.block.rowsCoded >> (24 - 8 * i));
    std::string diagnostics;
    const auto decoded = decodeWithJbgtopbm(bie, &diagnostics);
    ASSERT_TRUE(decoded) << diagnostics;
    EXPECT_EQ(decoded->height, static_cast<int>(f.block.rowsCoded));
    for (unsigned y = 0; y < f.block.rowsCoded; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(decoded->pixel(x, y), f.image.pixel(x, y));
}

TEST(JbigProtocol, WhitePageWithTypicalPredictionCodesAlmostNothing) {
    const BitImage white = makeImage(Pattern::Blank, 4960, 1000);
    EncodeOptions o;
    o.l0 = 1000;
    const EncodeResult r = encodeImage(white, 0, 1000, o);
    ASSERT_EQ(r.status, kJbigComplete);
    EXPECT_EQ(r.rowsCoded, 1000u);
    EXPECT_LT(r.bie.size(), 40u);
}

TEST(JbigProtocol, InterleavedBlocksCodeAsIfAlone) {
    const BitImage a = makeNoise(403, 620, 300, 133); // ends early when coded alone
    const BitImage b = makeImage(Pattern::Halftone, 333, 300, 1);
    EncodeOptions o;
    o.l0 = 300;
    const EncodeResult aloneA = encodeImage(a, 0, 300, o);
    const EncodeResult aloneB = encodeImage(b, 0, 300, o);

    struct Coder {
        const BitImage& image;
        std::vector<BYTE> out = std::vector<BYTE>(65536);
        std::vector<BYTE> work1, work2, stats = std::vector<BYTE>(kJbigStatisticsBytes);
        JbigCodecBlock block{};
        explicit Coder(const BitImage& img) : image(img), work1(img.stride), work2(img.stride) {
            block.options = 1;
            block.output = out.data();
            block.outputSize = static_cast<DWORD>(out.size());
            block.width = static_cast<WORD>(img.width);
            block.inputWidth = static_cast<WORD>(img.width);
            block.height = 300;
            block.work1 = work1.data();
            block.work2 = work2.data();
            block.work3 = stats.data();
            block.template_ = 2;
            block.tpbon = 1;
            block.l0 = 300;
        }
        void step(int row) {
            if (block.state == kJbigComplete)
                return;
            block.input = image.bits.data() + static_cast<size_t>(row) * image.stride;
            block.inputRows = 1;
            CMPJDLL(&block);
        }
    } ca(a), cb(b);
    for (int row = 0; row < 300; ++row) {
        ca.step(row);
        cb.step(row);
    }
    ASSERT_EQ(ca.block.state, kJbigComplete);
    ASSERT_EQ(cb.block.state, kJbigComplete);
    EXPECT_EQ(ca.block.rowsCoded, aloneA.rowsCoded);
    EXPECT_EQ(cb.block.rowsCoded, aloneB.rowsCoded);
    EXPECT_EQ(std::vector<BYTE>(ca.out.begin(), ca.out.begin() + ca.block.outputLength),
              aloneA.bie);
    EXPECT_EQ(std::vector<BYTE>(cb.out.begin(), cb.out.begin() + cb.block.outputLength),
              aloneB.bie);
}

} // namespace
} // namespace orvia::bicodec::testing

namespace orvia::bicodec::testing {
namespace {

// Output handed over through a small buffer is the same stream, early ends included: the
// encoder keeps the bytes of its latest line boundaries back from the callback. An end far
// back (seed 404 goes back 80 lines to its first double-fetch line end) is out of reach of a
// small buffer; the image then ends at the earliest boundary still held.
TEST(JbigProtocol, SmallBufferWithCallbackGivesTheSameStream) {
    struct Case {
        unsigned seed;
        int density;
        bool tpbon;
        int l0;
        bool withinReach;
    };
    for (const Case& c : {Case{403, 133, true, 300, true}, Case{404, 134, false, 300, false},
                          Case{447, 177, false, 64, true}, Case{431, 161, true, 300, true}}) {
        const BitImage image = makeNoise(c.seed, 620, 300, c.density);
        EncodeOptions large;
        large.tpbon = c.tpbon;
        large.l0 = c.l0;
        large.outputSize = 1 << 20;
        EncodeOptions small = large;
        small.outputSize = 256;
        const EncodeResult a = encodeImage(image, 0, 300, large);
        const EncodeResult b = encodeImage(image, 0, 300, small);
        EXPECT_EQ(a.callbacks, 0);
        EXPECT_GT(b.callbacks, 0);
        EXPECT_LT(a.rowsCoded, 300u) << "seed " << c.seed;
        if (c.withinReach) {
            EXPECT_EQ(a.rowsCoded, b.rowsCoded) << "seed " << c.seed;
            EXPECT_EQ(a.bie, b.bie) << "seed " << c.seed;
        } else {
            EXPECT_LT(a.rowsCoded, b.rowsCoded) << "seed " << c.seed;
            EXPECT_LT(b.rowsCoded, 300u) << "seed " << c.seed;
        }
    }
}

} // namespace
} // namespace orvia::bicodec::testing

namespace orvia::bicodec::testing {
namespace {

TEST(JbigProtocol, ThreadsCodeTheirOwnImagesAtOnce) {
    std::vector<BitImage> images;
    for (unsigned i = 0; i < 4; ++i)
        images.push_back(i % 2 ? makeNoise(403 + i, 620, 300, 133 + static_cast<int>(i))
                               : makeImage(Pattern::Text, 900, 300, i));
    EncodeOptions o;
    o.l0 = 100;
    o.outputSize = 512;
    std::vector<EncodeResult> alone, together(images.size());
    for (const BitImage& image : images)
        alone.push_back(encodeImage(image, 0, 300, o));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i)
        threads.emplace_back([&, i] { together[i] = encodeImage(images[i], 0, 300, o); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(together[i].rowsCoded, alone[i].rowsCoded) << i;
        EXPECT_EQ(together[i].bie, alone[i].bie) << i;
    }
}

} // namespace
} // namespace orvia::bicodec::testing
