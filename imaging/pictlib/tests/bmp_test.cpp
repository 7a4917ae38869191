// BMP files against ImageMagick and netpbm: files they write load pixel-exact, files we write
// decode in both to the picture we stored; RLE streams with deltas and absolute runs expand as
// ImageMagick expands them; damaged files fail with the right code.
#include "image_oracle.h"

#include "imaging/pictlib/bmp.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// Checks CDIB's BMP reading and writing by comparing Picture values, so header layout, row padding
// and row order drop out of the comparison. A made-up picture either goes through an outside tool
// into a file and then through LoadDIBObject, or goes through SetDIBObject and StoreBMPFile and is
// decoded by the tools. Files built byte by byte in bmpWithRle and plainBmp supply run-length
// codes and damage at known offsets. The tests share the fixture's directory for their files, and
// they read CDIB's error code straight after the load that failed.
class BmpFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this initialiser runs once per
    // test, before its body.
    fs::path dir = orvia::testing::makeTempDirectory("bmp");
    fs::path at(const std::string& name) const { return dir / name; }
};

struct ToolCase {
    const char* name;
    int colours;         // 0: smooth colour
    const char* command; // %IN% and %OUT%
    // Compared twice: with the depth in the tool's file, to prove the tool wrote the kind of file
    // wanted, and with the depth of the loaded image.
    int expectedBits;
    // Describes the file only. The loaded image is expected to be BI_RGB even where this says
    // BI_RLE8.
    DWORD expectedCompression;
};

// The compression field sits 16 bytes into the info header, which follows the 14-byte file header,
// hence offset 30. That offset is not a multiple of 4, so the value is copied out and not read
// through a DWORD pointer. The file must hold at least 34 bytes.
DWORD compressionOf(const fs::path& bmp) {
    auto bytes = readBytes(bmp);
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + 30, 4);
    return value;
}

// Takes the low byte of the 16-bit depth field at 14 + 14. That is enough for the depths used
// here, which go no higher than 24.
int bitsOf(const fs::path& bmp) {
    return readBytes(bmp)[28];
}

TEST_F(BmpFiles, FilesWrittenByToolsLoadPixelExact) {
    const ToolCase cases[] = {
        {"im-1bit", 2, "convert %IN% -type bilevel bmp3:%OUT%", 1, BI_RGB},
        {"im-4bit", 12, "convert %IN% -type palette -compress none bmp3:%OUT%", 4, BI_RGB},
        {"im-8bit", 120, "convert %IN% -type palette -compress none bmp3:%OUT%", 8, BI_RGB},
        {"im-rle8", 120, "convert %IN% -type palette -compress RLE bmp3:%OUT%", 8, BI_RLE8},
        {"im-24bit", 0, "convert %IN% -type truecolor bmp3:%OUT%", 24, BI_RGB},
        {"im-v5-header", 0, "convert %IN% -type truecolor bmp:%OUT%", 24, BI_RGB},
        {"netpbm-1bit", 2, "ppmtobmp -bpp=1 %IN% > %OUT%", 1, BI_RGB},
        {"netpbm-4bit", 12, "ppmtobmp %IN% > %OUT%", 4, BI_RGB},
        {"netpbm-8bit", 120, "ppmtobmp %IN% > %OUT%", 8, BI_RGB},
        {"netpbm-24bit", 0, "ppmtobmp %IN% > %OUT%", 24, BI_RGB},
        {"netpbm-os2", 12, "ppmtobmp -os2 %IN% > %OUT%", 4, BI_RGB},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A width of 37 leaves padding at each depth in the table: 5 bytes padded to 8 at 1 bit,
        // 19 to 20 at 4 bits, 37 to 40 at 8 bits and 111 to 112 at 24 bits. A stride error
        // therefore shows as a shifted picture.
        Picture source = c.colours ? blockPicture(37, 23, c.colours) : smoothPicture(37, 23);
        fs::path in = at(std::string(c.name) + ".ppm"), out = at(std::string(c.name) + ".bmp");
        writePpm(in, source);
        ASSERT_EQ(runLine(c.command, in, out), 0);
        // The OS/2 file has a 12-byte core header with no compression field, and its depth is at
        // offset 24. Offsets 28 and 30 fall in its colour table, so the two readers above would
        // return colour bytes.
        if (std::string(c.name) != "netpbm-os2") {
            ASSERT_EQ(bitsOf(out), c.expectedBits);
            ASSERT_EQ(compressionOf(out), c.expectedCompression);
        }

        CDIB image;
        // The second argument is 7 although GetTotalPage reports one page below: a BMP load must
        // succeed whatever is passed there. The streamed error is evaluated only if the assertion
        // fails, so a passing load does not use up the error value.
        ASSERT_TRUE(image.LoadDIBObject(out.c_str(), 7)) << image.GetErrorInformation();
        EXPECT_EQ(image.GetDIBitCount(), c.expectedBits);
        // Whatever header the file had, V5 or OS/2 included, the image in memory has the plain
        // 40-byte one, and run-length data is already expanded.
        EXPECT_EQ(image.GetDIBAddress()->biSize, 40u);
        EXPECT_EQ(image.GetDIBAddress()->biCompression, BI_RGB);
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
        EXPECT_EQ(image.GetTotalPage(out.c_str()), 1u);
    }
}

