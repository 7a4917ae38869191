// TIFF page files: what the page reader accepts and refuses, the damaged pages it keeps and
// reports, appending pages and page editing.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax_page_support.h"
#include "imaging/pictlib/dib.h"
#include "platform/testing/test_support.h"
#include "tiff_builder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace orvia::faxengine::test {
namespace {

namespace fs = std::filesystem;

// A page written by libtiff itself, for the codings its command-line tools do not offer.
void writeWithLibtiff(const fs::path& path, const Bilevel& page, int compression, int fillOrder,
                      int rowsPerStrip = 0) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // The assertions here return from this helper only, not from the test that called it, so
    // callers still have to check that the page loads.
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
    // With no strip height given, the whole page is one strip; 16 on a 40-row page gives strips of
    // 16, 16 and 8 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip > 0 ? rowsPerStrip : page.height);
    std::vector<std::uint8_t> row((page.width + 7) / 8);
    for (int y = 0; y < page.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        // Dot x is bit 7 - x % 8 of byte x / 8, so dot 10 sets 0x20 in byte 1. Under the
        // white-is-zero photometric a set bit is black. The bits are packed the same way for both
        // fill orders, as libtiff reverses the written bytes itself.
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y))
                row[x / 8] = std::uint8_t(row[x / 8] | (0x80 >> (x % 8)));
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
    }
    TIFFClose(tif);
}

// Each test starts with a fresh temporary directory and a 40-row page of 1001 dots. That width
// leaves one dot in the last byte of a row, so padding bits are in play throughout.
class TiffPages : public ::testing::Test {
protected:
    void SetUp() override {
        dir = orvia::testing::makeTempDirectory("tiff-pages");
        page = faxLikePage(1001, 40, 3);
    }
    fs::path file(const std::string& name) const { return dir / name; }

    // The strip of a G4 or G3 page coded by tiffcp, for building damaged files around it.
    std::vector<std::uint8_t> codedStrip(const char* compression, int rows) {
        Bilevel part = page;
        part.height = rows;
        // The dots are stored row by row, one element each, so shortening the vector keeps the top
        // rows.
        part.black.resize(std::size_t(part.width) * rows);
        writePbm(file("part.pbm"), part);
        EXPECT_EQ(run({"pamtotiff", "-none", "-miniswhite", file("part.pbm")}, file("part.tif")),
                  0);
        EXPECT_EQ(run({"tiffcp", "-c", compression, file("part.tif"), file("part-coded.tif")}), 0);
        // Only strip 0 is read back, so the coded file must hold all the rows in one strip; with
        // more strips the result would be just the top of the page.
        TIFF* tif = TIFFOpen(file("part-coded.tif").c_str(), "r");
        std::vector<std::uint8_t> strip(TIFFRawStripSize(tif, 0));
        TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
        TIFFClose(tif);
        return strip;
    }

    // Everything a one-strip page needs except the strip itself, which the caller adds. A
    // compression of 0 leaves tag 259 out. RowsPerStrip equals the height, and photometric 0 makes
    // white zero.
    static TiffBuilder bilevelPage(int width, int height, int compression) {
        TiffBuilder tiff;
        tiff.entry(256, 4, 1, width);
        tiff.entry(257, 4, 1, height);
        tiff.entry(258, 3, 1, 1);
        if (compression != 0)
            tiff.entry(259, 3, 1, compression);
        tiff.entry(262, 3, 1, 0);
        tiff.entry(278, 4, 1, height);
        tiff.rational(282, 204, 1);
        tiff.rational(283, 196, 1);
        return tiff;
    }

    // The error is kept apart from ok because a damaged page can load and still report a code. The
    // image stays empty when the load fails.
    struct Read {
        bool ok;
        DWORD error;
        Bilevel image;
    };
    Read readFile(const std::vector<std::uint8_t>& bytes, int pageNumber = 1) {
        // The name is the same for each call, so the file holds the latest case; the damage test
        // opens it again by that name after this returns.
        writeBytes(file("case.tif"), bytes);
        CFaxImage holder;
        int result = holder.LoadPage(file("case.tif").c_str(), pageNumber);
        Read read{result == 0, holder.GetLastError(), {}};
        if (read.ok)
            read.image = bilevelOf(holder.GetImage());
        return read;
    }

    fs::path dir;
    Bilevel page;
};

TEST_F(TiffPages, ModifiedHuffmanPagesInBothFillOrders) {
    for (int fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB}) {
        // Strips of 16 rows make the reader join three of them, the last one only 8 rows high.
        writeWithLibtiff(file("mh.tif"), page, COMPRESSION_CCITTRLE, fillOrder, 16);
        CFaxImage holder;
        ASSERT_EQ(holder.LoadPage(file("mh.tif").c_str(), 1), 0) << holder.GetLastError();
        EXPECT_TRUE(bilevelOf(holder.GetImage()) == page) << "fill order " << fillOrder;
    }
}

