// Quarter and half turns against netpbm's pamflip, the negative and the ordered dither.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/zoom.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// A picture of two colours as a 1-bit DIB (white 0, black 1).
BITMAPINFOHEADER* bilevelOf(const Picture& p) {
    BITMAPINFOHEADER* dib = NewPackedDIB(p.width, p.height, 1, 2);
    // Only entry 0 is written, so black for entry 1 rests on the table as NewPackedDIB leaves it.
    DIBColorTable(dib)[0] = {255, 255, 255, 0};
    std::size_t stride = std::size_t(DIBRowBytes(p.width, 1));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Red alone decides, which is enough for pictures whose three samples are equal.
            // Picture row y goes to stored row height - 1 - y because the rows run bottom up, and
            // the leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1. Bits are only ever
            // set, so the block has to start out zero.
            if (p.rgb[std::size_t(3 * (y * p.width + x))] < 128) {
                DIBBitsAddress(dib)[stride * std::size_t(p.height - 1 - y) + std::size_t(x / 8)] |=
                    BYTE(0x80 >> (x % 8));
            }
        }
    }
    return dib;
}

Picture twoColours(int w, int h) {
    Picture p = smoothPicture(w, h);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        // The pixel's index is mixed in so that even flat areas get both colours. Red 10 and green
        // 20 at pixel 1 give 10 + 60 + 7 = 77, remainder 2, hence white; remainders 0 and 1 give
        // black.
        BYTE v = (p.rgb[i] + p.rgb[i + 1] * 3 + i / 3 * 7) % 5 < 2 ? 0 : 255;
        p.rgb[i] = p.rgb[i + 1] = p.rgb[i + 2] = v;
    }
    return p;
}

TEST(Turns, MatchPamflipForEveryDepth) {
    fs::path dir = orvia::testing::makeTempDirectory("turns");
    const struct {
        const char* name;
        int bits;
        int w;
        int h;
    } images[] = {{"bilevel", 1, 37, 21},
                  {"bilevel8", 1, 16, 24},
                  {"nibbles", 4, 13, 7},
                  {"gray", 8, 11, 6},
                  {"rgb", 24, 9, 14}};
    const struct {
        int type;
        const char* flip;
    } turns[] = {{1, "-r270"}, {2, "-r180"}, {3, "-r90"}};
    for (const auto& im : images) {
        Picture p = im.bits == 1   ? twoColours(im.w, im.h)
                    : im.bits == 4 ? blockPicture(im.w, im.h, 16)
                    : im.bits == 8 ? blockPicture(im.w, im.h, 200)
                                   : smoothPicture(im.w, im.h);
        writePpm(dir / "in.ppm", p);
        for (const auto& t : turns) {
            SCOPED_TRACE(std::string(im.name) + " " + t.flip);
            CDIB image;
            BITMAPINFOHEADER* dib = im.bits == 1 ? bilevelOf(p) : dibOf(p, im.bits);
            // The two resolutions differ so that the checks below can tell a quarter turn, which
            // must swap them, from a half turn, which must not.
            RESOLUTION res{200, 100, 2};
            ASSERT_TRUE(image.SetDIBObject(dib, res));
            // The source block is gone before the turn, so the test relies on the image holding
            // its own copy.
            FreeDIBBlock(dib);
            ASSERT_EQ(image.Rotate(t.type), 1);
            std::vector<std::string> pamflip{"pamflip"};
            for (const std::string& option : words(t.flip))
                pamflip.push_back(option);
            pamflip.push_back(dir / "in.ppm");
            ASSERT_EQ(run(pamflip, dir / "want.ppm"), 0);
            EXPECT_EQ(pictureOf(image.GetDIBAddress()), readPnm(dir / "want.ppm"));
            RESOLUTION after = image.GetDIBResolution();
            EXPECT_EQ(after.x, t.type == 2 ? 200 : 100);
            EXPECT_EQ(after.y, t.type == 2 ? 100 : 200);
        }
    }
}