TEST_F(BmpFiles, FilesWeWriteDecodeInImageMagickAndNetpbm) {
    const struct {
        int bits;
        int colours;
    } cases[] = {{1, 2}, {4, 12}, {8, 200}, {24, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.bits);
        Picture source = c.colours ? blockPicture(41, 19, c.colours) : smoothPicture(41, 19);
        BITMAPINFOHEADER* dib = dibOf(source, c.bits);
        CDIB image;
        // Unit 2 means dots per inch. It is a named variable because SetDIBObject may change the
        // caller's copy.
        RESOLUTION resolution{200, 200, 2};
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        // Freed before the store, so what is written must come from the image's own copy of the
        // pixels.
        FreeDIBBlock(dib);
        fs::path bmp = at("ours" + std::to_string(c.bits) + ".bmp");
        ASSERT_TRUE(image.StoreBMPFile(bmp.c_str()));

        fs::path viaIm = at("im.ppm"), viaNetpbm = at("netpbm.ppm");
        ASSERT_EQ(run({"convert", bmp, "-depth", "8", "ppm:" + viaIm.string()}), 0);
        // bmptopnm picks PBM, PGM or PPM by the content, and ppmtoppm turns whichever it was into
        // PPM before it is read back.
        ASSERT_EQ(runChain({{"bmptopnm", bmp}, {"ppmtoppm"}}, viaNetpbm), 0);
        EXPECT_EQ(readPnm(viaIm), source);
        EXPECT_EQ(readPnm(viaNetpbm), source);

        auto bytes = readBytes(bmp);
        LONG ppm = 0;
        // Offset 38 is the horizontal pixels-per-metre field, 14 + 24. The expected value is 200 /
        // 0.0254 = 7874.02, stored as a whole number.
        std::memcpy(&ppm, bytes.data() + 38, 4);
        EXPECT_EQ(ppm, 7874); // 200 dots per inch
    }
}