TEST_F(TiffPages, FillOrdersReadTheSameHereAndInTheImageLibrary) {
    writePbm(file("page.pbm"), page);
    ASSERT_EQ(run({"pamtotiff", "-none", "-miniswhite", file("page.pbm")}, file("page.tif")), 0);
    // The "-r 7" variant splits the 40 rows into five strips of 7 and a last one of 5, so bit
    // reversal is also tried across strip borders.
    const char* variants[] = {
        "-c none",          "-c none -f lsb2msb", "-c none -f lsb2msb -r 7",
        "-c g3 -f lsb2msb", "-c g4 -f lsb2msb",   "-c g3:2d -f lsb2msb",
    };
    for (const char* options : variants) {
        SCOPED_TRACE(options);
        std::vector<std::string> tiffcp{"tiffcp"};
        // The options are split at spaces because run() takes one element for each argument.
        std::istringstream words(options);
        for (std::string word; words >> word;)
            tiffcp.push_back(word);
        tiffcp.insert(tiffcp.end(), {file("page.tif"), file("variant.tif")});
        ASSERT_EQ(run(tiffcp), 0);
        CFaxImage holder;
        ASSERT_EQ(holder.LoadPage(file("variant.tif").c_str(), 1), 0) << holder.GetLastError();
        EXPECT_TRUE(bilevelOf(holder.GetImage()) == page);
        // The same file goes through the second reader, and both results are compared with the
        // source page rather than with each other, so a mistake common to both would still show.
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(file("variant.tif").c_str(), 1));
        EXPECT_TRUE(bilevelOf(image.GetDIBAddress()) == page);
    }
}

// Rows from the top that equal the page's.
int rowsKept(const Bilevel& image, const Bilevel& page) {
    int y = 0;
    // The comparison uses the page's width and height for both pictures. The image must therefore
    // be as wide as the page and at least as high; a taller one is fine, and its extra rows are
    // not looked at.
    while (y < page.height && std::equal(page.black.begin() + std::ptrdiff_t(y) * page.width,
                                         page.black.begin() + std::ptrdiff_t(y + 1) * page.width,
                                         image.black.begin() + std::ptrdiff_t(y) * page.width))
        ++y;
    return y;
}

bool whiteFrom(const Bilevel& image, int row) {
    // A row equal to the height gives an empty range and true, which is what a page damaged in its
    // last row needs when called with kept + 1.
    return std::all_of(image.black.begin() + std::ptrdiff_t(row) * image.width, image.black.end(),
                       [](std::uint8_t b) { return b == 0; });
}

