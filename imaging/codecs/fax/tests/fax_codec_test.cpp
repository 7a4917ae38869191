// The fax codec's own rules, on bit streams written out by hand: how lines end in each coding,
// what each kind of damage does, and the codes the MMR encoder chooses.
#include "imaging/codecs/fax/fax_decode.h"
#include "imaging/codecs/fax/mmr_encode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvia::codecs::fax {
namespace {

// Bytes from a string of '0' and '1' (spaces ignored), first bit most significant, zero-padded.
std::vector<std::uint8_t> bits(const std::string& text) {
    std::vector<std::uint8_t> out;
    int n = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() |= std::uint8_t(0x80 >> (n % 8));
        ++n;
    }
    return out;
}

struct Page {
    std::uint32_t width;
    std::uint32_t lines;
    std::vector<std::uint8_t> rows;
    std::uint32_t stride() const { return (width + 7) / 8; }
    bool black(std::uint32_t x, std::uint32_t y) const {
        return (rows[y * stride() + x / 8] >> (7 - x % 8)) & 1;
    }
};

Result decodeInto(Page& page, const std::vector<std::uint8_t>& data, Coding coding,
                  bool msbFirst = true) {
    page.rows.assign(std::size_t(page.stride()) * page.lines, 0);
    MemorySource source(data.data(), data.size());
    return decode(source, coding, msbFirst,
                  Rows{page.rows.data(), std::ptrdiff_t(page.stride()), page.width, page.lines});
}

const std::string kEol = "000000000001";
// White 3 "1000", black 2 "11", white 3 "1000": an 8-pixel line with pixels 3 and 4 black.
const std::string kLine = "1000 11 1000";

TEST(FaxDecode, MhWithEolNeedsItAtTheStartAndStopsAtReturnToControl) {
    Page page{8, 5, {}};
    Result notEol = decodeInto(page, bits(kLine + kEol), Coding::MhEol);
    EXPECT_EQ(notEol.status, Status::Damaged);
    EXPECT_STREQ(notEol.fault, "Start is not EOL");

    // Two lines, then the return to control: decoding stops at its second EOL.
    Result result =
        decodeInto(page, bits(kEol + kLine + kEol + kLine + kEol + kEol + kEol), Coding::MhEol);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(3, 1) && page.black(4, 1) && !page.black(5, 1));

    // Fill bits before an EOL are absorbed; a line ended early by EOL is accepted.
    result = decodeInto(page, bits(kEol + "1000 11" + "0000000" + kEol + kLine + kEol + kEol),
                        Coding::MhEol);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(4, 0));
}

TEST(FaxDecode, MakeUpCodeFollowedByEolReadsAsEol) {
    Page page{8, 3, {}};
    // White make-up 64 "11011" then EOL: the line ends there.
    Result result =
        decodeInto(page, bits(kEol + "11011" + kEol + kLine + kEol + kEol), Coding::MhEol);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(3, 1));
}

TEST(FaxDecode, MhWithoutEolStartsEveryLineOnAByte) {
    Page page{12, 2, {}};
    // White 3, black 2, white 7 ("1111"): 10 bits, then six bits of padding to the byte.
    const std::string line = "1000 11 1111";
    Result result = decodeInto(page, bits(line + "111111" + line), Coding::MhNoEol);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(4, 1) && !page.black(5, 1));
    // A run past the width fails.
    Result past = decodeInto(page, bits("1000 11 10011"), Coding::MhNoEol);
    EXPECT_EQ(past.status, Status::Damaged);
    EXPECT_STREQ(past.fault, "line dot count error");
}

TEST(FaxDecode, MrNeedsAOneDimensionalLineFirst) {
    Page page{8, 2, {}};
    EXPECT_EQ(decodeInto(page, bits(kEol + "0" + "1 1"), Coding::Mr).status, Status::Damaged);
    // One-dimensional line, then a two-dimensional one that repeats it (V0, V0, V0: three
    // changes... the line has changes at 3 and 5, then the end).
    Result result =
        decodeInto(page, bits(kEol + "1" + kLine + kEol + "0" + "1 1 1" + kEol + "1" + kEol + "1"),
                   Coding::Mr);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(3, 1) && page.black(4, 1) && !page.black(5, 1) && !page.black(2, 1));
}

TEST(FaxDecode, MmrStopsAtEndOfBlockAndKeepsLinesWhenDataEnd) {
    Page page{8, 6, {}};
    // Line 1: H(white 3, black 2), V0 at the end: pixels 3 and 4 black. Line 2: V0 V0 V0.
    const std::string first = "001 1000 11 1";
    Result result = decodeInto(page, bits(first + "1 1 1" + kEol + kEol + "1 1 1"), Coding::Mmr);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 2u);
    EXPECT_TRUE(page.black(3, 1) && page.black(4, 1));
    // Data that end after one line: the line is kept and the page is not failed.
    result = decodeInto(page, bits(first), Coding::Mmr);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.linesDone, 1u);
    // An undecodable mode code ends the page quietly too.
    result = decodeInto(page, bits(first + "0000001 111"), Coding::Mmr);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_STREQ(result.fault, "Error dimension code");
}