// A run-length stream written by hand, with the codes encoders rarely use: deltas, absolute
// runs of odd length, end-of-line before the row is full.
std::vector<std::uint8_t> bmpWithRle(int bits, int width, int height,
                                     const std::vector<std::uint8_t>& data, int colours) {
    // Starts out all zero, so the fields not set below, such as the resolution and the
    // important-colour count, stay 0. With 16 colours this part is 14 + 40 + 64 = 118 bytes.
    std::vector<std::uint8_t> file(14 + 40 + 4 * colours);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
    file[0] = 'B', file[1] = 'M';
    put32(2, std::uint32_t(file.size() + data.size()));
    // The pixel data offset is the size of the headers and table alone, so this must run before
    // the stream is appended at the end.
    put32(10, std::uint32_t(file.size()));
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    put16(26, 1);
    put16(28, std::uint16_t(bits));
    put32(30, bits == 8 ? BI_RLE8 : BI_RLE4);
    put32(34, std::uint32_t(data.size()));
    put32(46, std::uint32_t(colours));
    // Entries are stored blue, green, red, reserved. For the 16 colours used here blue alone
    // differs from entry to entry, so a wrong index cannot look right. The red value wraps at 256:
    // entry 7 gives 280, stored as 24.
    for (int i = 0; i < colours; ++i) {
        file[54 + 4 * i] = std::uint8_t(i * 15);
        file[54 + 4 * i + 1] = std::uint8_t(255 - i * 15);
        file[54 + 4 * i + 2] = std::uint8_t(i * 40);
    }
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// In the RLE8 stream, row 0 is 1 1 1 1, then 2 3 4, then 7 7 7, which fills all 10 pixels. Row 1
// holds two pixels of 1, and the delta 0 2 3 1 then moves from x = 2 to x = 5 on row 2, where five
// pixels of 9 follow. Rows 3 and 4 are full again. Rows count from the bottom.
TEST_F(BmpFiles, RunLengthStreamsExpandAsImageMagickExpandsThem) {
    const struct {
        const char* name;
        int bits;
        // For RLE4, 5 0x12 gives 1 2 1 2 1, and the absolute run 0x34 0x50 gives 3 4 5, its last
        // nibble unused. The delta goes from x = 2 on row 2 to x = 5 on row 3, and the last row
        // alternates D and E.
        std::vector<std::uint8_t> data;
    } cases[] = {
        // RLE8: run, absolute run of 3 (odd: one padding byte), delta (2 right, 1 up), end of line.
        {"rle8", 8, {4, 1, 0, 3, 2, 3, 4, 0, 3, 7, 0, 0, 2, 1, 0, 2,  3, 1, 5,
                     9, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 5, 8, 0, 0, 10, 6, 0, 1}},
        // RLE4: run of alternating nibbles, absolute of 3 pixels (2 bytes, no padding), absolute
        // of 5 pixels (3 bytes and one padding byte), delta, end of bitmap.
        {"rle4", 4, {5,    0x12, 0, 3, 0x34, 0x50, 2, 0xFF, 0, 0, 0,    5, 0x67, 0x89, 0xA0, 0, 5,
                     0x11, 0,    0, 2, 0x33, 0,    2, 3,    1, 5, 0x44, 0, 0,    10,   0xDE, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path bmp = at(std::string(c.name) + ".bmp"), viaIm = at(std::string(c.name) + ".ppm");
        // The streams are laid out for exactly 10 by 5 pixels, so changing either size changes
        // where the runs and deltas land.
        writeBytes(bmp, bmpWithRle(c.bits, 10, 5, c.data, 16));
        ASSERT_EQ(run({"convert", bmp, "-depth", "8", "ppm:" + viaIm.string()}), 0);
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(bmp.c_str(), 1)) << image.GetErrorInformation();
        // Pixels that a delta or an early end of line skips are compared too, so they must get the
        // colour ImageMagick gives them.
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), readPnm(viaIm));
    }
}

// Delta bytes are unsigned. Read as a signed char, 200 would be -56 and the move would go left.
// The stream is a delta of 200 right and 0 up, one pixel of 7, end of bitmap.
TEST_F(BmpFiles, RleDeltaOf200PixelsMovesRight) {
    std::vector<std::uint8_t> data = {0, 2, 200, 0, 1, 7, 0, 1};
    fs::path bmp = at("delta.bmp");
    writeBytes(bmp, bmpWithRle(8, 256, 2, data, 16));
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(bmp.c_str(), 1));
    // Rows are stored bottom first, so the start of the bits is the row where the stream begins.
    // Index 199 was skipped by the delta and 201 never written, and both must read as 0.
    const BYTE* bottom = DIBBitsAddress(image.GetDIBAddress());
    EXPECT_EQ(bottom[199], 0);
    EXPECT_EQ(bottom[200], 7);
    EXPECT_EQ(bottom[201], 0);
}

TEST_F(BmpFiles, TwoColourTableIsPutWhiteFirstAndBlackFirstOnWrite) {
    // Written by ImageMagick with black first.
    Picture source = blockPicture(20, 6, 2);
    fs::path in = at("bw.ppm"), bmp = at("bw.bmp");
    writePpm(in, source);
    ASSERT_EQ(run({"convert", in, "-type", "bilevel", "bmp3:" + bmp.string()}), 0);
    auto original = readBytes(bmp);
    // A precondition of the test: if the tool put white first, the load would have nothing to
    // reorder and the checks below would prove nothing.
    ASSERT_EQ(original[54], 0); // entry 0 black

    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(bmp.c_str(), 1));
    const RGBQUAD* table = DIBColorTable(image.GetDIBAddress());
    EXPECT_EQ(table[0].rgbRed, 255);
    EXPECT_EQ(table[1].rgbRed, 0);
    EXPECT_EQ(image.GetDIBAddress()->biClrUsed, 2u);
    // Swapping the table alone would give a negative. The picture matches only if the pixel bits
    // were inverted along with it.
    EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);

    fs::path again = at("again.bmp");
    ASSERT_TRUE(image.StoreBMPFile(again.c_str()));
    auto written = readBytes(again);
    // Must be an assertion that stops the test, because the comparison below walks the second
    // buffer by the length of the first.
    ASSERT_EQ(written.size(), original.size());
    // The same table order and row bytes as read (header resolution fields may differ).
    EXPECT_TRUE(std::equal(original.begin() + 54, original.end(), written.begin() + 54));
}