TEST_F(TiffPages, DamagedOrCutPagesKeepTheRowsBeforeTheDamage) {
    const std::vector<std::uint8_t> g4 = codedStrip("g4", 40);
    const std::vector<std::uint8_t> g3 = codedStrip("g3", 40);
    auto cutAt = [](const std::vector<std::uint8_t>& strip, std::size_t length) {
        return std::vector<std::uint8_t>(strip.begin(), strip.begin() + std::ptrdiff_t(length));
    };
    auto zeroedFrom = [](std::vector<std::uint8_t> strip, std::size_t from, std::size_t count) {
        // The count is limited to the bytes that are left, so passing the strip's own size zeroes
        // it to the end. The strip is taken by value, which leaves g4 and g3 whole for the check
        // after the cases.
        std::fill_n(strip.begin() + std::ptrdiff_t(from), std::min(count, strip.size() - from), 0);
        return strip; // runs of zeros are no valid code
    };
    // An 8-dot page by hand: a whole first row (H, white 3 "1000", black 2 "11", then V0), then
    // a second row that runs past the width, in a horizontal pair (H, white 3, black 6 "0010")
    // or by a vertical mode (H, white 3, black 2, VR3 "0000011"). Bits from the top of each byte.
    const std::vector<std::uint8_t> pairPast{0x31, 0xCC, 0x10}; // 0011000111 0011000 0010
    // Both strips begin with the ten bits 0011000111 of the good row. In the second row pairPast
    // reaches 3 + 6 = 9 dots of 8. In verticalPast the row stands at dot 5 when VR3 is read; the
    // row above has no further change, so the reference is the row end at 8 and the result is 11.
    const std::vector<std::uint8_t> verticalPast{0x31, 0xCC, 0x60, 0xC0};
    // The second row is white here, yet the case must keep exactly one row. That holds only if the
    // reader leaves the dots it decoded before the damage, the black pair at 3 and 4, in the
    // damaged row.
    const Bilevel small{8, 2, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    // The source is held by reference, so it has to outlive the cases, as page and small do.
    // leastRowsKept is a lower bound, not the exact count.
    struct Case {
        const char* name;
        const Bilevel& source;
        int compression;
        std::vector<std::uint8_t> strip;
        bool loads;
        int leastRowsKept;
    };
    // The two overruns differ in outcome: past the width by a vertical mode the page loads with
    // its first row, by a horizontal pair it is refused although that row was whole. The T.4
    // strips without a leading EOL are refused too.
    const Case cases[] = {
        {"T.6 cut in half", page, 4, cutAt(g4, g4.size() / 2), true, 10},
        {"T.4 cut in half", page, 3, cutAt(g3, g3.size() / 2), true, 10},
        {"T.6 with invalid codes", page, 4, zeroedFrom(g4, g4.size() / 3, 8), true, 5},
        {"T.6 received with a bad tail", page, 4, zeroedFrom(g4, g4.size() * 3 / 4, g4.size()),
         true, 12},
        {"T.4 received with a bad tail", page, 3, zeroedFrom(g3, g3.size() * 3 / 4, g3.size()),
         true, 12},
        {"T.6 vertical mode past the width", small, 4, verticalPast, true, 1},
        {"T.6 horizontal pair past the width", small, 4, pairPast, false, 0},
        {"T.4 not starting with EOL", page, 3, {0x98, 0x00, 0x00}, false, 0},
        {"T.4 without data", page, 3, {0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder tiff = bilevelPage(c.source.width, c.source.height, c.compression);
        tiff.strip(c.strip);
        Read read = readFile(tiff.build());
        EXPECT_EQ(read.ok, c.loads);
        EXPECT_EQ(read.error, kImageErrorCorrupt); // the caller learns of the damage either way
        if (!read.ok)
            continue;
        // Row number kept is the damaged one. It may hold a part of its dots, so it is neither
        // compared with the source nor required to be white.
        const int kept = rowsKept(read.image, c.source);
        EXPECT_GE(kept, c.leastRowsKept);
        EXPECT_LT(kept, c.source.height);
        // Past the row the damage stopped, the page is white.
        EXPECT_TRUE(whiteFrom(read.image, kept + 1));

        // A received fax with such a page opens, with the rows it has and the damage reported.
        CFaxImage holder;
        EXPECT_TRUE(holder.OpenDocument(file("case.tif").c_str(), 1));
        EXPECT_EQ(holder.GetLastError(), kImageErrorCorrupt);
        // Opening as a document must keep the same number of rows as loading the page did.
        EXPECT_EQ(rowsKept(bilevelOf(holder.GetImage()), c.source), kept);
    }
    // The whole strips themselves are fine, and no damage is reported.
    for (auto [compression, strip] : {std::pair{4, g4}, std::pair{3, g3}}) {
        TiffBuilder tiff = bilevelPage(page.width, 40, compression);
        tiff.strip(strip);
        Read read = readFile(tiff.build());
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.error, kImageErrorNone);
        EXPECT_TRUE(read.image == page);
    }
}

// Two damaged files with different decoder messages are loaded over and over on two threads. If
// the message lived in state shared by the threads, one load would sooner or later return the
// other file's text.
TEST_F(TiffPages, TheDecodeMessageIsThePagesOwnOnEveryThread) {
    auto writePage = [&](const char* name, int compression, std::vector<std::uint8_t> strip) {
        TiffBuilder tiff = bilevelPage(page.width, page.height, compression);
        tiff.strip(strip);
        writeBytes(file(name), tiff.build());
        return file(name);
    };
    const fs::path noEol = writePage("no-eol.tif", 3, {0x98, 0x00, 0x00});
    // An 8-dot T.4 page whose first line runs past the width: EOL, white 3, black 6.
    TiffBuilder pastTiff = bilevelPage(8, 2, 3);
    // The bits are 000000000001 for EOL, 1000 for white 3 and 0010 for black 6: 9 dots on a line
    // of 8.
    pastTiff.strip({0x00, 0x18, 0x20, 0x00});
    writeBytes(file("past.tif"), pastTiff.build());
    const fs::path past = file("past.tif");
    auto messageOf = [](const fs::path& path) {
        CFaxImage holder;
        holder.LoadPage(path.c_str(), 1);
        return std::string(holder.GetDecodeMessage());
    };
    const std::string first = messageOf(noEol), second = messageOf(past);
    EXPECT_EQ(first, "Start is not EOL\n");
    EXPECT_EQ(second, "line dot count error\n");
    // The thread check can detect a mix-up only while the two texts differ.
    ASSERT_NE(first, second);

    // Both threads add to this count, so it is atomic; it is read after both have been joined.
    std::atomic<int> wrong{0};
    auto load = [&](const fs::path& path, const std::string& expected) {
        for (int i = 0; i < 400; ++i)
            if (messageOf(path) != expected)
                ++wrong;
    };
    std::thread a(load, noEol, first), b(load, past, second);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Colour and grey LZW pages with and without the horizontal predictor, written by libtiff,
// and uncompressed colour: the engine's rows are the picture's, in BGR order for colour.
TEST_F(TiffPages, LzwColourAndGreyPagesWithThePredictor) {
    const int width = 37, height = 9;
    struct Case {
        int samples, compression, predictor;
    };
    // The predictor of the uncompressed case is never written, as the tag is set for LZW only.
    for (const Case c : {Case{3, COMPRESSION_LZW, 2}, Case{3, COMPRESSION_LZW, 1},
                         Case{1, COMPRESSION_LZW, 2}, Case{3, COMPRESSION_NONE, 1}}) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples, compression " +
                     std::to_string(c.compression) + ", predictor " + std::to_string(c.predictor));
        std::vector<std::uint8_t> picture(std::size_t(width) * height * c.samples);
        // Neighbouring samples differ, so a missed predictor step or swapped channels change the
        // result. Byte 8, for example, is (296 + 11) ^ 1 = 306, stored as 50.
        for (std::size_t i = 0; i < picture.size(); ++i)
            picture[i] = std::uint8_t((i * 37 + (i / 7) * 11) ^ (i >> 3));
        TIFF* tif = TIFFOpen(file("colour.tif").c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     c.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The compression has to be set before the predictor, because libtiff knows the predictor
        // tag only once the LZW codec is in place.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
        if (c.compression == COMPRESSION_LZW)
            TIFFSetField(tif, TIFFTAG_PREDICTOR, c.predictor);
        // Nine rows make strips of 4, 4 and 1, and the predictor starts afresh on each row.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
        // libtiff differences the row it is given in place: it gets a copy.
        for (int y = 0; y < height; ++y) {
            std::vector<std::uint8_t> row(picture.begin() + std::ptrdiff_t(y) * width * c.samples,
                                          picture.begin() +
                                              std::ptrdiff_t(y + 1) * width * c.samples);
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0), 1);
        }
        TIFFClose(tif);

        CFaxImage holder;
        ASSERT_EQ(holder.LoadPage(file("colour.tif").c_str(), 1), 0) << holder.GetLastError();
        const BITMAPINFOHEADER* dib = holder.GetImage();
        ASSERT_EQ(dib->biBitCount, 8 * c.samples);
        for (int y = 0; y < height; ++y) {
            // The helper counts rows from the top, whichever way the bitmap stores them. Its rows
            // are padded to four bytes, 111 to 112 for colour, and the loop below stops before the
            // padding.
            const BYTE* row = DIBRowFromTop(const_cast<BITMAPINFOHEADER*>(dib), y);
            const std::uint8_t* want = picture.data() + std::size_t(y) * width * c.samples;
            // In colour, byte 3 is compared with sample 3 - 0 + 2 = 5 and byte 4 with sample 4 - 1
            // + 1 = 4, so green stays in place.
            for (int x = 0; x < width * c.samples; ++x) {
                // Colour rows are BGR: sample 0 and 2 of each pixel change places.
                int from = c.samples == 3 ? x - x % 3 + (2 - x % 3) : x;
                ASSERT_EQ(row[x], want[from]) << x << "," << y;
            }
        }
    }
}

