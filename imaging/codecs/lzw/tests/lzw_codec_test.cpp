// The LZW codec: code streams written out by hand for the decoder's cases, and round trips
// through the table resets and width changes.
#include "imaging/codecs/lzw/lzw.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvia::codecs::lzw {
namespace {

// Codes of the given widths packed most significant bit first.
std::vector<std::uint8_t> pack(const std::vector<std::pair<int, int>>& codes) {
    std::vector<std::uint8_t> out;
    std::uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc = (acc << width) | std::uint32_t(code);
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(acc >> bits));
        }
    }
    if (bits > 0)
        out.push_back(std::uint8_t(acc << (8 - bits)));
    return out;
}

Status decodeBytes(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out,
                   std::size_t rowBytes, std::uint32_t rows) {
    out.assign(rowBytes * rows, 0);
    MemorySource source(data.data(), data.size());
    return decode(source, out.data(), std::ptrdiff_t(rowBytes), rowBytes, rows);
}

TEST(LzwDecode, CodeEqualToTheNextOneIsThePreviousStringAndItsFirstByte) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(decodeBytes(pack({{256, 9}, {'a', 9}, {258, 9}, {257, 9}}), out, 3, 1), Status::Ok);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{'a', 'a', 'a'}));
}

TEST(LzwDecode, DamagedStreamsFail) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(decodeBytes(pack({{'a', 9}, {257, 9}}), out, 4, 1),
              Status::Damaged); // no Clear first
    EXPECT_EQ(decodeBytes(pack({{256, 9}, {'a', 9}, {300, 9}, {257, 9}}), out, 4, 1),
              Status::Damaged); // beyond next
    EXPECT_EQ(decodeBytes(pack({{256, 9}, {'a', 9}}), out, 4, 1),
              Status::Damaged); // ends without EOI
    // End of Information before the rows are full is not damage.
    EXPECT_EQ(decodeBytes(pack({{256, 9}, {'a', 9}, {257, 9}}), out, 4, 1), Status::Ok);
}

TEST(LzwDecode, RowsAreFinishedWholeWhereTheDataEnd) {
    // Two rows of 4 bytes, differenced; the data end after two bytes of the first. That row
    // keeps what it held beyond them and is undifferenced whole; the second is not touched.
    const std::vector<std::uint8_t> data = pack({{256, 9}, {1, 9}, {1, 9}, {257, 9}});
    std::vector<std::uint8_t> out = {0, 0, 5, 0, 9, 9, 9, 9};
    MemorySource source(data.data(), data.size());
    EXPECT_EQ(decode(source, out.data(), 4, 4, 2, RowFinish::Undifferenced), Status::Ok);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 7, 7, 9, 9, 9, 9}));

    // RGB to BGR, the rows bottom-up.
    const std::vector<std::uint8_t> rgb =
        pack({{256, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {257, 9}});
    std::vector<std::uint8_t> dib(8, 0);
    MemorySource rgbSource(rgb.data(), rgb.size());
    EXPECT_EQ(decode(rgbSource, dib.data() + 4, -4, 3, 2, RowFinish::Bgr), Status::Ok);
    EXPECT_EQ(dib, (std::vector<std::uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));
}

TEST(LzwEncode, OneSignificantByteARowCodesOnlyThatByte) {
    // Rows 4 bytes apart of which only the first counts.
    std::vector<std::uint8_t> rows = {7, 99, 99, 99, 8, 99, 99, 99, 9, 99, 99, 99};
    auto coded = encode(rows.data(), 4, 1, 3);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(decodeBytes(coded, out, 1, 3), Status::Ok);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 8, 9}));
}

TEST(LzwEncode, RoundTripsThroughWidthChangesAndResets) {
    // A long run of one value (strings grow by one byte a code, so the table fills and is
    // reset), then varied data.
    std::vector<std::uint8_t> data(9'000'000, 'x');
    for (std::size_t i = 0; i < 300000; ++i)
        data.push_back(std::uint8_t((i * 2654435761u) >> 13));
    auto coded = encode(data.data(), 1000, 1000, std::uint32_t(data.size() / 1000));
    std::vector<std::uint8_t> out;
    ASSERT_EQ(decodeBytes(coded, out, 1000, std::uint32_t(data.size() / 1000)), Status::Ok);
    EXPECT_EQ(out, data);
    // The first code is Clear in 9 bits.
    EXPECT_EQ(coded[0], 0x80);
}

} // namespace
} // namespace orvia::codecs::lzw