TEST_F(BmpFiles, ResolutionConvertsBetweenPixelsPerMetreAndDotsPerInch) {
    const struct {
        const char* units;
        int density;
        RESOLUTION expected;
    } cases[] = {
        {"PixelsPerCentimeter", 28, {71, 71, 2}}, // 2800 px/m
        {"PixelsPerInch", 72, {72, 72, 2}},       // 2835 px/m
        {"PixelsPerInch", 300, {300, 300, 2}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.density);
        fs::path in = at("r.ppm"), bmp = at("r.bmp");
        writePpm(in, smoothPicture(8, 8));
        ASSERT_EQ(run({"convert", in, "-units", c.units, "-density", std::to_string(c.density),
                       "bmp3:" + bmp.string()}),
                  0);
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(bmp.c_str(), 1));
        RESOLUTION r = image.GetDIBResolution();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.unit, c.expected.unit);
    }
    fs::path in = at("none.ppm"), bmp = at("none.bmp");
    writePpm(in, smoothPicture(8, 8));
    // No density is passed to ppmtobmp, and the load must then report unit 1 with a value of 0,
    // meaning that no resolution is known.
    ASSERT_EQ(run({"ppmtobmp", in}, bmp), 0);
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(bmp.c_str(), 1));
    EXPECT_EQ(image.GetDIBResolution().unit, 1u);
    EXPECT_EQ(image.GetDIBResolution().x, 0);
}

std::vector<std::uint8_t> plainBmp(int width, int height, int bits) {
    Picture source =
        bits == 24 ? smoothPicture(width, height) : blockPicture(width, height, 1 << bits);
    BITMAPINFOHEADER* dib = dibOf(source, bits);
    // Header, colour table and rows only, counted from where the bits start. For 13 by 7 at 8 bits
    // that is 40 + 1024 + 16 * 7 = 1176 bytes, and 1190 with the file header.
    std::uint64_t used =
        (DIBBitsAddress(dib) - reinterpret_cast<BYTE*>(dib)) + DIBRowBytes(width, bits) * height;
    std::vector<std::uint8_t> file(14);
    file[0] = 'B', file[1] = 'M';
    // Relies on the block having a 40-byte header with the bits straight after the table, so the
    // same bytes can serve as the file body.
    std::uint32_t off = 14 + 40 + DIBColorTableSize(dib);
    std::memcpy(&file[10], &off, 4);
    file.insert(file.end(), reinterpret_cast<BYTE*>(dib), reinterpret_cast<BYTE*>(dib) + used);
    FreeDIBBlock(dib);
    return file;
}

TEST_F(BmpFiles, TopDownAndTableCarryingTrueColourFilesLoadBottomUp) {
    Picture source = smoothPicture(9, 4);
    fs::path in = at("s.ppm"), bmp = at("s.bmp");
    writePpm(in, source);
    ASSERT_EQ(run({"convert", in, "-type", "truecolor", "bmp3:" + bmp.string()}), 0);
    auto bytes = readBytes(bmp);
    // Flip to top-down: negate the height and reverse the rows.
    const std::size_t stride = DIBRowBytes(9, 24);
    std::vector<std::uint8_t> flipped(bytes.begin(), bytes.begin() + 54);
    // The file holds the bottom row first, so copying from row 3 down to row 0 puts the top row
    // first. Each row is 27 bytes of pixels padded to 28, and the padding moves with it.
    for (int y = 3; y >= 0; --y)
        flipped.insert(flipped.end(), bytes.begin() + 54 + y * stride,
                       bytes.begin() + 54 + (y + 1) * stride);
    std::int32_t negative = -4;
    std::memcpy(&flipped[22], &negative, 4);
    writeBytes(at("top.bmp"), flipped);
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(at("top.bmp").c_str(), 1));
    EXPECT_EQ(image.GetDIBAddress()->biHeight, 4);
    EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);

    // A 24-bit file with a colour table of 3 entries loads without it.
    std::vector<std::uint8_t> withTable(bytes.begin(), bytes.begin() + 54);
    // Three entries of 4 bytes push the pixels from offset 54 to 66. Count and offset have to
    // agree with the 12 bytes inserted below.
    std::uint32_t used = 3, off = 54 + 12;
    std::memcpy(&withTable[46], &used, 4);
    std::memcpy(&withTable[10], &off, 4);
    // The filler is not zero, so a loader that took the table for pixels would give a different
    // picture.
    withTable.insert(withTable.end(), 12, 0x55);
    withTable.insert(withTable.end(), bytes.begin() + 54, bytes.end());
    writeBytes(at("table.bmp"), withTable);
    ASSERT_TRUE(image.LoadDIBObject(at("table.bmp").c_str(), 1));
    EXPECT_EQ(image.GetDIBAddress()->biClrUsed, 0u);
    EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
}