TEST_F(TiffPages, RtcBeforeTheLastRowEndsThePageWithWhiteRows) {
    Bilevel top = page;
    top.height = 25;
    top.black.resize(std::size_t(page.width) * 25);
    writePbm(file("top.pbm"), top);
    // The option keeps the 1001 dots of the picture; otherwise the tool would fit the rows to a
    // standard fax width and they would not match the directory. The tool closes its output with
    // the RTC.
    ASSERT_EQ(run({"pbmtog3", "-nofixedwidth", file("top.pbm")}, file("top.g3")), 0);
    // The directory claims 40 rows while the data code 25, so the last 15 must come out white.
    TiffBuilder tiff = bilevelPage(page.width, 40, 3);
    tiff.strip(readBytes(file("top.g3")));
    Read read = readFile(tiff.build());
    ASSERT_TRUE(read.ok) << read.error;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < page.width; ++x)
            ASSERT_EQ(read.image.at(x, y), y < 25 && page.at(x, y)) << x << "," << y;
}

TEST_F(TiffPages, BlackIsZeroCodedPageShowsBlackWhereTheDataCodeBlack) {
    const std::vector<std::uint8_t> g4 = codedStrip("g4", 40);
    // Bits per sample, rows per strip and resolution are left out, so the reader has to fall back
    // on defaults: one bit, and a single strip for the whole page.
    TiffBuilder tiff;
    tiff.entry(256, 4, 1, page.width);
    tiff.entry(257, 4, 1, 40);
    tiff.entry(259, 3, 1, 4);
    // Photometric 1 says that 0 is black. The strip is the one a white-is-zero page would carry,
    // and the picture must be the same; the difference shows in the colour table, whose first
    // entry is black.
    tiff.entry(262, 3, 1, 1);
    tiff.strip(g4);
    writeBytes(file("biz.tif"), tiff.build());
    CFaxImage holder;
    ASSERT_EQ(holder.LoadPage(file("biz.tif").c_str(), 1), 0);
    EXPECT_EQ(DIBColorTable(holder.GetImage())[0].rgbRed, 0); // black first
    EXPECT_TRUE(bilevelOf(holder.GetImage()) == page);
}

// A page may claim far more rows than its few bytes code: the rows the data reach read as
// coded, the row the data end in keeps what was decoded of it, and every row below is white.
TEST_F(TiffPages, BlackIsZeroPageTallerThanItsDataIsWhiteBelowTheData) {
    const std::vector<std::uint8_t> g4 = codedStrip("g4", 40);
    const std::vector<std::uint8_t> half(g4.begin(), g4.begin() + std::ptrdiff_t(g4.size() / 2));
    // Only 40 of these rows are coded, which leaves 5960 for the reader to fill.
    const int claimed = 6000;
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& strip;
        DWORD error;
    } cases[] = {
        {"whole strip", g4, kImageErrorNone},
        {"strip cut in half", half, kImageErrorCorrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiffBuilder tiff;
        tiff.entry(256, 4, 1, page.width);
        tiff.entry(257, 4, 1, claimed);
        tiff.entry(259, 3, 1, 4);
        tiff.entry(262, 3, 1, 1);
        tiff.strip(c.strip);
        Read read = readFile(tiff.build());
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.error, c.error);
        ASSERT_EQ(read.image.height, claimed);
        // Just the top 40 rows are compared here, although the image has 6000.
        const int kept = rowsKept(read.image, page);
        if (c.error == kImageErrorNone)
            EXPECT_EQ(kept, page.height);
        else
            EXPECT_GE(kept, 10);
        if (kept < page.height) {
            // The row the data end in: the page's dots up to where the data stop, white after,
            // with the dots it got kept (this cut falls inside a row that has black).
            int x = 0, black = 0;
            // This row differs from the page's somewhere, or it would have counted as kept, so x
            // stops before the width. Counting the black dots passed on the way proves that a part
            // of the row was really decoded and not just left white.
            for (; x < page.width && read.image.at(x, kept) == page.at(x, kept); ++x)
                black += page.at(x, kept);
            EXPECT_GT(black, 0);
            for (; x < page.width; ++x)
                ASSERT_FALSE(read.image.at(x, kept)) << x;
        }
        EXPECT_TRUE(whiteFrom(read.image, kept + 1));
    }
}

