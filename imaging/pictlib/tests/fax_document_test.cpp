// Fax document files (".WKT") built here from coded pages that netpbm and libtiff wrote, and
// raw fax data handed to SetFAXObject.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/tiff_format.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// Builds fax document files in memory and checks how CDIB loads them. Coded pages come from the
// netpbm and libtiff tools, wktFile puts a header before each one, and the tests write the result
// to a temporary directory and load it by page number. The tests share one two-colour picture of
// 88 x 30 pixels, so a page in any of the codings is compared with the same pixels. Raw fax data
// takes a shorter path, from memory straight into SetFAXObject.
struct WktPage {
    std::string tag;
    std::vector<std::uint8_t> data;
    std::uint32_t width;
    std::uint32_t lines;
    std::uint16_t bitOrder;
    std::uint16_t h;
    std::uint16_t v;
};

// Lays the pages end to end, each behind its own 62-byte header. The fields are copied in the
// machine's byte order, and bytes left unset stay zero. Every header repeats the page count of the
// whole file. The length field is taken from the data, so a test that wants a false length has to
// patch or cut the result afterwards.
std::vector<std::uint8_t> wktFile(const std::vector<WktPage>& pages) {
    std::vector<std::uint8_t> out;
    for (const WktPage& p : pages) {
        std::vector<std::uint8_t> header(62, 0);
        header[0] = std::uint8_t(p.tag[0]), header[1] = std::uint8_t(p.tag[1]);
        std::uint32_t length = std::uint32_t(p.data.size());
        std::uint16_t count = std::uint16_t(pages.size());
        std::memcpy(&header[2], &length, 4);
        std::memcpy(&header[6], &p.width, 4);
        std::memcpy(&header[10], &p.lines, 4);
        std::memcpy(&header[14], &count, 2);
        std::memcpy(&header[18], &p.bitOrder, 2);
        std::memcpy(&header[20], &p.h, 2);
        std::memcpy(&header[22], &p.v, 2);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), p.data.begin(), p.data.end());
    }
    return out;
}

class FaxDocuments : public ::testing::Test {
protected:
    fs::path dir = orvia::testing::makeTempDirectory("wkt");
    fs::path at(const std::string& name) const { return dir / name; }

    Picture source = blockPicture(88, 30, 2);

    // The coded strip of a one-strip TIFF that tiffcp wrote with the given coding.
    std::vector<std::uint8_t> stripOf(const std::string& coding) {
        fs::path pnm = at("s.ppm"), plain = at("s.tif"), coded = at("coded.tif");
        writePpm(pnm, source);
        // Thresholding keeps the two colours as they are; pgmtopbm's default dithering could move
        // pixels and break the comparison with the source.
        EXPECT_EQ(
            runChain({{"ppmtopgm", pnm}, {"pgmtopbm", "-threshold"}, {"pnmtotiff", "-miniswhite"}},
                     plain),
            0);
        // A rows-per-strip value far above the 30 lines makes tiffcp write a single strip.
        EXPECT_EQ(run({"tiffcp", "-r", "100000", "-c", coding, plain, coded}), 0);
        CFile file;
        EXPECT_TRUE(file.Open(coded.c_str(), CFile::modeRead));
        tiff::Reader reader(file);
        DWORD first = 0;
        BYTE signature[2];
        reader.readHeader(first, signature);
        std::vector<tiff::Entry> entries;
        DWORD next = 0;
        reader.readDirectory(first, entries, next);
        std::vector<BYTE> strip;
        // With one strip, the directory entries hold the offset and byte count themselves; with
        // several they would point to arrays, and these values could not be used directly.
        reader.readAt(tiff::findEntry(entries, tiff::kStripOffsets)->value,
                      tiff::findEntry(entries, tiff::kStripByteCounts)->value, strip);
        return strip;
    }
    std::vector<std::uint8_t> mhOfNetpbm() {
        fs::path pnm = at("s.ppm"), g3 = at("s.g3");
        writePpm(pnm, source);
        // Without -nofixedwidth, pbmtog3 would fit the lines to the standard fax width instead of
        // keeping the 88 pixels that the page header gives.
        EXPECT_EQ(
            runChain({{"ppmtopgm", pnm}, {"pgmtopbm", "-threshold"}, {"pbmtog3", "-nofixedwidth"}},
                     g3),
            0);
        return readBytes(g3);
    }
    // Packs the picture uncoded, one bit a pixel, leftmost pixel in the highest bit and black as
    // 1. Black pixels at x = 0 and x = 3 alone give 0x90. Testing the red sample is enough because
    // the source holds only black and white. At 88 pixels a row takes 11 bytes, so the whole page
    // is 330 bytes.
    std::vector<std::uint8_t> rawRows() {
        std::vector<std::uint8_t> rows;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; x += 8) {
                std::uint8_t b = 0;
                for (int i = 0; i < 8 && x + i < source.width; ++i)
                    if (source.rgb[(std::size_t(y) * source.width + x + i) * 3] == 0)
                        b |= std::uint8_t(0x80 >> i);
                rows.push_back(b);
            }
        return rows;
    }
};

