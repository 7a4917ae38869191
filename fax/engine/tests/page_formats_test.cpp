// BMP, PCX and DCX pages, the halftone and DIB palettes, and dithering.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax/engine/palette.h"
#include "fax_page_support.h"
#include "imaging/pictlib/dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace orvia::faxengine::test {
namespace {

namespace fs = std::filesystem;

class PageFormats : public ::testing::Test {
protected:
    void SetUp() override { dir = orvia::testing::makeTempDirectory("page-formats"); }
    fs::path file(const std::string& name) const { return dir / name; }
    fs::path dir;
};

TEST_F(PageFormats, BmpWrittenBlackFirstIsReadWhiteFirstAndLooksTheSame) {
    const Bilevel page = faxLikePage(100, 30, 2);
    CFaxImage holder;
    holder.SetImage(dibOf(page), 300, 300, 2);
    ASSERT_TRUE(holder.StoreBMPFile(file("page.bmp").c_str()));
    const std::vector<std::uint8_t> bytes = readBytes(file("page.bmp"));
    // Pixels per metre for 300 dpi, and black in the first palette entry.
    const std::uint32_t perMetre = bytes[38] | bytes[39] << 8 | bytes[40] << 16;
    // 300 dots per inch divided by 0.0254 metres is 11811.02, stored as 11811. Bytes 38 to 40 are
    // the low bytes of the horizontal resolution, 24 bytes into the header that follows the
    // 14-byte file header.
    EXPECT_EQ(perMetre, 11811u);
    // The 14-byte file header and the 40-byte info header put the first palette entry at offset
    // 54.
    EXPECT_EQ(bytes[54], 0);
    EXPECT_EQ(run({"identify", file("page.bmp")}), 0);

    CFaxImage reader;
    ASSERT_TRUE(reader.OpenDocument(file("page.bmp").c_str(), 1));
    EXPECT_EQ(DIBColorTable(reader.GetImage())[0].rgbRed, 255);
    // The palette order is reversed on reading, so the bits must be inverted with it or the page
    // would come out as a negative.
    EXPECT_TRUE(bilevelOf(reader.GetImage()) == page);
    // 11811 * 0.0254 is 299.9994, so the conversion back has to round; cutting off the fraction
    // would give 299.
    EXPECT_EQ(reader.GetXResolution(), 300);
    EXPECT_EQ(reader.GetResolutionUnit(), 2u);
}

TEST_F(PageFormats, DcxPagesAndTheirLimits) {
    const Bilevel pages[] = {faxLikePage(40, 10, 1), faxLikePage(50, 12, 2),
                             faxLikePage(60, 14, 3)};
    CFaxImage holder;
    // Storing to the same name adds a page to the file, so three calls give a three-page document.
    for (const Bilevel& page : pages) {
        holder.SetImage(dibOf(page), 200, 100, 2);
        ASSERT_TRUE(holder.StoreDCXFile(file("three.dcx").c_str()));
    }
    EXPECT_EQ(run({"identify", file("three.dcx")}), 0);
    // Pages are numbered from 1, so array index i is page i + 1, and page 4 is refused further
    // down.
    for (int i = 0; i < 3; ++i) {
        CFaxImage reader;
        ASSERT_TRUE(reader.OpenDocument(file("three.dcx").c_str(), i + 1)) << i;
        EXPECT_TRUE(bilevelOf(reader.GetImage()) == pages[i]) << i;
        // The vertical resolution differs from the horizontal 200, which shows that the two are
        // not mixed up.
        EXPECT_EQ(reader.GetYResolution(), 100);
    }
    CFaxImage reader;
    EXPECT_FALSE(reader.OpenDocument(file("three.dcx").c_str(), 4));
    std::vector<std::uint8_t> bytes = readBytes(file("three.dcx"));
    bytes[3] = 0; // 0x68B1 still leads the file; the magic is wrong
    writeBytes(file("bad.dcx"), bytes);
    EXPECT_FALSE(reader.OpenDocument(file("bad.dcx").c_str(), 1));
    EXPECT_EQ(reader.GetLastError(), kImageErrorFormat);
}

TEST_F(PageFormats, PcxPagesOfEveryDepth) {
    // A width of 13 leaves padding at the end of the rows in all four depths; at 24 bits, for
    // example, 39 bytes are padded to 40.
    for (int bits : {1, 4, 8, 24}) {
        BITMAPINFOHEADER* dib = CreateDIB(13, 5, bits);
        BYTE* rows = DIBBitsAddress(dib);
        const std::uint32_t stride = DIBStride(13, bits);
        for (std::uint32_t i = 0; i < stride * 5; ++i)
            rows[i] = BYTE(i * 37 + 11);
        if (bits <= 8)
            for (int i = 0; i < (1 << bits); ++i)
                DIBColorTable(dib)[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i), 0};
        // Replaces the two entries set by the loop above with plain white and black.
        if (bits == 1)
            SetBilevelPalette(255, 0, dib);
        // Taken before the DIB is handed to the holder, as the reference for the page read back.
        const Bilevel look = bilevelOf(dib);
        CFaxImage holder;
        holder.SetImage(dib, 150, 150, 2);
        ASSERT_TRUE(holder.StorePCXFile(file("page.pcx").c_str())) << bits;
        CFaxImage reader;
        ASSERT_TRUE(reader.OpenDocument(file("page.pcx").c_str(), 1)) << bits;
        EXPECT_EQ(reader.GetImage()->biBitCount, bits);
        EXPECT_TRUE(bilevelOf(reader.GetImage()) == look) << bits;
    }
}