TEST_F(TiffPages, RefusedDirectories) {
    // Two uncompressed rows of (1001 + 7) / 8 = 126 bytes, 252 in all, enough for the width and
    // height given below.
    const std::vector<std::uint8_t> rows(((1001 + 7) / 8) * 2, 0);
    struct Case {
        const char* name;
        std::function<void(TiffBuilder&)> change;
        DWORD error;
    };
    // Each change is applied to a directory that has only a width and a height. The first adds
    // nothing: a page without a Compression tag is refused, although TIFF gives the tag a default
    // of 1.
    const Case cases[] = {
        {"no Compression tag", [](TiffBuilder& t) {}, kImageErrorCompression},
        {"Compression 7", [](TiffBuilder& t) { t.entry(259, 3, 1, 7); }, kImageErrorCompression},
        {"XResolution denominator 0",
         [](TiffBuilder& t) {
             t.entry(259, 3, 1, 1);
             // The entry itself is well formed; dividing by its second number is what cannot be
             // done.
             t.rational(282, 204, 0);
         },
         kImageErrorCorrupt},
        {"T.4 uncompressed mode",
         [](TiffBuilder& t) {
             t.entry(259, 3, 1, 3);
             // Bit 1 of this tag, T4Options, announces uncompressed mode, hence the value 2.
             t.entry(292, 4, 1, 2);
         },
         kImageErrorCompression},
        {"strip list beyond the file",
         [](TiffBuilder& t) {
             t.entry(259, 3, 1, 1);
             // The list would take 5000 * 4 = 20000 bytes from offset 8, far past the end of this
             // small file.
             t.entry(273, 4, 5000, 8);
         },
         kImageErrorDataMissing},
    };
    for (const Case& c : cases) {
        TiffBuilder tiff;
        tiff.entry(256, 4, 1, 1001);
        tiff.entry(257, 4, 1, 2);
        c.change(tiff);
        // This case brings its own tag 273, and strip() would add a second one. The case is picked
        // by its name, so the two strings must stay equal.
        if (std::string(c.name) != "strip list beyond the file")
            tiff.strip(rows);
        Read read = readFile(tiff.build());
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
    // Sizes a 16-bit field would wrap.
    for (std::uint32_t width : {70000u, 65536u + 1001u}) {
        TiffBuilder tiff;
        // Cut to 16 bits, 70000 would become 4464 and 65536 + 1001 would become 1001, both
        // ordinary widths, so the full value has to be judged.
        tiff.entry(256, 4, 1, width);
        tiff.entry(257, 4, 1, 2);
        tiff.entry(259, 3, 1, 4);
        tiff.strip({0, 0, 0, 0});
        Read read = readFile(tiff.build());
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error, kImageErrorFormat);
    }
}

TEST_F(TiffPages, PaletteMapLargerThanTheDepthIsCut) {
    TiffBuilder tiff;
    tiff.entry(256, 4, 1, 4);
    tiff.entry(257, 4, 1, 1);
    tiff.entry(258, 3, 1, 4);
    tiff.entry(259, 3, 1, 1);
    tiff.entry(262, 3, 1, 3);
    std::vector<std::uint8_t> map;
    // The map holds all reds, then all greens, then all blues, as 16-bit values. Each is written
    // low byte first with i in the high byte, the part that survives in an 8-bit colour.
    for (int i = 0; i < 3 * 256; ++i) { // 256 colours for a 4-bit page
        map.push_back(0);
        map.push_back(std::uint8_t(i));
    }
    tiff.entryData(320, 3, 3 * 256, map);
    // Four pixels of four bits: colours 0, 1, 2 and 3.
    tiff.strip({0x01, 0x23});
    writeBytes(file("map.tif"), tiff.build());
    CFaxImage holder;
    ASSERT_EQ(holder.LoadPage(file("map.tif").c_str(), 1), 0) << holder.GetLastError();
    EXPECT_EQ(holder.GetImage()->biBitCount, 4);
    EXPECT_EQ(DIBColorTable(holder.GetImage())[3].rgbRed, 3);
    // Blue of colour 3 is value 2 * 256 + 3 = 515, whose low eight bits are 3. A reader that took
    // the planes to be 16 long, as the depth suggests, would look at value 35 instead and fail
    // here.
    EXPECT_EQ(DIBColorTable(holder.GetImage())[3].rgbBlue, std::uint8_t(512 + 3));
}

TEST_F(TiffPages, AppendingLinksPagesAndKeepsTheEarlierOnes) {
    const fs::path doc = file("doc.tif");
    Bilevel second = faxLikePage(1001, 40, 9);
    CFaxImage holder;
    holder.SetImage(dibOf(page), 204, 98, 2);
    const BYTE text[] = "private area of the document";
    // sizeof counts the closing zero, so the stored length is 29, not 28.
    ASSERT_TRUE(holder.SetDocument(text, sizeof(text)));
    ASSERT_TRUE(holder.StorePage(doc.c_str()));
    // A copy of the file as it stood with one page, to compare with after the second is added.
    const std::vector<std::uint8_t> first = readBytes(doc);
    holder.SetImage(dibOf(second), 204, 196, 2);
    ASSERT_TRUE(holder.StorePage(doc.c_str()));
    const std::vector<std::uint8_t> both = readBytes(doc);
    // The first page's bytes stay; only its next-directory link changed.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += first[i] != both[i];
    EXPECT_LE(differing, 4u);
    // The description is the first data of a new file, at offset 8.
    EXPECT_EQ(std::memcmp(both.data() + 8, text, sizeof(text)), 0);

    EXPECT_EQ(holder.GetPageCount(doc.c_str()), 2);
    CFaxImage reader;
    ASSERT_EQ(reader.LoadPage(doc.c_str(), 2), 0);
    EXPECT_TRUE(bilevelOf(reader.GetImage()) == second);
    // The first page was stored with 98, so 196 shows that the resolution comes from the second
    // page's own directory.
    EXPECT_EQ(reader.GetYResolution(), 196);
    int length = 0;
    // The text was set once, before the first page was stored; it must be found from page 2 as
    // well.
    ASSERT_NE(reader.GetDocument(length), nullptr);
    EXPECT_EQ(length, int(sizeof(text)));
    // Asking past the end of a sound chain fails without an error code, which is how callers tell
    // a missing page from a damaged file.
    EXPECT_EQ(reader.LoadPage(doc.c_str(), 3), -1);
    EXPECT_EQ(reader.GetLastError(), 0u);
}

