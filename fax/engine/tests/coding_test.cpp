// The holder's own coding entries: T.6 output as the fax line sees it, coded pages in memory,
// pages wider than the old encoder's 20 000-dot lists, and finding the next dot of a colour.
#include "fax/engine/bit_scan.h"
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax_page_support.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvia::faxengine::test {
namespace {

TEST(EncodeT6, AllWhiteRowsAreOneV0EachThenEofb) {
    const Bilevel white{40, 8, std::vector<std::uint8_t>(40 * 8, 0)};
    BITMAPINFOHEADER* dib = dibOf(white);
    CFaxImage holder;
    std::vector<BYTE> coded;
    const std::uint32_t strideBits = DIBStride(40, 1) * 8;
    ASSERT_EQ(holder.EncodeT6(DIBRowFromTop(dib, 0), strideBits, 0, 0, 40, 8, coded), 4u);
    // Eight 1 bits, then EOL EOL, first bit in the least significant bit of each byte.
    EXPECT_EQ(coded, (std::vector<BYTE>{0xFF, 0x00, 0x08, 0x80}));
    FreeDIB(dib);
}

TEST(EncodeT6, PartOfAnImageFromAStartDotAndRow) {
    const Bilevel page = faxLikePage(300, 40, 8);
    BITMAPINFOHEADER* dib = dibOf(page);
    CFaxImage holder;
    std::vector<BYTE> coded;
    const std::uint32_t strideBits = DIBStride(300, 1) * 8;
    holder.EncodeT6(DIBRowFromTop(dib, 0), strideBits, 13, 5, 200, 30, coded);
    BITMAPINFOHEADER* back = holder.DecodeFaxData(coded.data(), coded.size(), 200, 30, 3, FALSE);
    ASSERT_NE(back, nullptr) << GetImageError();
    const Bilevel part = bilevelOf(back);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(part.at(x, y), page.at(x + 13, y + 5)) << x << "," << y;
    FreeDIB(back);
    FreeDIB(dib);
}

TEST(DecodeFaxData, KindsAndRefusals) {
    const Bilevel page = faxLikePage(64, 6, 2);
    std::vector<BYTE> rows;
    for (int y = 0; y < 6; ++y)
        for (int b = 0; b < 8; ++b) {
            BYTE v = 0;
            for (int k = 0; k < 8; ++k)
                v = BYTE(v << 1 | page.at(b * 8 + k, y));
            rows.push_back(v);
        }
    CFaxImage holder;
    BITMAPINFOHEADER* plain = holder.DecodeFaxData(rows.data(), rows.size(), 64, 6, 0, TRUE);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(bilevelOf(plain) == page);
    FreeDIB(plain);
    // Rows missing at the end: the rows there are kept, and the damage is reported.
    ClearImageError();
    BITMAPINFOHEADER* cut = holder.DecodeFaxData(rows.data(), rows.size() - 1, 64, 6, 0, TRUE);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(GetImageError(), kImageErrorCorrupt);
    Bilevel kept = bilevelOf(cut);
    EXPECT_TRUE(std::equal(page.black.begin(), page.black.begin() + 5 * 64, kept.black.begin()));
    FreeDIB(cut);
    // An unknown kind and sizes out of range are refused.
    SetImageError(0);
    EXPECT_EQ(holder.DecodeFaxData(rows.data(), rows.size(), 64, 6, 4, TRUE), nullptr);
    EXPECT_EQ(GetImageError(), kImageErrorCorrupt);
    EXPECT_EQ(holder.DecodeFaxData(rows.data(), rows.size(), 0, 6, 3, TRUE), nullptr);
    EXPECT_EQ(holder.DecodeFaxData(rows.data(), rows.size(), 70000, 6, 3, TRUE), nullptr);
    // A T.4 page whose first code is not EOL.
    const BYTE run[] = {0x98, 0x00};
    EXPECT_EQ(holder.DecodeFaxData(run, sizeof(run), 64, 6, 1, TRUE), nullptr);
    EXPECT_STREQ(holder.GetDecodeMessage(), "");
}

TEST(WidePages, WiderThanTwentyThousandDotsStoreAndReadBack) {
    const auto dir = orvia::testing::makeTempDirectory("wide");
    const Bilevel page = faxLikePage(30000, 6, 4);
    CFaxImage holder;
    holder.SetImage(dibOf(page), 400, 400, 2);
    ASSERT_TRUE(holder.StorePage((dir / "wide.tif").c_str()));
    EXPECT_EQ(run({"tiffinfo", "-D", dir / "wide.tif"}), 0);
    CFaxImage reader;
    ASSERT_EQ(reader.LoadPage((dir / "wide.tif").c_str(), 1), 0);
    EXPECT_TRUE(bilevelOf(reader.GetImage()) == page);
}

TEST(PageEditing, InsertingTheHeldPage) {
    const auto dir = orvia::testing::makeTempDirectory("insert");
    const Bilevel first = faxLikePage(64, 8, 1), second = faxLikePage(64, 8, 2),
                  held = faxLikePage(64, 8, 3);
    CFaxImage holder;
    for (const Bilevel* p : {&first, &second}) {
        holder.SetImage(dibOf(*p), 200, 200, 2);
        ASSERT_TRUE(holder.StorePage((dir / "two.tif").c_str()));
    }
    holder.SetImage(dibOf(held), 200, 100, 2);
    const BYTE text[] = "held page";
    holder.SetDocument(text, sizeof(text));
    for (DWORD position : {0u, 2u, 3u}) {
        const auto out = dir / ("out" + std::to_string(position) + ".tif");
        ASSERT_TRUE(holder.TIFFInsertImage((dir / "two.tif").c_str(), position, out.c_str()))
            << position << " " << holder.GetLastError();
        CFaxImage reader;
        ASSERT_EQ(reader.GetPageCount(out.c_str()), 3);
        const int at = position < 2 ? 1 : int(position);
        ASSERT_EQ(reader.LoadPage(out.c_str(), at), 0);
        EXPECT_TRUE(bilevelOf(reader.GetImage()) == held) << position;
        EXPECT_EQ(reader.GetYResolution(), 100);
        int length = 0;
        EXPECT_NE(reader.GetDocument(length), nullptr);
    }
    ASSERT_TRUE(holder.TIFFDivideFile((dir / "out2.tif").c_str(), 2, (dir / "a.tif").c_str(),
                                      (dir / "b.tif").c_str()));
    EXPECT_EQ(holder.GetPageCount((dir / "a.tif").c_str()), 1);
    EXPECT_EQ(holder.GetPageCount((dir / "b.tif").c_str()), 2);
    EXPECT_FALSE(
        holder.TIFFDeletePage((dir / "missing.tif").c_str(), nullptr, (dir / "c.tif").c_str()));
    EXPECT_EQ(holder.GetLastError(), 1002u);
}

TEST(BitScan, NextBlackAndWhiteDotWithinTheLimit) {
    struct Case {
        std::vector<BYTE> row;
        std::uint32_t offset;
        std::int32_t start, limit;
        std::int32_t black, white;
    };
    const Case cases[] = {
        // Start inside a byte: the dots before it do not count.
        {{0xF0, 0x00}, 0, 2, 15, 2, 4},
        {{0xF0, 0x00}, 0, 5, 15, 16, 5},
        // No change within the limit, though one follows just past it.
        {{0x00, 0x01}, 0, 0, 13, 14, 0},
        {{0xFF, 0xFE}, 0, 0, 13, 0, 14},
        // A change exactly at the limit is found.
        {{0x00, 0x01}, 0, 0, 15, 15, 0},
        {{0xFF, 0xFF, 0xC0}, 0, 3, 16, 3, 17},
        {{0xFF, 0xFF, 0x7F}, 0, 3, 16, 3, 16},
        // Positions count from the offset; whole white bytes are passed.
        {{0xFF, 0x00, 0x00, 0x10}, 3, 5, 28, 24, 5},
        {{0x1F, 0xFF, 0xFF, 0xEF}, 3, 0, 28, 0, 24},
        // A start past the limit.
        {{0xFF}, 0, 6, 5, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "offset " << c.offset << " start " << c.start << " limit " << c.limit
                     << " first byte " << int(c.row[0]));
        EXPECT_EQ(FindNextBlackBit(c.row.data(), c.offset, c.start, c.limit), c.black);
        EXPECT_EQ(FindNextWhiteBit(c.row.data(), c.offset, c.start, c.limit), c.white);
    }
}

} // namespace
} // namespace orvia::faxengine::test