TEST_F(PageFormats, EightBitPcxOfSixteenColoursOrFewerReadsBackWithItsPalette) {
    // Ten colours in a 256-entry depth: the file needs the 256-colour trailer to be read at all.
    BITMAPINFOHEADER* dib = CreateDIB(21, 7, 8);
    // Ten colours are declared although the depth allows 256; the table is filled for those ten
    // alone.
    dib->biClrUsed = 10;
    // The members of RGBQUAD run blue, green, red. Entry 1, for example, is blue 20, green 248 and
    // red 115.
    for (int i = 0; i < 10; ++i)
        DIBColorTable(dib)[i] = RGBQUAD{BYTE(20 * i), BYTE(255 - 7 * i), BYTE(100 + 15 * i), 0};
    BYTE* rows = DIBBitsAddress(dib);
    const std::uint32_t stride = DIBStride(21, 8);
    for (std::uint32_t y = 0; y < 7; ++y)
        for (std::uint32_t x = 0; x < 21; ++x)
            rows[y * stride + x] = BYTE((x + 3 * y) % 10);
    // What the picture looks like, top row first, as a PPM would hold it.
    std::vector<std::uint8_t> expected;
    // DIB rows are stored bottom first, so counting down from 6 puts the top row first, as in a
    // PPM.
    for (int y = 6; y >= 0; --y)
        for (int x = 0; x < 21; ++x) {
            const RGBQUAD& c = DIBColorTable(dib)[rows[y * stride + x]];
            expected.insert(expected.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
        }
    CFaxImage holder;
    holder.SetImage(dib, 150, 150, 2);
    ASSERT_TRUE(holder.StorePCXFile(file("ten.pcx").c_str()));

    // netpbm reads it to the same colours; so does ImageMagick.
    ASSERT_EQ(run({"pcxtoppm", file("ten.pcx")}, file("ten.ppm")), 0);
    const std::vector<std::uint8_t> ppm = readBytes(file("ten.ppm"));
    ASSERT_GE(ppm.size(), expected.size());
    // The length of a PPM header can vary, so the comparison takes the last 21 * 7 * 3 = 441 bytes
    // of the file.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ppm.end() - expected.size()));
    ASSERT_EQ(run({"convert", file("ten.pcx"), file("magick.ppm")}), 0);
    const std::vector<std::uint8_t> magick = readBytes(file("magick.ppm"));
    ASSERT_GE(magick.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), magick.end() - expected.size()));

    CFaxImage reader;
    ASSERT_TRUE(reader.OpenDocument(file("ten.pcx").c_str(), 1)) << reader.GetLastError();
    const BITMAPINFOHEADER* back = reader.GetImage();
    ASSERT_EQ(back->biBitCount, 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 21; ++x) {
            const RGBQUAD& c = DIBColorTable(back)[DIBBitsAddress(back)[y * stride + x]];
            // Row y of the DIB is row 6 - y of the expected picture, so y = 0 starts at byte 6 *
            // 21 * 3 = 378.
            const std::uint8_t* want = &expected[(std::size_t(6 - y) * 21 + x) * 3];
            ASSERT_EQ((std::array{c.rgbRed, c.rgbGreen, c.rgbBlue}),
                      (std::array{want[0], want[1], want[2]}))
                << x << "," << y;
        }
}

