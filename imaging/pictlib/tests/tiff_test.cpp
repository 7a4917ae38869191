// TIFF pages against libtiff's tools: every coding tiffcp and fax2tiff write (MH, T.4 one- and
// two-dimensional, T.6, LZW with and without predictor, uncompressed; both byte orders, both
// fill orders, strips of several sizes) decodes to what tiffcp -c none gives; the pages we
// write pass tiffinfo -D and tiffcmp; damaged files fail with their codes.
#include "image_oracle.h"
#include "platform/testing/run_tool.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// tiffcp with its options, from a file to another.
std::vector<std::string> tiffcp(const char* options, const fs::path& from, const fs::path& to) {
    // Options go in before the file names, because tiffcp takes its last argument as the output
    // and those before it as inputs. One test counts on the two paths being the last elements when
    // it inserts a further option.
    std::vector<std::string> argv{"tiffcp"};
    for (const std::string& option : words(options))
        argv.push_back(option);
    argv.insert(argv.end(), {from, to});
    return argv;
}

// Gives the TIFF tests a scratch directory, a loader that reports its own failures, and a way to
// have netpbm write a picture as TIFF. Most tests make a file with these, recode it with tiffcp
// and compare the loaded pictures.
class TiffFiles : public ::testing::Test {
protected:
    fs::path dir = orvia::testing::makeTempDirectory("tiff");
    fs::path at(const std::string& name) const { return dir / name; }

    // What our reader makes of a page.
    Picture load(const fs::path& path, int page = 1) {
        CDIB image;
        if (!image.LoadDIBObject(path.c_str(), page)) {
            // The failure is recorded here with path and page, and the test goes on with an empty
            // Picture. Two failed loads thus compare equal, but the test has failed already.
            ADD_FAILURE() << path << " page " << page << ": " << image.GetErrorInformation();
            return {};
        }
        return pictureOf(image.GetDIBAddress());
    }
    // The words -gray and -bilevel are instructions for this helper: they choose the filters put
    // before pnmtotiff and are removed again below. All other words are passed on to pnmtotiff.
    fs::path pnmToTiff(const Picture& picture, const std::string& name,
                       const std::string& options) {
        fs::path pnm = at(name + ".pnm"), tif = at(name + ".tif");
        writePpm(pnm, picture);
        std::vector<std::vector<std::string>> stages{{"cat", pnm}};
        if (options.find("-gray") != std::string::npos)
            stages.push_back({"ppmtopgm"});
        else if (options.find("-bilevel") != std::string::npos)
            stages.insert(stages.end(), {{"ppmtopgm"}, {"pgmtopbm", "-threshold"}});
        stages.push_back({"pnmtotiff"});
        for (const std::string& word : words(options))
            if (word != "-gray" && word != "-bilevel")
                stages.back().push_back(word);
        EXPECT_EQ(runChain(stages, tif), 0);
        return tif;
    }
};

// Black-and-white picture with text-like strokes, lines ending in black, single pixels.
Picture bilevelPicture(int width, int height) {
    // Starts all white, so the loop only has to clear the black pixels.
    Picture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The terms mix block strokes, scattered dots, a black last column, a long run in row
            // 3 and single alternating pixels in rows 0, 17, 34 and so on. At (6, 0) the first two
            // terms fail, with 6 / 5 = 1 and 42 % 31 = 11, but the even column in row 0 makes it
            // black; its neighbour (7, 0) stays white.
            bool black = ((x / 5 + y / 3) % 4 == 0) || (x * 7 + y * 13) % 31 == 0 ||
                         x == width - 1 || (y == 3 && x > 10) || (y % 17 == 0 && x % 2 == 0);
            if (black)
                std::memset(&p.rgb[(std::size_t(y) * width + x) * 3], 0, 3);
        }
    return p;
}

// Copies red into green and blue, so the later conversion to gray keeps each value and the loaded
// page can be compared with this picture exactly.
Picture grayPicture(int width, int height) {
    Picture p = smoothPicture(width, height);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3)
        p.rgb[i + 1] = p.rgb[i + 2] = p.rgb[i];
    return p;
}