TEST_F(BmpFiles, DamagedFilesFailWithTheirCode) {
    auto good = plainBmp(13, 7, 8);
    auto with = [&](auto change) {
        // Works on a fresh copy, so damage from one case does not carry over into the next.
        auto bytes = good;
        change(bytes);
        return bytes;
    };
    auto set32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(&b[at], &v, 4);
    };
    auto set16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        std::memcpy(&b[at], &v, 2);
    };
    // The intact file is 1190 bytes with pixels from 1078. Cutting it at 300 ends inside the
    // table, and dropping the last byte removes only padding, yet still counts as short. A count
    // of 0x40000000 entries would take 2^32 bytes, which wraps to 0 in 32 bits, and 0x80000000 as
    // a height has no positive counterpart in 32 bits. A width of 65535 is an allowed size, but
    // its rows need 458752 bytes, so that case is a short file and not a bad format.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DWORD code;
    } cases[] = {
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20),
         kErrorShortFile},
        {"table cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 300), kErrorShortFile},
        {"last row cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1), kErrorShortFile},
        {"16 bits", with([&](auto& b) { set16(b, 28, 16); }), kErrorFormat},
        {"32 bits", with([&](auto& b) { set16(b, 28, 32); }), kErrorFormat},
        {"bitfields", with([&](auto& b) { set32(b, 30, BI_BITFIELDS); }), kErrorFormat},
        {"rle4 at 8 bits", with([&](auto& b) { set32(b, 30, BI_RLE4); }), kErrorFormat},
        {"huge width", with([&](auto& b) { set32(b, 18, 0x7FFFFFFF); }), kErrorFormat},
        {"negative width", with([&](auto& b) { set32(b, 18, 0xFFFFFFF0); }), kErrorFormat},
        {"zero height", with([&](auto& b) { set32(b, 22, 0); }), kErrorFormat},
        {"most negative height", with([&](auto& b) { set32(b, 22, 0x80000000); }), kErrorFormat},
        {"too many colours", with([&](auto& b) { set32(b, 46, 0x40000000); }), kErrorFormat},
        {"colour count past the file",
         with([&](auto& b) { set16(b, 28, 24), set32(b, 46, 60000); }), kErrorShortFile},
        {"odd header size", with([&](auto& b) { set32(b, 14, 39); }), kErrorFormat},
        {"header past the file", with([&](auto& b) { set32(b, 14, 1000); }), kErrorShortFile},
        {"wide image, few rows", with([&](auto& b) { set32(b, 18, 65535); }), kErrorShortFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = at("bad.bmp");
        auto bytes = c.bytes;
        bytes[0] = 'B', bytes[1] = 'M';
        writeBytes(path, bytes);
        // A new object for each case, so the null address below shows that the failed load left no
        // partial image behind.
        CDIB image;
        EXPECT_FALSE(image.LoadDIBObject(path.c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), c.code);
        EXPECT_EQ(image.GetDIBAddress(), nullptr);
    }
}

// Bad run-length data is not an error: the load must succeed and keep the size from the header.
// Pixels are not compared, since the streams have no agreed picture.
TEST_F(BmpFiles, RleDataThatRunPastTheImageStayInside) {
    const std::vector<std::uint8_t> streams[] = {
        {255, 1, 255, 2, 255, 3},             // runs longer than the rows
        {0, 2, 255, 255, 5, 9, 0, 0, 3, 3},   // delta far outside, then more data
        {0, 255, 1, 2, 3},                    // absolute run past the end of the data
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4}, // more rows than the image has
        {0, 2, 1},                            // delta cut short
        {9},                                  // a lone byte
    };
    // The same bytes mean different lengths at the two depths. The absolute run of 255 needs 255
    // bytes at 8 bits but 128 at 4 bits, and the stream has 3.
    for (int bits : {4, 8})
        for (const auto& data : streams) {
            fs::path path = at("rle.bmp");
            writeBytes(path, bmpWithRle(bits, 3, 2, data, 16));
            CDIB image;
            ASSERT_TRUE(image.LoadDIBObject(path.c_str(), 1));
            EXPECT_EQ(image.GetDIBAddress()->biWidth, 3);
        }
}

} // namespace
} // namespace orvia::pictlib::test