TEST_F(PageFormats, ErrorCellsNeverTakeAnotherThreadsImageLibraryCode) {
    // A BMP cut inside its rows (2007) and a DCX with a wrong magic (2001), opened over and over
    // while another thread keeps failing image-library loads with codes of its own.
    const Bilevel page = faxLikePage(64, 16, 4);
    CFaxImage holder;
    holder.SetImage(dibOf(page), 200, 200, 2);
    ASSERT_TRUE(holder.StoreBMPFile(file("page.bmp").c_str()));
    ASSERT_TRUE(holder.StoreDCXFile(file("page.dcx").c_str()));
    std::vector<std::uint8_t> bytes = readBytes(file("page.bmp"));
    // At one bit a dot, 64 dots make an 8-byte row, so dropping 20 bytes loses two and a half
    // rows.
    bytes.resize(bytes.size() - 20);
    writeBytes(file("cut.bmp"), bytes);
    bytes = readBytes(file("page.dcx"));
    bytes[3] = 0;
    writeBytes(file("bad.dcx"), bytes);
    // Three bytes that begin like a PCX header, which is 128 bytes long, so the load fails early.
    writeBytes(file("bad.pcx"), {0x0A, 0x05, 0x01});

    std::atomic<bool> stop{false};
    std::thread other([&] {
        const std::string missing = file("missing.bmp").string();
        const std::string badPcx = file("bad.pcx").string();
        while (!stop.load()) {
            CDIB image;
            image.LoadDIBObject(missing.c_str(), 1);
            image.LoadDIBObject(badPcx.c_str(), 1);
        }
    });
    // Failures are counted instead of asserted: an ASSERT would return from the test with the
    // other thread still joinable, and destroying such a thread ends the program.
    int wrong = 0;
    for (int i = 0; i < 1500; ++i) {
        CFaxImage reader;
        if (reader.OpenDocument(file("cut.bmp").c_str(), 1) ||
            reader.GetLastError() != kImageErrorDataMissing)
            ++wrong;
        if (reader.OpenDocument(file("bad.dcx").c_str(), 1) ||
            reader.GetLastError() != kImageErrorFormat)
            ++wrong;
        // The same reader failed twice just before, so a successful opening must also clear the
        // error.
        if (!reader.OpenDocument(file("page.dcx").c_str(), 1) ||
            reader.GetLastError() != kImageErrorNone)
            ++wrong;
    }
    // Has to come before the join, because the thread's loop ends on nothing else.
    stop = true;
    other.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Palettes, HalftonePaletteEntries) {
    HPALETTE palette = MakeHalftonePalette();
    ASSERT_NE(palette, nullptr);
    std::vector<PALETTEENTRY> entries(256);
    ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    auto rgb = [&](int i) {
        const PALETTEENTRY& e = entries[std::size_t(i)];
        return std::array<int, 3>{e.peRed, e.peGreen, e.peBlue};
    };
    // The checks trace four ranges: ten entries at the start, the colour cube from 10 to 217,
    // greys from 218 to 245 and ten entries at the end. The cube part has 208 entries, 8 fewer
    // than 6 * 6 * 6; black, blue and white are among those left out.
    EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(9), (std::array<int, 3>{164, 202, 240}));
    EXPECT_EQ(rgb(10), (std::array<int, 3>{0, 0, 51}));       // cube, blue innermost
    EXPECT_EQ(rgb(14), (std::array<int, 3>{0, 51, 0}));       // (0,0,255) left out
    EXPECT_EQ(rgb(217), (std::array<int, 3>{255, 255, 204})); // last of the cube
    EXPECT_EQ(rgb(218), (std::array<int, 3>{9, 9, 9}));
    // 28 greys in steps of 9 run from 9 to 9 + 27 * 9 = 252.
    EXPECT_EQ(rgb(245), (std::array<int, 3>{252, 252, 252}));
    EXPECT_EQ(rgb(246), (std::array<int, 3>{255, 251, 240}));
    EXPECT_EQ(rgb(255), (std::array<int, 3>{255, 255, 255}));
    DeletePalette(palette);

    BITMAPINFOHEADER* colour = CreateDIB(1, 1, 24);
    // A 24-bit DIB has no colour table of its own, so the palette is a fixed cube. The steps at 1,
    // 8 and 64 fit 8 reds, 8 greens and 4 blues, 256 in all.
    HPALETTE cube = CreateDIBPalette(colour);
    ASSERT_EQ(GetPaletteEntries(cube, 0, 256, entries.data()), 256u);
    EXPECT_EQ(entries[1].peRed, 32); // red varies fastest
    EXPECT_EQ(entries[8].peGreen, 32);
    EXPECT_EQ(entries[64].peBlue, 64);
    DeletePalette(cube);
    FreeDIB(colour);
}