TEST_F(FaxDocuments, EveryPageCodingDecodesToTheSourcePicture) {
    // The WQ and XX pages carry the same raw rows with bit order 1 and 0, and both must show the
    // source picture. The density pairs differ from page to page, so a density read from the wrong
    // page's header shows up.
    const std::vector<WktPage> pages = {
        {"MH", mhOfNetpbm(), 88, 30, 1, 200, 100},  {"MR", stripOf("g3:2d"), 88, 30, 1, 200, 200},
        {"MZ", stripOf("g4"), 88, 30, 1, 400, 200}, {"WQ", rawRows(), 88, 30, 1, 200, 400},
        {"XX", rawRows(), 88, 30, 0, 400, 400},
    };
    fs::path path = at("doc.wkt");
    writeBytes(path, wktFile(pages));
    CDIB image;
    EXPECT_EQ(image.GetTotalPage(path.c_str()), 5u);
    const RESOLUTION expected[] = {
        {200, 100, 2}, {200, 200, 2}, {400, 200, 2}, {200, 400, 2}, {400, 400, 2}};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(pages[n - 1].tag);
        ASSERT_TRUE(image.LoadDIBObject(path.c_str(), n)) << image.GetErrorInformation();
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
        EXPECT_EQ(image.GetDIBResolution().x, expected[n - 1].x);
        EXPECT_EQ(image.GetDIBResolution().y, expected[n - 1].y);
        // Entry 0 must be white. Comparing pictures cannot tell this, since a swapped table with
        // inverted bits looks the same.
        EXPECT_EQ(DIBColorTable(image.GetDIBAddress())[0].rgbRed, 255);
    }
    // Page numbers start at 1, so with five pages these are the nearest numbers outside the range
    // on either side.
    for (int n : {0, 6}) {
        EXPECT_FALSE(image.LoadDIBObject(path.c_str(), n));
        EXPECT_EQ(image.GetErrorInformation(), kErrorShortFile);
    }
}