// For each coding, tiffcp writes a coded file and then an uncompressed copy made from that coded
// file. The first comparison sets our decoder against libtiff's on the same data; the second also
// ties both to the picture that went in.
TEST_F(TiffFiles, BilevelCodingsOfLibtiffDecodeLikeTheirUncompressedCopy) {
    const Picture source = bilevelPicture(203, 61); // a width that is not a multiple of 8
    const fs::path original = pnmToTiff(source, "bilevel", "-bilevel -miniswhite");
    const char* variants[] = {
        "-c g3",         "-c g3:2d",         "-c g3:fill",       "-c g3:2d:fill",
        "-c g4",         "-c lzw",           "-c none",          "-c g3 -r 7",
        "-c g3:2d -r 8", "-c g4 -r 5",       "-c lzw -r 9",      "-c g4 -B",
        "-c g3:2d -B",   "-c g3 -f lsb2msb", "-c g4 -f lsb2msb", "-c g3:2d -f lsb2msb -r 16 -L",
    };
    for (const char* options : variants) {
        SCOPED_TRACE(options);
        fs::path coded = at("coded.tif"), plain = at("plain.tif");
        ASSERT_EQ(run(tiffcp(options, original, coded)), 0);
        ASSERT_EQ(run({"tiffcp", "-c", "none", coded, plain}), 0);
        Picture decoded = load(coded);
        EXPECT_EQ(decoded, load(plain));
        EXPECT_EQ(decoded, source);
    }
}

// Sends a picture through a raw fax file, which carries neither width nor height. The width has to
// be given again to fax2tiff, and the height comes from the line ends it counts.
TEST_F(TiffFiles, Fax2tiffPagesDecodeLikeTheirUncompressedCopy) {
    const Picture source = bilevelPicture(96, 40);
    fs::path pnm = at("s.pnm"), g3 = at("s.g3");
    writePpm(pnm, source);
    // The -nofixedwidth option keeps the 96-pixel width; otherwise pbmtog3 would fit the lines to
    // a standard fax width and -X 96 below would not match.
    ASSERT_EQ(
        runChain({{"ppmtopgm", pnm}, {"pgmtopbm", "-threshold"}, {"pbmtog3", "-nofixedwidth"}}, g3),
        0);
    for (const char* output : {"-5", "-6", "-8", "-u"}) {
        SCOPED_TRACE(output);
        fs::path fax = at("fax.tif"), plain = at("plain.tif");
        ASSERT_EQ(run({"fax2tiff", "-X", "96", "-M", output, "-o", fax, g3}), 0);
        ASSERT_EQ(run({"tiffcp", "-c", "none", fax, plain}), 0);
        Picture decoded = load(fax);
        EXPECT_EQ(decoded, load(plain));
        // Guards the cropping that follows: with fewer rows than the source, resizing would pad
        // the picture instead of cutting it.
        ASSERT_GE(decoded.height, source.height);
        decoded.height = source.height; // fax2tiff counts the end-of-page EOLs as blank rows
        decoded.rgb.resize(source.rgb.size());
        EXPECT_EQ(decoded, source);
    }
}