TEST_F(TiffPages, AppendingToABigEndianFileFailsAndLeavesItAlone) {
    TiffBuilder tiff = bilevelPage(8, 1, 1);
    tiff.strip({0xFF});
    const std::vector<std::uint8_t> bytes = tiff.build(true);
    writeBytes(file("mm.tif"), bytes);
    CFaxImage holder;
    holder.SetImage(dibOf(page), 204, 98, 2);
    // The refusal has to come before anything is written, as the file is then compared byte for
    // byte.
    EXPECT_FALSE(holder.StorePage(file("mm.tif").c_str()));
    EXPECT_EQ(readBytes(file("mm.tif")), bytes);
}

TEST_F(TiffPages, DeletingAPageKeepsTheOthersInOrder) {
    const Bilevel pages[] = {faxLikePage(64, 8, 1), faxLikePage(64, 8, 2), faxLikePage(64, 8, 3)};
    CFaxImage holder;
    for (const Bilevel& p : pages) {
        holder.SetImage(dibOf(p), 200, 200, 2);
        ASSERT_TRUE(holder.StorePage(file("three.tif").c_str()));
    }
    // Page numbers count from 1 and the 0 closes the list, as no length is passed. Removing page 2
    // takes out pages[1], so pages[2] moves up to second place.
    const DWORD list[] = {2, 0};
    ASSERT_TRUE(holder.TIFFDeletePage(file("three.tif").c_str(), list, file("two.tif").c_str()));
    ASSERT_EQ(holder.GetPageCount(file("two.tif").c_str()), 2);
    ASSERT_EQ(holder.LoadPage(file("two.tif").c_str(), 2), 0);
    EXPECT_TRUE(bilevelOf(holder.GetImage()) == pages[2]);
}

TEST_F(TiffPages, DirectoryChainThatLoopsEnds) {
    TiffBuilder tiff = bilevelPage(8, 1, 1);
    tiff.strip({0xFF});
    std::vector<std::uint8_t> bytes = tiff.build();
    // Point the directory's next link at itself.
    const std::uint32_t directory = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    // build() ends the file with the next-directory link, so the last four bytes are the ones to
    // change.
    const std::size_t link = bytes.size() - 4;
    for (int i = 0; i < 4; ++i)
        bytes[link + i] = std::uint8_t(directory >> (8 * i));
    writeBytes(file("loop.tif"), bytes);
    CFaxImage holder;
    // The one directory is counted once, and the count ends although the link never becomes 0.
    EXPECT_EQ(holder.GetPageCount(file("loop.tif").c_str()), 1);
    // A page past the loop is damage (2003); a page past the end of a whole chain is only
    // missing, with no code.
    EXPECT_EQ(holder.LoadPage(file("loop.tif").c_str(), 5), -1);
    EXPECT_EQ(holder.GetLastError(), kImageErrorCorrupt);
    // The same page with its link still 0, to set a chain that ends against one that loops.
    writeBytes(file("short.tif"), tiff.build());
    EXPECT_EQ(holder.LoadPage(file("short.tif").c_str(), 5), -1);
    EXPECT_EQ(holder.GetLastError(), kImageErrorNone);
    {
        using CFile = CFaxImage::CFile;
        CFile source, destination;
        ASSERT_TRUE(source.Open(file("loop.tif").c_str(), CFile::modeRead));
        ASSERT_TRUE(
            destination.Open(file("out.tif").c_str(), CFile::modeCreate | CFile::modeReadWrite));
        // AppendTIFFPage tells the two apart in its result as well: -1 for the loop, and 1 without
        // a code for a page the chain does not have.
        EXPECT_EQ(holder.AppendTIFFPage(source, destination, 5), -1);
        EXPECT_EQ(holder.GetLastError(), kImageErrorCorrupt);
        source.Close();
        ASSERT_TRUE(source.Open(file("short.tif").c_str(), CFile::modeRead));
        EXPECT_EQ(holder.AppendTIFFPage(source, destination, 5), 1);
        EXPECT_EQ(holder.GetLastError(), kImageErrorNone);
    }
    holder.SetImage(dibOf(page), 204, 98, 2);
    // A new page is linked from the last directory, and a chain that loops has none.
    EXPECT_FALSE(holder.StorePage(file("loop.tif").c_str()));
}