TEST(Dither, ChannelsGoToTheSixLevelsByTheBayerThreshold) {
    BITMAPINFOHEADER* dib = CreateDIB(2, 1, 24);
    BYTE* row = DIBBitsAddress(dib);
    // Dot (0, 0): threshold 2. Dot (0, 1): threshold 27.
    const BYTE dots[6] = {0, 128, 255, 26, 27, 51 + 26};
    std::copy(dots, dots + 6, row);
    CFaxImage holder;
    holder.SetImage(dib, 0, 0, 1);
    ASSERT_TRUE(holder.Dither());
    // The address is fetched again from the holder, since dithering may put another DIB in place
    // of the one passed in.
    row = DIBBitsAddress(holder.GetImage());
    // Stored blue, green, red: (255, 128, 0) as red, green, blue becomes (255, 153, 0).
    EXPECT_EQ((std::vector<int>(row, row + 6)), (std::vector<int>{0, 153, 255, 0, 51, 51}));

    BITMAPINFOHEADER* indexed = CreateDIB(1, 1, 8);
    // The pixel is looked up in the palette first. Its green of 128 at dot (0, 0) becomes 153 as
    // in the 24-bit case, and the result is a 24-bit image.
    DIBColorTable(indexed)[7] = RGBQUAD{0, 128, 255, 0};
    DIBBitsAddress(indexed)[0] = 7;
    holder.SetImage(indexed, 0, 0, 1);
    ASSERT_TRUE(holder.Dither());
    EXPECT_EQ(holder.GetImage()->biBitCount, 24);
    EXPECT_EQ(DIBBitsAddress(holder.GetImage())[1], 153);
    // A 1-bit image is refused.
    holder.SetImage(CreateDIB(1, 1, 1), 0, 0, 1);
    EXPECT_FALSE(holder.Dither());
}

} // namespace
} // namespace orvia::faxengine::test