// Recodes gray, palette and colour pages with LZW, with and without the predictor, in small strips
// and in big-endian order. The load of the original serves as reference, so a fault in a coding
// shows apart from a fault in the pixel format.
TEST_F(TiffFiles, GrayPaletteAndColourPagesDecodeLikeTheirUncompressedCopy) {
    const struct {
        const char* name;
        Picture picture;
        // When set, this command line makes the TIFF from a PPM; when empty, pnmToTiff does so
        // with the options in the next field.
        std::string make; // empty: pnmtotiff options below
        const char* pnmtotiff;
    } sources[] = {
        {"gray8", grayPicture(57, 21), "", "-gray -minisblack"},
        {"gray8-white", grayPicture(57, 21), "", "-gray -miniswhite"},
        {"rgb", smoothPicture(57, 21), "", "-truecolor"},
        {"palette", blockPicture(57, 21, 60), "convert %IN% -type palette -compress none %OUT%",
         ""},
        {"gray4", grayPicture(57, 21),
         "convert %IN% -colorspace gray -depth 4 -compress none %OUT%", ""},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        fs::path original;
        if (s.make.empty()) {
            original = pnmToTiff(s.picture, s.name, s.pnmtotiff);
        } else {
            fs::path pnm = at(std::string(s.name) + ".ppm");
            original = at(std::string(s.name) + ".tif");
            writePpm(pnm, s.picture);
            ASSERT_EQ(runLine(s.make, pnm, original), 0);
        }
        Picture reference = load(original);
        // Four bits hold 16 gray levels only, so that page cannot equal the 8-bit source. Its
        // recoded copies are compared with the first load instead.
        if (std::string(s.name) != "gray4") {
            EXPECT_EQ(reference, s.picture);
        }
        // lzw:2 turns on horizontal differencing. With 21 rows, strips of 4 leave a last strip of
        // one row and strips of 6 leave one of 3, so short final strips are covered as well.
        for (const char* options :
             {"-c lzw", "-c lzw:2", "-c none -r 4", "-c lzw:2 -r 6 -B", "-c none -B"}) {
            SCOPED_TRACE(options);
            if (std::string(s.name) == "gray4" && std::strstr(options, ":2") != nullptr)
                continue; // libtiff has no predictor for 4-bit samples
            fs::path coded = at("coded.tif"), plain = at("plain.tif");
            ASSERT_EQ(run(tiffcp(options, original, coded)), 0);
            ASSERT_EQ(run({"tiffcp", "-c", "none", coded, plain}), 0);
            EXPECT_EQ(load(coded), load(plain));
            EXPECT_EQ(load(coded), reference);
        }
    }
}

// tiffinfo -D reads every strip; it reports problems on its error stream.
void expectCleanInTiffinfo(const fs::path& path, const fs::path& errors) {
    // The error stream goes to a file of its own, since a tool may print a complaint about a strip
    // and still exit with 0; both the status and the text are checked.
    orvia::testing::ToolFiles files;
    files.errors = errors;
    EXPECT_EQ(orvia::testing::runTool({"tiffinfo", "-D", path}, files), 0);
    auto text = readBytes(errors);
    EXPECT_TRUE(text.empty()) << std::string(text.begin(), text.end());
}