TEST(FaxDecode, MmrTellsAPairPastTheWidthFromOtherOvershoots) {
    // The first line is whole; the second runs past the 8-pixel width, by a horizontal pair
    // (white 3, black 6) or by a vertical mode (VR3 from the end of the line).
    const std::string first = "001 1000 11 1";
    struct Case {
        const char* name;
        std::string secondLine;
        bool inPair;
    } cases[] = {
        {"horizontal pair", "001 1000 0010", true},
        {"vertical mode", "001 1000 11 0000011", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page{8, 4, {}};
        Result result = decodeInto(page, bits(first + c.secondLine), Coding::Mmr);
        EXPECT_EQ(result.status, Status::Ok);
        EXPECT_TRUE(result.cutShort);
        EXPECT_EQ(result.linesDone, 1u);
        EXPECT_EQ(result.pastWidthInPair, c.inPair);
        EXPECT_TRUE(page.black(3, 0) && page.black(4, 0));
    }
}

TEST(FaxDecode, LeastSignificantBitFirstStreamsDecodeTheSame) {
    std::vector<std::uint8_t> data = bits("001 1000 11 1" + kEol + kEol);
    for (auto& b : data) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            r |= std::uint8_t(((b >> i) & 1) << (7 - i));
        b = r;
    }
    Page page{8, 1, {}};
    EXPECT_EQ(decodeInto(page, data, Coding::Mmr, false).linesDone, 1u);
    EXPECT_TRUE(page.black(3, 0));
}

std::string streamOf(const std::vector<std::uint8_t>& lsbFirstBytes) {
    std::string out;
    for (std::uint8_t b : lsbFirstBytes)
        for (int i = 0; i < 8; ++i)
            out += ((b >> i) & 1) ? '1' : '0';
    return out;
}

TEST(MmrEncode, CodesFollowTheModes) {
    // All white: V0 per line, then EOFB, padded to 4 bytes.
    std::vector<std::uint8_t> white(8 * 3, 0);
    auto out = encodeMmr(white.data(), 8, 0, 64, 3, true);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(streamOf(out).substr(0, 27), "111" + kEol + kEol);

    // A black first pixel under a white line: horizontal mode with a white run of 0.
    std::vector<std::uint8_t> row = {0x80};
    out = encodeMmr(row.data(), 1, 0, 8, 1, true);
    EXPECT_EQ(streamOf(out).substr(0, 15), "001"
                                           "00110101"
                                           "010"
                                           "1");
    EXPECT_EQ(out.size() % 4, 0u);

    // A white run of 5000: make-up 2560, make-up 2432, terminating 8.
    std::vector<std::uint8_t> wide((5010 + 7) / 8, 0);
    wide[5000 / 8] = std::uint8_t(0x80 >> (5000 % 8));
    out = encodeMmr(wide.data(), std::ptrdiff_t(wide.size()), 0, 5010, 1, true);
    EXPECT_EQ(streamOf(out).substr(0, 3 + 12 + 12 + 5), "001"
                                                        "000000011111"
                                                        "000000011101"
                                                        "10011");
}

TEST(MmrEncode, RoundTripsThroughTheDecoder) {
    // A busy pattern, and wide rows of long runs whose changes fall just before, on and after
    // the 64-dot steps the encoder skips runs by (and a row that ends inside such a step).
    auto busy = [](std::uint32_t x, std::uint32_t y) {
        return (x * x + y * 3) % 11 < 4 || (x / 9 + y / 5) % 3 == 0 || x % 2 == y % 2;
    };
    auto longRuns = [](std::uint32_t x, std::uint32_t y) {
        static const std::uint32_t kChanges[] = {63, 64, 65, 127, 128, 129, 192, 320, 447, 1000};
        const std::uint32_t shift = y % 3; // some rows move every change by a dot or two
        bool black = y % 4 == 3;           // and some start black
        for (std::uint32_t at : kChanges)
            if (x >= at + shift)
                black = !black;
        return y % 7 == 0 ? false : black; // every seventh row all white
    };
    const struct {
        const char* name;
        std::uint32_t width, height;
        bool (*pattern)(std::uint32_t, std::uint32_t);
        std::uint32_t firstColumn;
        bool zeroIsBlack;
    } cases[] = {
        {"busy", 301, 67, +busy, 0, false},
        {"busy, zero is black", 301, 67, +busy, 0, true},
        {"long runs", 1100, 30, +longRuns, 0, false},
        {"long runs, zero is black", 1100, 30, +longRuns, 0, true},
        {"long runs ending in a step", 1001, 30, +longRuns, 0, false},
        {"long runs from an odd column", 1100, 30, +longRuns, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t stride = (c.firstColumn + c.width + 7) / 8;
        std::vector<std::uint8_t> image(std::size_t(stride) * c.height, 0);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x)
                if (c.pattern(x, y) != c.zeroIsBlack) {
                    const std::uint32_t bit = c.firstColumn + x;
                    image[y * stride + bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
                }
        auto coded =
            encodeMmr(image.data(), stride, c.firstColumn, c.width, c.height, true, c.zeroIsBlack);
        Page page{c.width, c.height, {}};
        Result result = decodeInto(page, coded, Coding::Mmr, false);
        EXPECT_EQ(result.status, Status::Ok);
        EXPECT_EQ(result.linesDone, c.height);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(page.black(x, y), c.pattern(x, y)) << x << "," << y;
    }
}

} // namespace
} // namespace orvia::codecs::fax