// Copying pages between open files, checked with libtiff's tools on a three-page file that
// tiffcp made (G4, several strips per page).
class TiffPageCopy : public TiffPages {
protected:
    void SetUp() override {
        // The base must run first: it makes the directory that file() builds its paths in.
        TiffPages::SetUp();
        three = file("three.tif");
        // Strips of 16 rows give each 40-row page three strips, so copying has to move a list of
        // offsets and not just one.
        std::vector<std::string> tiffcp{"tiffcp", "-c", "g4", "-r", "16"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = faxLikePage(300, 40, unsigned(20 + i));
            const fs::path pbm = file("p" + std::to_string(i) + ".pbm");
            const fs::path tif = file("p" + std::to_string(i) + ".tif");
            writePbm(pbm, pages[i]);
            ASSERT_EQ(run({"pamtotiff", "-none", "-miniswhite", pbm}, tif), 0);
            tiffcp.push_back(tif);
        }
        tiffcp.push_back(three);
        ASSERT_EQ(run(tiffcp), 0);
    }
    static bool open(CFaxImage::CFile& f, const fs::path& path, bool create) {
        using CFile = CFaxImage::CFile;
        // Create together with no-truncate makes the file if it is absent and otherwise keeps its
        // contents. Without the second flag each append would wipe the pages already there.
        UINT mode = create ? CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate
                           : CFile::modeRead | CFile::shareDenyNone;
        return f.Open(path.c_str(), mode) != FALSE;
    }
    // Both files are opened anew for each call, so a series of appends works from what is on disk.
    // The result is 0 for a copied page, 1 for a page the source lacks and -1 for a failure. The
    // page parameter hides the fixture's member of that name.
    int append(const fs::path& source, const fs::path& destination, int page,
               DWORD* error = nullptr) {
        CFaxImage::CFile in, out;
        EXPECT_TRUE(open(in, source, false));
        EXPECT_TRUE(open(out, destination, true));
        CFaxImage holder;
        const int result = holder.AppendTIFFPage(in, out, page);
        if (error != nullptr)
            *error = holder.GetLastError();
        return result;
    }
    // Splits a file and compares its pages, as libtiff decodes them, with the expected pages of
    // the three.
    void expectPages(const fs::path& path, const std::vector<int>& expected) {
        // Each page is checked twice, through libtiff's tools and through the engine's own reader,
        // so a file that only the engine can read does not pass.
        CFaxImage holder;
        ASSERT_EQ(holder.GetPageCount(path.c_str()), int(expected.size()));
        const std::string prefix = path.stem().string() + "-";
        // The prefix comes from the file's own name, so splitting several files in one test does
        // not mix their parts.
        ASSERT_EQ(run({"tiffsplit", path, dir / prefix}), 0);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // tiffsplit names its parts with three letters, aaa, aab and so on. Only the last one
            // is varied here, which is enough for 26 pages.
            const fs::path part = file(prefix + "aa" + char('a' + i) + ".tif");
            const fs::path pbm = file(prefix + std::to_string(i) + ".pbm");
            ASSERT_EQ(run({"tifftopnm", part}, pbm), 0);
            // The expected numbers count from 1, the array from 0.
            EXPECT_TRUE(readPbm(pbm) == pages[expected[i] - 1]) << "page " << i + 1;
            ASSERT_EQ(holder.LoadPage(path.c_str(), int(i) + 1), 0);
            EXPECT_TRUE(bilevelOf(holder.GetImage()) == pages[expected[i] - 1]);
        }
        EXPECT_EQ(run({"tiffinfo", path}), 0);
    }

    Bilevel pages[3];
    fs::path three;
};

TEST_F(TiffPageCopy, AppendingAPageToAnEmptyAndToAFullDocument) {
    // The destination does not exist yet, so the append must also produce a valid header and make
    // this page the first of the chain.
    ASSERT_EQ(append(three, file("new.tif"), 2), 0);
    expectPages(file("new.tif"), {2});

    // p0.tif is page 1 of the three, so adding pages 2 and 3 must give the whole document in
    // order.
    ASSERT_EQ(run({"tiffcp", "-c", "g4", file("p0.tif"), file("full.tif")}), 0);
    ASSERT_EQ(append(three, file("full.tif"), 2), 0);
    ASSERT_EQ(append(three, file("full.tif"), 3), 0);
    expectPages(file("full.tif"), {1, 2, 3});

    // A big-endian source is turned into the destination's little-endian order.
    ASSERT_EQ(run({"tiffcp", "-B", three, file("mm.tif")}), 0);
    // Page 3 is the last, so the reader has to follow two big-endian links before it copies
    // anything.
    ASSERT_EQ(append(file("mm.tif"), file("from-mm.tif"), 3), 0);
    expectPages(file("from-mm.tif"), {3});
}