// Stores pictures of each depth and judges the files by tiffinfo, ImageMagick, tiffcmp where
// libtiff's tools can write the same picture, and our own reader.
TEST_F(TiffFiles, PagesWeWritePassTiffinfoAndMatchTheSourceInTiffcmp) {
    // At 4 bits a row of 77 pixels ends in half a byte while 78 pixels fill 39 bytes, so both row
    // ends occur among the palette cases.
    const struct {
        const char* name;
        Picture picture;
        int bits;
        int compressMode;
        const char* pnmtotiff; // the same picture as libtiff's tools write it, or none
    } cases[] = {
        {"bilevel", bilevelPicture(203, 61), 1, 1, "-bilevel -miniswhite"},
        {"rgb lzw", smoothPicture(77, 33), 24, 1, "-truecolor"},
        {"rgb none", smoothPicture(77, 33), 24, 0, "-truecolor"},
        {"palette8 lzw", blockPicture(77, 33, 60), 8, 1, nullptr},
        {"palette4 none", blockPicture(77, 33, 12), 4, 0, nullptr},
        {"palette4 lzw", blockPicture(78, 33, 12), 4, 1, nullptr},
        // Large enough for the LZW table to fill and be cleared several times.
        {"rgb lzw large", smoothPicture(640, 200), 24, 1, "-truecolor"},
        {"palette8 lzw large", blockPicture(640, 200, 200), 8, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER* dib = dibOf(c.picture, c.bits);
        CDIB image;
        RESOLUTION resolution{200, 100, 2};
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        FreeDIBBlock(dib);
        image.SetDIBCompressMode(c.compressMode);
        fs::path ours = at("ours.tif");
        // StoreDIBObject appends to an existing file. Without the removal, page 1 would still be
        // the picture of the case before, and every check after the first would look at the wrong
        // page.
        fs::remove(ours);
        ASSERT_TRUE(image.StoreDIBObject(ours.c_str())) << image.GetErrorInformation();
        expectCleanInTiffinfo(ours, at("errors.txt"));
        fs::path viaIm = at("im.ppm");
        ASSERT_EQ(run({"convert", ours, "-depth", "8", "ppm:" + viaIm.string()}), 0);
        EXPECT_EQ(readPnm(viaIm), c.picture);
        if (c.pnmtotiff != nullptr) {
            fs::path source = pnmToTiff(c.picture, "source", c.pnmtotiff);
            EXPECT_EQ(run({"tiffcmp", source, ours}, at("cmp.txt")), 0);
            auto text = readBytes(at("cmp.txt"));
            // Besides the exit status the printed text is searched, so a reported difference
            // counts even if the tool ends with 0.
            EXPECT_EQ(std::string(text.begin(), text.end()).find("differ"), std::string::npos);
        }
        EXPECT_EQ(load(ours), c.picture);
        CDIB back;
        ASSERT_TRUE(back.LoadDIBObject(ours.c_str(), 1));
        // The axes have different values, 200 and 100, so a swap in writer or reader would show.
        EXPECT_EQ(back.GetDIBResolution().x, 200);
        EXPECT_EQ(back.GetDIBResolution().y, 100);
    }
}

// A black-first image is written white-is-zero, which needs inverted bits in the file. The test
// makes sure that the inversion is not left behind in the image the caller still holds.
TEST_F(TiffFiles, BlackFirstBilevelImageIsStoredWhiteIsZeroAndLeftUnchanged) {
    Picture picture = bilevelPicture(40, 12);
    BITMAPINFOHEADER* dib = dibOf(picture, 1);
    SetBilevelPaletteOrder(0, 255, dib); // black first
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    // Takes a copy of the pixel rows before storing. A 40-pixel row at 1 bit uses 5 bytes, padded
    // to 8, so 96 bytes are compared.
    std::vector<BYTE> before(DIBBitsAddress(image.GetDIBAddress()),
                             DIBBitsAddress(image.GetDIBAddress()) + DIBRowBytes(40, 1) * 12);
    ASSERT_TRUE(image.StoreDIBObject(at("bw.tif").c_str()));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), DIBBitsAddress(image.GetDIBAddress())));
    CDIB back;
    ASSERT_TRUE(back.LoadDIBObject(at("bw.tif").c_str(), 1));
    // Entry 0 reads back white although the image had black there; the equal picture on the next
    // line shows that the bits were turned along with it.
    EXPECT_EQ(DIBColorTable(back.GetDIBAddress())[0].rgbRed, 255);
    EXPECT_EQ(pictureOf(back.GetDIBAddress()), picture);
}