TEST(Turns, FourQuarterTurnsGiveTheImageBack) {
    for (int type : {1, 3}) {
        CDIB image;
        BITMAPINFOHEADER* dib = dibOf(smoothPicture(13, 5), 24);
        RESOLUTION res{300, 300, 2};
        ASSERT_TRUE(image.SetDIBObject(dib, res));
        Picture before = pictureOf(image.GetDIBAddress());
        // The sides go 13 x 5, 5 x 13 and back twice, so the row length changes between 40 and 16
        // bytes at each step. A pixel lost or shifted in any turn would still show at the end.
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(image.Rotate(type), 1);
        }
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), before);
        FreeDIBBlock(dib);
    }
    CDIB empty;
    EXPECT_EQ(empty.Rotate(1), 0);
    EXPECT_EQ(empty.GetErrorInformation(), kErrorNoImage);
    EXPECT_EQ(empty.Rotate(4), 0);
}

TEST(Turns, HalfTurnOfAThirteenPixelRowLeavesNoStrayBits) {
    Picture p = twoColours(13, 3);
    // Only the size of the picture is kept; every pixel becomes white before one is set black.
    p.rgb.assign(p.rgb.size(), 255);
    p.rgb[3 * 12] = p.rgb[3 * 12 + 1] = p.rgb[3 * 12 + 2] = 0; // last pixel of the top row
    CDIB image;
    BITMAPINFOHEADER* dib = bilevelOf(p);
    RESOLUTION res{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(dib, res));
    FreeDIBBlock(dib);
    ASSERT_EQ(image.Rotate(2), 1);
    const BITMAPINFOHEADER* out = image.GetDIBAddress();
    const BYTE* bottom = DIBBitsAddress(out); // the old top row, turned, is now the bottom row
    // Pixel 12 of 13 must land on pixel 0. Reversing the 16 bits of the two bytes alone would put
    // it at bit 3 (0x10); a further shift by the 3 padding bits brings it to 0x80.
    EXPECT_EQ(bottom[0], 0x80);
    EXPECT_EQ(bottom[1], 0x00); // the 3 padding bits of the second byte stay clear
}

TEST(Invert, TableOrPixels) {
    CDIB gray;
    BITMAPINFOHEADER* g = dibOf(blockPicture(6, 4, 30), 8);
    RESOLUTION res{0, 0, 1};
    ASSERT_TRUE(gray.SetDIBObject(g, res));
    // Rows of 6 bytes are padded to 8, so this copies all 32 bytes, padding included. With a
    // colour table the negative must change the table and leave these bytes alone.
    std::vector<BYTE> pixels(DIBBitsAddress(gray.GetDIBAddress()),
                             DIBBitsAddress(gray.GetDIBAddress()) + 8 * 4);
    RGBQUAD first = DIBColorTable(gray.GetDIBAddress())[0];
    ASSERT_EQ(gray.Invert(), 1);
    EXPECT_EQ(DIBColorTable(gray.GetDIBAddress())[0].rgbRed, 255 - first.rgbRed);
    EXPECT_EQ(std::memcmp(pixels.data(), DIBBitsAddress(gray.GetDIBAddress()), pixels.size()), 0);
    FreeDIBBlock(g);

    CDIB rgb;
    BITMAPINFOHEADER* c = dibOf(smoothPicture(5, 3), 24);
    ASSERT_TRUE(rgb.SetDIBObject(c, res));
    Picture before = pictureOf(rgb.GetDIBAddress());
    ASSERT_EQ(rgb.Invert(), 1);
    Picture after = pictureOf(rgb.GetDIBAddress());
    // Without a table the samples themselves are inverted, so each one is compared.
    for (std::size_t i = 0; i < before.rgb.size(); ++i) {
        EXPECT_EQ(after.rgb[i], 255 - before.rgb[i]);
    }
    FreeDIBBlock(c);
    CDIB empty;
    EXPECT_EQ(empty.Invert(), 0);
}

TEST(Dither, BytesGoToTheCubeLevelsByThreshold) {
    int low = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            int t = DitherThreshold(r, c);
            // The levels are multiples of 51. A byte already on a level must stay there at every
            // threshold, while 50, one short of a level, must go up at every one.
            EXPECT_EQ(DitherByte(51, t), 51);
            EXPECT_EQ(DitherByte(255, t), 255);
            EXPECT_EQ(DitherByte(50, t), 51);
            EXPECT_EQ(DitherByte(26, t), t <= 26 ? 51 : 0);
            low += t <= 26;
        }
    }
    // 26 lies about halfway between 0 and 51, so half of the 16 cells must send it up.
    EXPECT_EQ(low, 8);
    CDIB none;
    EXPECT_EQ(none.Dither(), 0);
    EXPECT_EQ(none.GetErrorInformation(), kErrorNoImage);
}

} // namespace
} // namespace orvia::pictlib::test
