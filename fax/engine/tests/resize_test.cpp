// Resizing: the spread of repeat counts and block sizes, every routine on small pictures whose
// results are worked out by hand, and the choice ResizeImage makes for each zoom mode.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/resize.h"
#include "fax_page_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace orvia::faxengine::test {
namespace {

// A picture from rows of '#' (black) and '.' (white), top row first.
Bilevel picture(std::initializer_list<const char*> rows) {
    // The width is taken from the last row, so all rows must have the same length.
    Bilevel page;
    page.height = int(rows.size());
    for (const char* row : rows) {
        page.width = int(std::strlen(row));
        for (const char* p = row; *p != '\0'; ++p)
            page.black.push_back(*p == '#');
    }
    return page;
}

// Collects the rows from the top without their padding: a row of 5 one-bit dots gives 1 byte,
// although it occupies 4 in the DIB. Two pictures can then be compared without the filler bytes at
// the row ends.
std::vector<BYTE> bytesOfRows(const BITMAPINFOHEADER* dib) {
    std::vector<BYTE> out;
    // DIBRowFromTop takes a header that is not const. The picture is only read here.
    auto* writable = const_cast<BITMAPINFOHEADER*>(dib);
    const std::size_t rowBytes = (std::size_t(dib->biWidth) * dib->biBitCount + 7) / 8;
    for (LONG y = 0; y < dib->biHeight; ++y) {
        const BYTE* row = DIBRowFromTop(writable, y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

// In the expected counts, extra number k, counted from 0, goes to the first position not below k x
// positions / extras. For 7 positions and 3 extras these marks are 0, 2.33 and 4.67, so positions
// 0, 3 and 5 get one more.
TEST(SpreadCounts, ExtrasGoFromTheFirstPositionOnByTheRunningThreshold) {
    struct Case {
        std::uint32_t positions, base, extras, unit;
        std::vector<std::uint32_t> counts;
    };
    const Case cases[] = {
        {3, 1, 2, 100, {2, 1, 2}},
        {4, 0, 3, 256, {1, 0, 1, 1}},
        {2, 2, 1, 256, {3, 2}},
        {5, 1, 0, 100, {1, 1, 1, 1, 1}},
        {7, 0, 3, 100, {1, 0, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpreadCounts(c.positions, c.base, c.extras, c.unit), c.counts)
            << c.positions << " " << c.extras;
    // A page-sized case in which rounding could lose or add an extra. Exactly 89 rows must get 3
    // instead of 2, which makes 1100 x 2 + 89 = 2289 rows in all.
    const std::vector<std::uint32_t> rows = SpreadCounts(1100, 2, 89, 100);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 3u), 89);
    EXPECT_EQ(rows[0], 3u);
}

using Routine = std::function<BITMAPINFOHEADER*(const BITMAPINFOHEADER*, LONG, LONG)>;

// The expected picture also gives the target size, so a case needs no separate width and height.
TEST(BilevelRoutines, SmallPicturesWorkedOutByHand) {
    struct Case {
        const char* name;
        Routine routine;
        Bilevel source;
        Bilevel expected;
    };
    // Shrinking 5 × 2 to 2 × 1: the dot blocks are dots 0-2 and 3-4; the row block is both
    // rows, whose first row in memory is the bottom one.
    const Bilevel shrinkSource = picture({"....#", "..#.."});
    // Enlarging two rows to five repeats the lower one three times, because the extra goes to the
    // first row in memory. For the shrink source, mode 0 takes single dots and misses both black
    // ones. Mode 1 looks along the bottom row and finds the dot in the first block, and mode 2
    // searches both rows and finds the two. From 8 to 3 the blocks are dots 0-2, 3-4 and 5-7.
    const Case cases[] = {
        {"enlarge 3 to 5", EnlargeBilevel, picture({"#.#"}), picture({"##.##"})},
        {"enlarge rows", EnlargeBilevel, picture({"#.", ".#"}),
         picture({"#.", "#.", ".#", ".#", ".#"})},
        {"enlarge to the same size", EnlargeBilevel, shrinkSource, shrinkSource},
        {"zoom mode 0", ShrinkBilevelSample, shrinkSource, picture({".."})},
        {"zoom mode 1", ShrinkBilevelOrRow, shrinkSource, picture({"#."})},
        {"zoom mode 2", ShrinkBilevelOrBlock, shrinkSource, picture({"##"})},
        {"zoom mode 2 over 8 to 3", ShrinkBilevelOrBlock, picture({"..#....#"}), picture({"#.#"})},
    };
    for (const Case& c : cases) {
        // The same picture has opposite bits in the two colour orders. A routine that took a set
        // bit for black without asking the colour table would fail in one of them.
        for (bool blackFirst : {false, true}) {
            BITMAPINFOHEADER* source = dibOf(c.source, blackFirst);
            BITMAPINFOHEADER* result = c.routine(source, c.expected.width, c.expected.height);
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_TRUE(bilevelOf(result) == c.expected)
                << c.name << (blackFirst ? " (black first)" : "");
            FreeDIB(result);
            FreeDIB(source);
        }
    }
}

TEST(BilevelRoutines, GreyLevelsFollowTheShareOfBlackDots) {
    struct Case {
        Bilevel source;
        LONG width, height;
        std::vector<BYTE> levels;
    };
    // The first two levels are the white dots times 256 / block size, rounded down before
    // multiplying: 5 x 42 = 210 for the 3 x 2 block and 3 x 64 = 192 for the 2 x 2 block. Half
    // black gives 8 x 16 = 128.
    const Case cases[] = {
        {picture({"....#", "..#.."}), 2, 1, {210, 192}},              // 1 of 6, 1 of 4
        {picture({"##..", "##..", "..##", "..##"}), 1, 1, {128}},     // 8 of 16
        {picture({"#####", "#####", "#####", "#####"}), 1, 1, {0}},   // 20 of 20: black
        {picture({"#....", ".....", ".....", "....."}), 1, 1, {243}}, // 255 - 256 / 20
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER* source = dibOf(c.source);
        BITMAPINFOHEADER* grey = ShrinkBilevelToGray(source, c.width, c.height);
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(grey->biBitCount, 8);
        EXPECT_EQ(bytesOfRows(grey), c.levels);
        EXPECT_EQ(DIBColorTable(grey)[200].rgbRed, 200); // ascending ramp for a white-first page
        FreeDIB(grey);
        FreeDIB(source);
    }
    BITMAPINFOHEADER* blackFirst = dibOf(picture({"#..."}), true);
    // One black dot in a block of four gives 1 x 64 = 64. Entry 64 of the descending ramp is 255 -
    // 64 = 191, a light grey next to the 192 that a white-first page gets for the same share.
    BITMAPINFOHEADER* grey = ShrinkBilevelToGray(blackFirst, 1, 1);
    // The bits count white here; the descending ramp shows the level the other way round.
    EXPECT_EQ(bytesOfRows(grey), std::vector<BYTE>{64});
    EXPECT_EQ(DIBColorTable(grey)[64].rgbRed, 191);
    FreeDIB(grey);
    FreeDIB(blackFirst);
}

TEST(ColourRoutines, DotsRepeatedAndSampled) {
    // These depths store a dot differently: half a byte, one byte and three bytes. The dots hold
    // the values 1 to 5, so a result shows directly which source dots it was taken from.
    for (int bits : {4, 8, 24}) {
        BITMAPINFOHEADER* source = CreateDIB(5, 1, bits);
        for (int x = 0; x < 5; ++x) {
            BYTE* row = DIBBitsAddress(source);
            // At 4 bits the left dot of a pair is the high half of the byte, so even positions are
            // shifted by 4. The value is ORed in to keep the neighbour already written.
            if (bits == 4)
                row[x / 2] = BYTE(row[x / 2] | (x + 1) << (x % 2 != 0 ? 0 : 4));
            else if (bits == 8)
                row[x] = BYTE(x + 1);
            else
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = BYTE(x + 1);
        }
        // Reads the first row in memory back into plain numbers. At 24 bits the middle byte stands
        // for the dot, since all three were set alike.
        auto valuesOf = [bits](const BITMAPINFOHEADER* dib) {
            std::vector<int> values;
            const BYTE* row = DIBBitsAddress(dib);
            for (LONG x = 0; x < dib->biWidth; ++x)
                values.push_back(bits == 4   ? (row[x / 2] >> (x % 2 != 0 ? 0 : 4)) & 15
                                 : bits == 8 ? row[x]
                                             : row[3 * x + 1]);
            return values;
        };
        BITMAPINFOHEADER* shrunk = ShrinkColor(source, 2, 1);
        // Five dots shrink to two as blocks 0-2 and 3-4, and the first dot of each block is taken:
        // values 1 and 4.
        EXPECT_EQ(valuesOf(shrunk), (std::vector<int>{1, 4})) << bits;
        BITMAPINFOHEADER* grown = EnlargeColor(source, 7, 2);
        EXPECT_EQ(valuesOf(grown), (std::vector<int>{1, 1, 2, 3, 4, 4, 5}))
            << bits; // extras at dots 0 and 3
        FreeDIB(shrunk);
        FreeDIB(grown);
        FreeDIB(source);
    }
}

TEST(ResizeImage, ChoosesByDirectionDepthAndZoomMode) {
    const Bilevel page = faxLikePage(64, 32, 4);
    // Factor 0.5 in zoom mode 2: black when any dot of the 2 × 2 block is.
    CFaxImage holder;
    holder.SetImage(dibOf(page), 200, 200, 2);
    holder.SetZoomMode(2);
    // A factor other than 0 sets the size by itself, here 64 x 32 to 32 x 16. The later calls pass
    // 0 and give width and height instead.
    ASSERT_TRUE(holder.ResizeImage(0.5, 0, 0));
    const Bilevel half = bilevelOf(holder.GetImage());
    ASSERT_EQ(half.width, 32);
    ASSERT_EQ(half.height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(half.at(x, y), page.at(2 * x, 2 * y) || page.at(2 * x + 1, 2 * y) ||
                                         page.at(2 * x, 2 * y + 1) || page.at(2 * x + 1, 2 * y + 1))
                << x << "," << y;

    // The same size only records the shown size.
    BITMAPINFOHEADER* before = holder.GetImage();
    ASSERT_TRUE(holder.ResizeImage(0, 32, 16));
    // Comparing the pointers shows that no new picture was made, which equal content alone would
    // not prove.
    EXPECT_EQ(holder.GetImage(), before);
    EXPECT_EQ(holder.GetShowKind(), 1u);

    // One side grows and the other shrinks: enlarged, then shrunk by the zoom mode.
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        CFaxImage mixed;
        mixed.SetImage(dibOf(page), 200, 200, 2);
        mixed.SetZoomMode(mode);
        // From 64 x 32 to 100 x 20 the width grows while the height shrinks, so neither an
        // enlarging nor a shrinking routine can do it alone.
        ASSERT_TRUE(mixed.ResizeImage(0, 100, 20)) << mode;
        EXPECT_EQ(mixed.GetImageSize().cx, 100);
        // Mode 3 turns black and white into grey levels, so the held page changes from 1 to 8 bits
        // per dot.
        EXPECT_EQ(mixed.GetImage()->biBitCount, mode == 3 ? 8 : 1);
        BITMAPINFOHEADER* source = dibOf(page);
        // The intermediate picture has the target width and the old height, which leaves the
        // second step to shrink the rows alone.
        BITMAPINFOHEADER* wide = EnlargeBilevel(source, 100, 32);
        // Indexed by the zoom mode, so the order of the entries matters.
        const Routine shrink[] = {ShrinkBilevelSample, ShrinkBilevelOrRow, ShrinkBilevelOrBlock,
                                  ShrinkBilevelToGray};
        BITMAPINFOHEADER* expected = shrink[mode](wide, 100, 20);
        EXPECT_EQ(bytesOfRows(mixed.GetImage()), bytesOfRows(expected)) << mode;
        FreeDIB(expected);
        FreeDIB(wide);
        FreeDIB(source);
    }

    CFaxImage refused;
    EXPECT_FALSE(refused.ResizeImage(0, 10, 10)); // nothing held
    refused.SetImage(dibOf(page), 200, 200, 2);
    // One past the last of the four modes tried above.
    refused.SetZoomMode(4);
    EXPECT_FALSE(refused.ResizeImage(0, 10, 10));
    refused.SetImage(CreateDIB(8, 8, 8), 200, 200, 2);
    // 8 x 8 to 16 x 4 would widen the page and lower it at the same time.
    EXPECT_FALSE(refused.ResizeImage(0, 16, 4)); // colour pages do not grow one way only
    // The refusal has left the page in place, and growing in both directions then works on it.
    ASSERT_TRUE(refused.ResizeImage(0, 16, 16));
    EXPECT_EQ(refused.GetImage()->biBitCount, 8);
    EXPECT_EQ(refused.GetImageSize().cx, 16);
}

} // namespace
} // namespace orvia::faxengine::test