TEST_F(TiffPageCopy, AppendingAMissingPageOrToABigEndianDocument) {
    fs::copy_file(file("p0.tif"), file("one.tif"));
    const std::vector<std::uint8_t> before = readBytes(file("one.tif"));
    // The odd starting value shows that the 0 expected next was really stored by the call.
    DWORD error = 99;
    EXPECT_EQ(append(three, file("one.tif"), 4, &error), 1);
    EXPECT_EQ(error, 0u);
    // Pages count from 1, and 0 is treated as a page that is not there, not as a failure.
    EXPECT_EQ(append(three, file("one.tif"), 0, &error), 1);
    EXPECT_EQ(readBytes(file("one.tif")), before);

    ASSERT_EQ(run({"tiffcp", "-B", file("p0.tif"), file("mm.tif")}), 0);
    const std::vector<std::uint8_t> mm = readBytes(file("mm.tif"));
    // Here the destination is at fault: it is refused with a code and, as the comparison below
    // checks, left unchanged.
    EXPECT_EQ(append(three, file("mm.tif"), 2, &error), -1);
    EXPECT_EQ(error, 2001u);
    EXPECT_EQ(readBytes(file("mm.tif")), mm);

    // The 42 and the directory offset are valid; only the two byte-order letters are wrong.
    writeBytes(file("junk.tif"), {'X', 'Y', 42, 0, 8, 0, 0, 0});
    // A good page goes in first, so the destination is a sound file and the next failure can come
    // only from the source.
    EXPECT_EQ(append(three, file("new.tif"), 2, &error), 0);
    EXPECT_EQ(append(file("junk.tif"), file("new.tif"), 1, &error), -1);
    EXPECT_EQ(error, 2001u);

    // A source cut inside page 2's directory.
    std::vector<std::uint8_t> cut = readBytes(three);
    CFaxImage::CFile in;
    ASSERT_TRUE(open(in, three, false));
    BYTE header[8];
    ASSERT_EQ(in.Read(header, 8), 8u);
    in.Close();
    const std::uint32_t first = header[4] | header[5] << 8 | header[6] << 16 | header[7] << 24;
    const std::size_t entries = cut[first] | cut[first + 1] << 8;
    // The link follows the 2-byte entry count and 12 bytes for each entry; with 15 entries it
    // would be 182 bytes after the start of the directory.
    const std::size_t link = first + 2 + entries * 12;
    const std::uint32_t second =
        cut[link] | cut[link + 1] << 8 | cut[link + 2] << 16 | std::uint32_t(cut[link + 3]) << 24;
    // This guards the resize below, which must shorten the file and not extend it.
    ASSERT_LT(second, cut.size());
    // One byte of page 2's directory is left, half of its entry count. Asking for page 3 forces
    // the walk through it, and the result must be a failure with a code, not the 1 of a missing
    // page.
    cut.resize(second + 1);
    writeBytes(file("cut.tif"), cut);
    EXPECT_EQ(append(file("cut.tif"), file("other.tif"), 3, &error), -1);
    EXPECT_EQ(error, 2007u);
}

TEST_F(TiffPageCopy, APageWithoutStripsOrOfAnUnknownCodingIsNotAppended) {
    TiffBuilder noStrips = bilevelPage(8, 1, 1);
    // Both strip tags are present but hold no elements, so there is no image data to copy.
    noStrips.entry(273, 4, 0, 0);
    noStrips.entry(279, 4, 0, 0);
    writeBytes(file("no-strips.tif"), noStrips.build());
    DWORD error = 0;
    EXPECT_EQ(append(file("no-strips.tif"), file("out.tif"), 1, &error), -1);
    EXPECT_EQ(error, 2003u);

    // The directory and strip are well formed and only the compression, 7, is unknown to the copy;
    // the code therefore differs from the one for missing strips.
    TiffBuilder jpeg = bilevelPage(8, 1, 7);
    jpeg.strip({0xFF});
    writeBytes(file("jpeg.tif"), jpeg.build());
    EXPECT_EQ(append(file("jpeg.tif"), file("out.tif"), 1, &error), -1);
    EXPECT_EQ(error, 2002u);
}

TEST_F(TiffPageCopy, CopyingACountOfPagesThenTheRest) {
    using CFile = CFaxImage::CFile;
    CFile in, out;
    ASSERT_TRUE(open(in, three, false));
    ASSERT_TRUE(open(out, file("copy.tif"), true));
    // A little-endian header whose first-directory offset is still 0: a file without pages, to
    // which the copy links the first one.
    const BYTE header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    out.Write(header, 8);
    BYTE sourceHeader[8];
    ASSERT_EQ(in.Read(sourceHeader, 8), 8u);
    // CopyTIFFPages starts from the source's current position, so the file is first moved to its
    // first directory, whose offset is in bytes 4 to 7 of the header.
    in.Seek(LONGLONG(sourceHeader[4] | sourceHeader[5] << 8 | sourceHeader[6] << 16 |
                     sourceHeader[7] << 24),
            CFile::begin);
    CFaxImage holder;
    // A count of 0 copies nothing and returns 0. The next calls go on where the one before
    // stopped, so neither file may be moved in between: two pages, then the one that is left.
    EXPECT_EQ(holder.CopyTIFFPages(in, out, 0, FALSE), 0);
    EXPECT_EQ(holder.CopyTIFFPages(in, out, 2, FALSE), 0);
    // The count is far above what remains; 1 reports that the chain ended, where 0 means that the
    // asked number was copied.
    EXPECT_EQ(holder.CopyTIFFPages(in, out, 10000, FALSE), 1);
    // The copy is closed before other readers open it by its path.
    out.Close();
    expectPages(file("copy.tif"), {1, 2, 3});

    // More pages asked for than the chain holds: it ends.
    CFile again, into;
    ASSERT_TRUE(open(again, three, false));
    ASSERT_TRUE(open(into, file("again.tif"), true));
    into.Write(header, 8);
    again.Seek(LONGLONG(sourceHeader[4] | sourceHeader[5] << 8 | sourceHeader[6] << 16 |
                        sourceHeader[7] << 24),
               CFile::begin);
    // Five are asked for in one call and three exist: all three must arrive, and the result is
    // again 1.
    EXPECT_EQ(holder.CopyTIFFPages(again, into, 5, FALSE), 1);
    into.Close();
    expectPages(file("again.tif"), {1, 2, 3});
}

} // namespace
} // namespace orvia::faxengine::test