// Stores the same image three times into one file, with a document text for the first page only,
// and then checks the page count and which page carries the text.
TEST_F(TiffFiles, StoringAppendsPagesAndCarriesTheDocument) {
    CDIB image;
    BITMAPINFOHEADER* dib = dibOf(bilevelPicture(30, 10), 1);
    RESOLUTION resolution{204, 196, 2};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    // The length is a variable because the call takes it by reference, and it counts the
    // terminating zero: two letters and the zero make 3.
    DWORD length = 3;
    ASSERT_TRUE(image.SetDocument("ab", length)); // with its terminating zero, as TIFF text has
    fs::path path = at("pages.tif");
    ASSERT_TRUE(image.StoreDIBObject(path.c_str()));
    length = 0;
    // A null text of length 0 removes the document, so the two pages stored next have none.
    image.SetDocument(nullptr, length);
    ASSERT_TRUE(image.StoreDIBObject(path.c_str()));
    ASSERT_TRUE(image.StoreDIBObject(path.c_str()));
    EXPECT_EQ(image.GetTotalPage(path.c_str()), 3u);
    expectCleanInTiffinfo(path, at("errors.txt"));

    CDIB reader;
    ASSERT_TRUE(reader.LoadDIBObject(path.c_str(), 1));
    DWORD got = 0;
    // This call also fills got, which the next statement uses as the string's length. It has to
    // come first, because the order in which the arguments there are evaluated is not fixed.
    ASSERT_NE(reader.GetDocument(got), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(reader.GetDocument(got)), got),
              std::string("ab", 3));
    ASSERT_TRUE(reader.LoadDIBObject(path.c_str(), 2));
    // Page 1 had a document and page 2 has none, so the load must clear the text kept from the
    // page before.
    EXPECT_EQ(reader.GetDocument(got), nullptr);
    EXPECT_FALSE(reader.LoadDIBObject(path.c_str(), 4));
    EXPECT_EQ(reader.GetErrorInformation(), kErrorShortFile);
    EXPECT_FALSE(reader.LoadDIBObject(path.c_str(), 0));
}

TEST_F(TiffFiles, ResolutionInCentimetresLoadsInInches) {
    Picture picture = smoothPicture(8, 8);
    fs::path source = pnmToTiff(
        picture, "cm", "-truecolor -xresolution 79 -yresolution 79 -resolutionunit centimeter");
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(source.c_str(), 1));
    // 79 dots per centimetre are 79 * 2.54 = 200.66 dots per inch. The expected 201 shows that the
    // value is rounded; cutting it off would give 200.
    EXPECT_EQ(image.GetDIBResolution().x, 201);
    EXPECT_EQ(image.GetDIBResolution().unit, 2u);
}

