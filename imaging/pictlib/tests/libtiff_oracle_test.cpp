// Codings the libtiff tools cannot be asked for, written by libtiff itself (linked by this
// test only, as an oracle): Modified Huffman without EOL (TIFF compression 2), in both fill
// orders and in strips.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>

namespace orvia::pictlib::test {
namespace {

// Packs a two-colour picture into 1-bit rows, lets libtiff write it in four layouts (two fill
// orders, one strip or strips of 7 rows) and expects the loader to give the same picture each
// time.
TEST(LibtiffOracle, ModifiedHuffmanWithoutEolDecodes) {
    const int width = 203, height = 45;
    Picture source = blockPicture(width, height, 2);
    // 203 pixels need (203 + 7) / 8 = 26 bytes, which is 208 bits; the last 5 bits of a row stay 0
    // and so white.
    std::vector<std::uint8_t> rows(std::size_t((width + 7) / 8) * height, 0);
    // Only black pixels set a bit, which suits the white-is-zero photometric tag set below. The
    // pixel at x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of its row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (source.rgb[(std::size_t(y) * width + x) * 3] == 0)
                rows[std::size_t(y) * ((width + 7) / 8) + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    auto dir = orvia::testing::makeTempDirectory("rle");
    for (int fill : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB})
        for (int rowsPerStrip : {height, 7}) {
            SCOPED_TRACE(fill * 1000 + rowsPerStrip);
            auto path = (dir / "rle.tif").string();
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_FILLORDER, uint16_t(fill));
            // With 7 rows a strip the 45 rows give six full strips and a last one of 3 rows, so
            // the reader must cope with a short final strip.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(TIFFWriteScanline(tif, &rows[std::size_t(y) * ((width + 7) / 8)], uint32_t(y)), 1);
            // Closing flushes the last strip and writes the directory, so the file can only be
            // loaded after this.
            TIFFClose(tif);
            CDIB image;
            ASSERT_TRUE(image.LoadDIBObject(path.c_str(), 1)) << image.GetErrorInformation();
            EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
        }
}

} // namespace
} // namespace orvia::pictlib::test