TEST_F(FaxDocuments, DamagedDocumentsFailWithTheirCode) {
    const auto mh = mhOfNetpbm();
    // The header is written before the cut, so it still promises ten bytes more than the file
    // holds.
    auto cut = wktFile({{"MH", mh, 88, 30, 1, 200, 200}});
    cut.resize(cut.size() - 10); // data shorter than the header says
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        DWORD code;
    } cases[] = {
        {"header cut", std::vector<std::uint8_t>(40, 0), kErrorFormat},
        {"no width", wktFile({{"MH", mh, 0, 30, 1, 200, 200}}), kErrorDamaged},
        {"width beyond an image", wktFile({{"MH", mh, 0x40000000, 30, 1, 200, 200}}),
         kErrorDamaged},
        {"lines beyond an image", wktFile({{"MH", mh, 88, 0xFFFFFFFF, 1, 200, 200}}),
         kErrorDamaged},
        {"MH without EOL first", wktFile({{"MH", {0xFF, 0xFF, 0xFF}, 88, 30, 1, 200, 200}}),
         kErrorDamaged},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh CDIB, so an error code left by the previous case cannot satisfy
        // the check.
        SCOPED_TRACE(c.name);
        writeBytes(at("bad.wkt"), c.bytes);
        CDIB image;
        EXPECT_FALSE(image.LoadDIBObject(at("bad.wkt").c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), c.code);
    }
    // Data shorter than the header says, by a little or by a length beyond any file: the page
    // keeps the lines decoded from what is there, and the damage is reported.
    auto huge = wktFile({{"MZ", stripOf("g4"), 88, 30, 1, 200, 200}});
    const std::uint32_t hugeLength = 0x7FFFFFFF;
    // Offset 2 is the length field of the first page's header, as wktFile lays it out.
    std::memcpy(&huge[2], &hugeLength, 4);
    huge.resize(huge.size() - 20);
    for (const auto& [name, bytes] : {std::pair{"data cut", cut}, std::pair{"length huge", huge}}) {
        SCOPED_TRACE(name);
        writeBytes(at("cut.wkt"), bytes);
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(at("cut.wkt").c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
        const Picture got = pictureOf(image.GetDIBAddress());
        const std::size_t row = std::size_t(source.width) * 3;
        // Only the first ten of the 30 lines are compared, 10 * 88 * 3 = 2640 samples, because the
        // lines near the cut may be incomplete.
        EXPECT_TRUE(std::equal(got.rgb.begin(), got.rgb.begin() + 10 * row, source.rgb.begin()));
    }
    // Densities of 0 give the standard resolution instead of dividing by them.
    writeBytes(at("zero.wkt"), wktFile({{"MH", mh, 88, 30, 1, 0, 0}}));
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(at("zero.wkt").c_str(), 1));
    EXPECT_EQ(image.GetDIBResolution().x, 200);
}

TEST_F(FaxDocuments, SetFaxObjectDecodesRawDataAndKeepsTheDocument) {
    CDIB image;
    DWORD length = 4;
    // Attaches a four-byte document first, so that the check after SetFAXObject shows that
    // replacing the image leaves it in place.
    image.SetDocument("note", length);
    auto mmr = stripOf("g4");
    CDIB::CSize size(88, 30);
    RESOLUTION resolution{204, 98, 2};
    ASSERT_TRUE(image.SetFAXObject(mmr.data(), DWORD(mmr.size()), size, 3, 1, resolution));
    EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
    EXPECT_EQ(image.GetDIBResolution().y, 98);
    DWORD got = 0;
    EXPECT_NE(image.GetDocument(got), nullptr);
    // The address is kept to show that a call refused for its coding number, 7, reports an error
    // yet leaves the earlier image held.
    BITMAPINFOHEADER* held = image.GetDIBAddress();
    EXPECT_FALSE(image.SetFAXObject(mmr.data(), DWORD(mmr.size()), size, 7, 1, resolution));
    EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
    EXPECT_EQ(image.GetDIBAddress(), held);
    // The length bounds the decoder: the first bytes alone give the first lines only, and the
    // page cut short is reported.
    ASSERT_TRUE(image.SetFAXObject(mmr.data(), 4, size, 3, 1, resolution));
    // The size stays the one asked for, 88 x 30, even though four bytes cannot fill all lines.
    EXPECT_EQ(image.GetDIBSize(), CDIB::CSize(88, 30));
    EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
    ASSERT_TRUE(image.SetFAXObject(mmr.data(), DWORD(mmr.size()), size, 3, 1, resolution));
    // Succeeding on complete data must also clear the damage code left by the call before.
    EXPECT_EQ(image.GetErrorInformation(), kErrorNone);
}

} // namespace
} // namespace orvia::pictlib::test