// A little-endian TIFF of one directory whose entries are given, with room for values.
std::vector<std::uint8_t> tiffWith(const std::vector<std::array<std::uint32_t, 4>>& entries,
                                   const std::vector<std::uint8_t>& tail, std::uint32_t next = 0) {
    // The header names little-endian order and the magic 42, and places the only directory at
    // offset 8, right behind itself. Offsets in the entries count from the start of the file, so
    // callers work out where the tail will lie.
    std::vector<std::uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](std::uint32_t v) {
        bytes.push_back(std::uint8_t(v)), bytes.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(std::uint32_t(entries.size()));
    for (const auto& e : entries) {
        // An entry is tag, type, count and value, 12 bytes in all. A 16-bit value written as 32
        // bits in little-endian order has its meaningful half first, where a reader looks for it,
        // so both sizes can be written the same way.
        put16(e[0]), put16(e[1]), put32(e[2]), put32(e[3]);
    }
    // The link follows the last entry; 0 ends the chain of directories.
    put32(next);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// Builds tiny TIFFs by hand, so that single fields can hold values no tool would write, and checks
// which error code each one gives.
TEST_F(TiffFiles, DamagedFilesFailWithTheirCode) {
    // Directory at 8 with n entries ends at 8 + 2 + 12n + 4; the tail follows.
    auto page = [](std::uint32_t width, std::uint32_t height, std::uint32_t compression,
                   std::uint32_t stripAt, std::uint32_t strips = 1) {
        // Only the fields needed for a 1-bit page are present, in rising tag order as TIFF
        // demands; bits per sample is left to its default of 1. There are no strip byte counts, so
        // the reader must manage without them.
        return std::vector<std::array<std::uint32_t, 4>>{
            {0x100, 4, 1, width}, {0x101, 4, 1, height},       {0x103, 3, 1, compression},
            {0x106, 3, 1, 0},     {0x111, 4, strips, stripAt}, {0x116, 4, 1, height}};
    };
    // With six entries the directory ends at 8 + 2 + 72 + 4 = 86, which is where the tail starts.
    // Adding an entry moves the tail by 12.
    const std::uint32_t tailAt = 8 + 2 + 12 * 6 + 4;
    std::vector<std::uint8_t> zeros(64, 0);
    // A code of kErrorNone marks a case that must load. The width 70000 does not fit in 16 bits.
    // The strip count 0x40000000 times 4 bytes is 2 to the power 32, which is 0 in 32-bit
    // arithmetic, so the size test must not be fooled by the wrapped product.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DWORD code;
    } cases[] = {
        {"header cut", {'I', 'I', 42, 0, 8}, kErrorShortFile},
        {"directory past the end", tiffWith(page(8, 8, 1, tailAt), zeros, 0), kErrorNone},
        {"width beyond 16 bits", tiffWith(page(70000, 8, 1, tailAt), zeros), kErrorFormat},
        {"no width", tiffWith(page(0, 8, 1, tailAt), zeros), kErrorFormat},
        {"compression 7", tiffWith(page(8, 8, 7, tailAt), zeros), kErrorCompression},
        {"compression 0", tiffWith(page(8, 8, 0, tailAt), zeros), kErrorCompression},
        {"strip count beyond the file", tiffWith(page(8, 8, 1, tailAt, 0x40000000), zeros),
         kErrorShortFile},
        {"strip array past the end", tiffWith(page(8, 8, 1, 0x7FFFFFF0, 4), zeros),
         kErrorShortFile},
        {"lzw first code not clear",
         tiffWith(page(8, 8, 5, tailAt), std::vector<std::uint8_t>(64, 0xFF)), kErrorDamaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = at("bad.tif");
        writeBytes(path, c.bytes);
        CDIB image;
        bool loaded = image.LoadDIBObject(path.c_str(), 1);
        DWORD code = image.GetErrorInformation();
        if (c.code == kErrorNone) {
            EXPECT_TRUE(loaded); // an uncompressed page cut short keeps the rows it has
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(code, c.code);
        }
    }
    // Resolution with denominator 0; description past the end of the file.
    auto rational = page(8, 8, 1, tailAt + 8);
    // The seventh entry moves the tail to 98, and the rational at 86 + 24 = 110 lies in its zeros.
    // Numerator and denominator both read 0, and the load must fail instead of dividing.
    rational.push_back({0x11A, 5, 1, tailAt + 12 * 2});
    writeBytes(at("r.tif"), tiffWith(rational, std::vector<std::uint8_t>(64, 0)));
    CDIB image;
    EXPECT_FALSE(image.LoadDIBObject(at("r.tif").c_str(), 1));
    EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
    auto description = page(8, 8, 1, tailAt);
    // The text claims 1000 bytes from offset 86, but the file has only 98 + 64 = 162, so the load
    // ends with the code for a file that is too short.
    description.push_back({0x10E, 2, 1000, tailAt});
    writeBytes(at("d.tif"), tiffWith(description, zeros));
    EXPECT_FALSE(image.LoadDIBObject(at("d.tif").c_str(), 1));
    EXPECT_EQ(image.GetErrorInformation(), kErrorShortFile);
}

// The one strip of a little-endian single-strip file (as tiffcp writes them on this machine).
std::vector<std::uint8_t> onlyStripOf(const std::vector<std::uint8_t>& file) {
    // Reads with at(), so a malformed file raises an exception instead of reading past the vector.
    auto u16 = [&](std::size_t at) { return std::uint32_t(file.at(at) | file.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(file.at(0), 'I');
    const std::uint32_t directory = u32(4);
    std::uint32_t offset = 0, count = 0;
    for (std::uint32_t i = 0; i < u16(directory); ++i) {
        const std::size_t entry = directory + 2 + 12 * std::size_t(i);
        const std::uint32_t tag = u16(entry), type = u16(entry + 2);
        // The value field holds the number itself only when the count is 1; with more strips it
        // would be the offset of an array, and the result below would be wrong.
        EXPECT_TRUE((tag != 0x111 && tag != 0x117) || u32(entry + 4) == 1);
        // Type 3 is a 16-bit value kept in the first two bytes of the field; otherwise all four
        // are used.
        const std::uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 0x111)
            offset = value;
        else if (tag == 0x117)
            count = value;
    }
    return {file.begin() + offset, file.begin() + offset + count};
}

// Takes a genuine coded strip from a tiffcp file, wraps it whole or cut in half in a hand-made
// directory, and checks that decoding stops at the stated byte count. It matters because data
// behind the strip could otherwise be decoded as rows of the page.
TEST_F(TiffFiles, CodedStripsEndAtTheirByteCount) {
    const Picture source = bilevelPicture(203, 61);
    const fs::path original = pnmToTiff(source, "bilevel", "-bilevel -miniswhite");
    const struct {
        const char* options;
        std::uint32_t compression;
    } codings[] = {{"-c g4", 4}, {"-c g3", 3}, {"-c g3 -f lsb2msb", 3}};
    for (const auto& coding : codings) {
        SCOPED_TRACE(coding.options);
        const fs::path coded = at("coded.tif");
        std::vector<std::string> args = tiffcp(coding.options, original, coded);
        // Inserted before the two paths that end the list. 1000 rows a strip exceeds the 61 rows
        // of the picture, so the whole page lands in one strip, as onlyStripOf requires.
        args.insert(args.end() - 2, {"-r", "1000"});
        ASSERT_EQ(run(args), 0);
        const Picture whole = load(coded);
        ASSERT_EQ(whole, source);
        const std::vector<std::uint8_t> strip = onlyStripOf(readBytes(coded));
        ASSERT_GT(strip.size(), 16u);
        const std::uint32_t fillOrder = std::strstr(coding.options, "lsb2msb") ? 2 : 1;

        // Directory at 8 with 8 entries (the byte counts' last); the strip follows it.
        const std::uint32_t stripAt = 8 + 2 + 12 * 8 + 4;
        // Builds the directory for one strip with the given byte count; 0 means that the count
        // entry is left out altogether.
        auto page = [&](std::uint32_t byteCount) {
            std::vector<std::array<std::uint32_t, 4>> entries{
                {0x100, 4, 1, 203}, {0x101, 4, 1, 61},        {0x103, 3, 1, coding.compression},
                {0x106, 3, 1, 0},   {0x10A, 3, 1, fillOrder}, {0x111, 4, 1, stripAt},
                {0x116, 4, 1, 61},  {0x117, 4, 1, byteCount}};
            // Replacing the entry keeps the number at eight, so stripAt stays right. Tag 0x124
            // holds the T.4 options, and 0 says one-dimensional coding, which is also its default.
            if (byteCount == 0) // no counts at all: the strip runs to the end of the file
                entries.back() = {0x124, 4, 1, 0};
            return entries;
        };
        const std::size_t half = strip.size() / 2;
        const std::vector<std::uint8_t> front(strip.begin(), strip.begin() + half), zeros(256, 0);
        auto join = [](std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
            first.insert(first.end(), second.begin(), second.end());
            return first;
        };
        const auto cutCount = std::uint32_t(half), wholeCount = std::uint32_t(strip.size());
        // page(0) would drop the count entry, so the entry is made with a 1 first and its value is
        // then set to 0. This gives a count that is present but useless.
        auto zeroCount = page(1);
        zeroCount.back()[3] = 0;
        const struct {
            const char* name;
            std::vector<std::uint8_t> bytes;
            bool whole;
        } cases[] = {
            // A cut strip is damage whatever follows it: the end of the file, zeros (where a
            // reader that runs on looks for EOLs and RTC), or even the rest of the original
            // data. The page keeps the rows decoded before the cut and reports the damage.
            {"cut at the end of the file", tiffWith(page(0), front), false},
            {"cut, counted", tiffWith(page(cutCount), front), false},
            {"cut, counted, zeros after", tiffWith(page(cutCount), join(front, zeros)), false},
            {"cut, counted, the rest after", tiffWith(page(cutCount), strip), false},
            // Whole strips load; without usable counts the strip is read on, as before.
            {"whole, counted, zeros after", tiffWith(page(wholeCount), join(strip, zeros)), true},
            {"whole, uncounted", tiffWith(page(0), strip), true},
            {"whole, count 0", tiffWith(zeroCount, strip), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            fs::path path = at("strip.tif");
            writeBytes(path, c.bytes);
            CDIB image;
            // A cut strip still loads with success, so that the decoded rows can be used. Only the
            // error code tells such a page from a complete one, and callers who care have to ask
            // for it.
            ASSERT_TRUE(image.LoadDIBObject(path.c_str(), 1)) << image.GetErrorInformation();
            const Picture got = pictureOf(image.GetDIBAddress());
            if (c.whole) {
                EXPECT_EQ(got, source);
                EXPECT_EQ(image.GetErrorInformation(), kErrorNone);
                continue;
            }
            EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
            const std::size_t row = std::size_t(source.width) * 3;
            int kept = 0;
            // Counts the rows from the top that equal the source. The height test comes first, so
            // the iterators never pass the last row.
            while (kept < source.height &&
                   std::equal(got.rgb.begin() + kept * row, got.rgb.begin() + (kept + 1) * row,
                              source.rgb.begin() + kept * row))
                ++kept;
            // Half of the coded data should yield a fair part of the page; 61 / 4 = 15 rows is a
            // loose lower limit, since the rows do not all take the same number of bytes.
            EXPECT_GE(kept, source.height / 4);
            // This check does not end the test, so the statement after it limits kept + 1 to the
            // height and stays within the picture even if all rows matched. The one row skipped
            // there is where the cut fell and may be partly decoded.
            EXPECT_LT(kept, source.height);
            // Past the row the cut stopped, the page is white.
            EXPECT_TRUE(std::all_of(got.rgb.begin() + std::min(kept + 1, source.height) * row,
                                    got.rgb.end(), [](std::uint8_t v) { return v == 255; }));
        }
    }
}

// Bends the link of the last directory back to the first and then tries counting, loading,
// appending and copying. Each must notice the repeated directory and come to an end.
TEST_F(TiffFiles, LoopingChainsEndWithoutHanging) {
    // Three directories chained 1 -> 2 -> 1.
    CDIB image;
    BITMAPINFOHEADER* dib = dibOf(bilevelPicture(16, 4), 1);
    RESOLUTION resolution{0, 0, 1};
    image.SetDIBObject(dib, resolution);
    FreeDIBBlock(dib);
    fs::path path = at("loop.tif");
    ASSERT_TRUE(image.StoreDIBObject(path.c_str()));
    ASSERT_TRUE(image.StoreDIBObject(path.c_str()));
    auto bytes = readBytes(path);
    std::uint32_t first = 0;
    // Bytes 4 to 7 of the header hold the offset of the first directory, which becomes the target
    // of the loop.
    std::memcpy(&first, &bytes[4], 4);
    // The second directory's link: the last 4 bytes of the file; point it back to the first.
    std::memcpy(&bytes[bytes.size() - 4], &first, 4);
    writeBytes(path, bytes);
    // Each directory counts once, so the loop gives 2 pages.
    EXPECT_EQ(image.GetTotalPage(path.c_str()), 2u);
    EXPECT_TRUE(image.LoadDIBObject(path.c_str(), 2));
    // Appending needs the end of the chain to hang the new page on. A loop has none, so the store
    // is refused with kErrorFormat.
    EXPECT_FALSE(image.StoreDIBObject(path.c_str()));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
    // A page the loop never reaches is damage, told apart from a page past a chain's end.
    EXPECT_FALSE(image.LoadDIBObject(path.c_str(), 3));
    EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
    // Page 5 does not exist, so nothing is deleted and the call amounts to a copy. The copy has
    // two pages, which shows that the loop was walked once only.
    const DWORD all[] = {5, 0};
    EXPECT_TRUE(image.TIFFDeletePage(path.c_str(), all, at("copy.tif").c_str()));
    EXPECT_EQ(image.GetTotalPage(at("copy.tif").c_str()), 2u);
}

} // namespace
} // namespace orvia::pictlib::test
