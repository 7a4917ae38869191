// PCX and DCX files against netpbm and ImageMagick: their files load pixel-exact, ours decode
// in both to the picture stored; the coding cases of the format and damaged files.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/pcx.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// Gives the PCX and DCX tests a scratch directory and short paths into it. gtest constructs a new
// fixture for each test, so the directory member is initialised again every time and files are
// shared only within one test.
class PcxFiles : public ::testing::Test {
protected:
    fs::path dir = orvia::testing::makeTempDirectory("pcx");
    fs::path at(const std::string& name) const { return dir / name; }
};

// Works out the depth of a stored PCX from its header: byte 3 holds the bits per pixel of one
// plane and byte 65 the number of planes. The file must have at least 66 bytes, as the indexes are
// not checked here.
int pcxBits(const fs::path& pcx) {
    auto b = readBytes(pcx);
    return PcxBitCount(b[3], b[65]);
}

// Runs one source picture through each tool's PCX writer, checks that the tool chose the expected
// depth, and then compares the loaded pixels with the source. The source pictures are made in
// memory, so no sample files are needed.
TEST_F(PcxFiles, FilesWrittenByToolsLoadPixelExact) {
    const struct {
        const char* name;
        // A count of 0 selects smoothPicture for the true-colour cases; other values are the
        // colour count handed to blockPicture.
        int colours;
        const char* command;
        int bits;
    } cases[] = {
        {"netpbm-1bit", 2, "ppmtopcx %IN% > %OUT%", 1},
        {"netpbm-4bit", 12, "ppmtopcx %IN% > %OUT%", 4},
        {"netpbm-8bit", 12, "ppmtopcx -8bit %IN% > %OUT%", 8},
        {"netpbm-8bit-many", 200, "ppmtopcx %IN% > %OUT%", 8},
        {"netpbm-24bit", 0, "ppmtopcx -24bit %IN% > %OUT%", 24},
        {"im-8bit", 200, "convert %IN% -type palette pcx:%OUT%", 8},
        {"im-24bit", 0, "convert %IN% -type truecolor pcx:%OUT%", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd widths: lines of odd pixel counts and (ImageMagick) odd bytes per line.
        Picture source = c.colours ? blockPicture(37, 23, c.colours) : smoothPicture(37, 23);
        fs::path in = at("in.ppm"), out = at(std::string(c.name) + ".pcx");
        writePpm(in, source);
        ASSERT_EQ(runLine(c.command, in, out), 0);
        // Checking the depth first keeps the case honest: a tool that picked another depth would
        // otherwise leave this layout untested while the pixels still matched.
        ASSERT_EQ(pcxBits(out), c.bits);

        CDIB image;
        // A plain PCX holds one picture, and asking for page 3 still loads it. This differs from
        // DCX, where a page past the last one is an error.
        ASSERT_TRUE(image.LoadDIBObject(out.c_str(), 3)) << image.GetErrorInformation();
        EXPECT_EQ(image.GetDIBitCount(), c.bits);
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), source);
        EXPECT_EQ(image.GetTotalPage(out.c_str()), 1u);
    }
}

// Stores each depth at two widths and has the result judged by outside decoders as well as by our
// own reader, so that a mistake shared by our writer and reader would still show.
TEST_F(PcxFiles, FilesWeWriteDecodeInNetpbmAndImageMagick) {
    const struct {
        int bits;
        int colours;
    } cases[] = {{1, 2}, {4, 12}, {8, 200}, {24, 0}};
    for (auto c : cases) {
        // In the DIB a 17-pixel row ends inside a byte at 1 and at 4 bits, while a 40-pixel row
        // fills whole bytes at both; the two widths cover padded and unpadded ends.
        for (int width : {17, 40}) {
            // The trace number joins depth and width: 417 is 4 bits at width 17, and 2440 is 24
            // bits at width 40.
            SCOPED_TRACE(c.bits * 100 + width);
            Picture source =
                c.colours ? blockPicture(width, 11, c.colours) : smoothPicture(width, 11);
            BITMAPINFOHEADER* dib = dibOf(source, c.bits);
            CDIB image;
            RESOLUTION resolution{300, 300, 2};
            ASSERT_TRUE(image.SetDIBObject(dib, resolution));
            // The image is stored after this block is released, so it must not depend on the
            // caller's memory once SetDIBObject has returned.
            FreeDIBBlock(dib);
            fs::path pcx = at("ours.pcx");
            ASSERT_TRUE(image.StorePCXFile(pcx.c_str()));
            fs::path viaNetpbm = at("netpbm.ppm"), viaIm = at("im.ppm");
            ASSERT_EQ(run({"pcxtoppm", pcx}, viaNetpbm), 0);
            // The -depth 8 option makes ImageMagick write one byte per sample, so its output can
            // be compared with the 8-bit source.
            ASSERT_EQ(run({"convert", pcx, "-depth", "8", "ppm:" + viaIm.string()}), 0);
            EXPECT_EQ(readPnm(viaNetpbm), source);
            // ImageMagick takes a 0 bit of a two-colour PCX as white, unlike netpbm and the
            // format's convention; it is the judge for the other depths only.
            if (c.bits != 1) {
                EXPECT_EQ(readPnm(viaIm), source);
            }

            CDIB back;
            ASSERT_TRUE(back.LoadDIBObject(pcx.c_str(), 1));
            EXPECT_EQ(pictureOf(back.GetDIBAddress()), source);
            EXPECT_EQ(back.GetDIBResolution().x, 300);
        }
    }
}

// Covers a 1-bit image whose entry 0 is white. Storing must turn both the palette order and the
// pixel bits, because turning only one of them would give a negative picture; the last checks
// therefore look at the table and at the picture separately.
TEST_F(PcxFiles, FaxPageWithWhiteFirstIsStoredInvertedAndReadsBackTheSame) {
    Picture source = blockPicture(17, 5, 2);
    BITMAPINFOHEADER* dib = dibOf(source, 1);
    RGBQUAD* table = DIBColorTable(dib);
    ASSERT_EQ(table[0].rgbRed, 255); // the fax convention: entry 0 white
    CDIB image;
    // The two resolutions differ so that reading back y as 100 also shows that the axes were not
    // swapped.
    RESOLUTION resolution{200, 100, 2};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    fs::path pcx = at("fax.pcx");
    ASSERT_TRUE(image.StorePCXFile(pcx.c_str()));
    auto bytes = readBytes(pcx);
    EXPECT_EQ(bytes[66] | bytes[67] << 8, 4); // 17 pixels: 4 bytes a line, an even count
    CDIB back;
    ASSERT_TRUE(back.LoadDIBObject(pcx.c_str(), 1));
    // Entry 0 comes back black although the image went in with white there; the picture comparison
    // below holds only if the bits were inverted along with it.
    EXPECT_EQ(DIBColorTable(back.GetDIBAddress())[0].rgbRed, 0);
    EXPECT_EQ(pictureOf(back.GetDIBAddress()), source);
    EXPECT_EQ(back.GetDIBResolution().y, 100);
}

// Fixes the exact bytes of the run-length coding, which a round trip alone would not do, since a
// reader accepts many codings of the same row. The image has two rows: one long run, and one that
// starts with a value needing an escape.
TEST_F(PcxFiles, RunsAreCodedAsTheFormatSays) {
    // 1600 pixels of 8 bits in one row: 200 ... make a 200-pixel row of 0xFF and one of 0xC5.
    BITMAPINFOHEADER* dib = NewPackedDIB(200, 2, 8, 0);
    // DIB rows lie bottom-up, so the memory at this address is the bottom row and the row after it
    // is the top one. PCX stores the top row first, hence the 0xFF row leads the expected bytes.
    BYTE* rows = DIBBitsAddress(dib);
    std::memset(rows + DIBRowBytes(200, 8), 0xFF, 200); // top row
    rows[0] = 0xC5;                                     // bottom row: 0xC5 then 199 zeros
    for (int i = 0; i < 256; ++i)
        DIBColorTable(dib)[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    fs::path pcx = at("runs.pcx");
    ASSERT_TRUE(image.StorePCXFile(pcx.c_str()));
    auto bytes = readBytes(pcx);
    // A run is 0xC0 plus its length, at most 63, followed by the value. The 200 bytes of 0xFF
    // become 63 + 63 + 63 + 11, the last coded as 0xCB. A single 0xC5 would itself be read as a
    // run byte, so it is stored as 0xC1 0xC5. The 199 zeros are 3 * 63 + 10, ending in 0xCA.
    std::vector<std::uint8_t> expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCB, 0xFF, // 63, 63, 63, 11
        0xC1, 0xC5, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xCA, 0x00};
    // The least size is the 128-byte header, 18 coded bytes and the 769-byte palette trailer, 915
    // in all. The check stops the test before the slices below could run past the end.
    ASSERT_GE(bytes.size(), 128 + expected.size() + 769);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 128, bytes.begin() + 128 + expected.size()),
              expected);
    // The trailer is a marker byte of 12 followed by 256 entries of 3 bytes, so the marker lies
    // 769 bytes from the end.
    EXPECT_EQ(bytes[bytes.size() - 769], 12);
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 0); // no resolution: 0 dots per inch
}

// Covers an 8-bit image that declares only 12 palette entries. The writer has to fill both the
// 16-colour header palette and the 256-colour trailer from that short table.
TEST_F(PcxFiles, EightBitImageWithFewColoursReadsBackWithItsPalette) {
    Picture source = blockPicture(10, 4, 12);
    BITMAPINFOHEADER* dib = dibOf(source, 8);
    dib->biClrUsed = 12;
    // The rows move up when the table shrinks: rebuild them after the smaller table.
    BITMAPINFOHEADER* small = dibOf(source, 8);
    // Set this before DIBBitsAddress is called, because the table size decides where the rows are
    // expected: they move from 40 + 1024 = 1064 down to 40 + 12 * 4 = 88. Without the move below,
    // the image would take its pixels from old table entries.
    small->biClrUsed = 12;
    std::memmove(DIBBitsAddress(small), reinterpret_cast<BYTE*>(small) + 40 + 1024,
                 DIBRowBytes(10, 8) * 4);
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(small, resolution));
    FreeDIBBlock(small);
    FreeDIBBlock(dib);
    fs::path pcx = at("few.pcx");
    ASSERT_TRUE(image.StorePCXFile(pcx.c_str()));
    auto bytes = readBytes(pcx);
    // The comparison relies on dibOf giving palette entry 0 to the colour of the top-left pixel,
    // which is source.rgb[0] in its red part.
    EXPECT_EQ(bytes[16], source.rgb[0]); // first header palette entry: the first colour's red
    // The colours also stand in the 256-colour trailer, where every reader of an 8-bit PCX
    // looks for them: without it no reader opened the file.
    ASSERT_GT(bytes.size(), 128u + 769);
    EXPECT_EQ(bytes[bytes.size() - 769], 12);
    // The byte after the marker is the red of trailer entry 0, so header and trailer palettes are
    // tied to the same first colour.
    EXPECT_EQ(bytes[bytes.size() - 768], source.rgb[0]);
    fs::path viaNetpbm = at("few-netpbm.ppm"), viaIm = at("few-im.ppm");
    ASSERT_EQ(run({"pcxtoppm", pcx}, viaNetpbm), 0);
    ASSERT_EQ(run({"convert", pcx, "-depth", "8", "ppm:" + viaIm.string()}), 0);
    EXPECT_EQ(readPnm(viaNetpbm), source);
    EXPECT_EQ(readPnm(viaIm), source);
    CDIB back;
    ASSERT_TRUE(back.LoadDIBObject(pcx.c_str(), 1)) << back.GetErrorInformation();
    EXPECT_EQ(pictureOf(back.GetDIBAddress()), source);
}

// Lets ImageMagick build a three-page DCX from pictures of different sizes and kinds, then loads
// the pages through one CDIB. Different sizes matter here: a page loaded from the wrong offset
// could not compare equal.
TEST_F(PcxFiles, DcxPagesFromImageMagickLoadPageByPage) {
    std::vector<Picture> pages = {blockPicture(30, 10, 200), smoothPicture(21, 13),
                                  blockPicture(16, 9, 100)};
    // The argument list grows by one input per page; convert writes them in this order, so
    // pages[page - 1] is the picture to expect for a 1-based page number.
    std::vector<std::string> convert{"convert"};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        fs::path in = at("p" + std::to_string(i) + ".ppm");
        writePpm(in, pages[i]);
        convert.push_back(in);
    }
    fs::path dcx = at("im.dcx");
    convert.push_back("dcx:" + dcx.string());
    ASSERT_EQ(run(convert), 0);
    CDIB image;
    EXPECT_EQ(image.GetTotalPage(dcx.c_str()), 3u);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(image.LoadDIBObject(dcx.c_str(), page)) << image.GetErrorInformation();
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), pages[page - 1]);
    }
    // Page 4 lies past the end and gives kErrorShortFile. The failed load also drops page 3, which
    // the same object held until now, so callers cannot go on using the earlier picture after a
    // failure.
    EXPECT_FALSE(image.LoadDIBObject(dcx.c_str(), 4));
    EXPECT_EQ(image.GetErrorInformation(), kErrorShortFile);
    EXPECT_EQ(image.GetDIBAddress(), nullptr);
    // Page numbers start at 1; 0 is refused and not taken as the first page.
    EXPECT_FALSE(image.LoadDIBObject(dcx.c_str(), 0));
}

// Builds a DCX by storing one page after another, with a depth of its own for each page. Every
// page is then decoded by an outside tool and by our reader, which shows that an append keeps the
// earlier pages and their offsets valid.
TEST_F(PcxFiles, DcxPagesWeAppendDecodeInImageMagick) {
    std::vector<std::pair<Picture, int>> pages = {{blockPicture(30, 10, 2), 1},
                                                  {blockPicture(21, 13, 12), 4},
                                                  {blockPicture(16, 9, 200), 8},
                                                  {smoothPicture(9, 9), 24}};
    fs::path dcx = at("ours.dcx");
    for (auto& [picture, bits] : pages) {
        BITMAPINFOHEADER* dib = dibOf(picture, bits);
        CDIB image;
        RESOLUTION resolution{204, 196, 2};
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        FreeDIBBlock(dib);
        // The first call creates the file and each later one appends a page, so the order of this
        // loop is the page order checked below.
        ASSERT_TRUE(image.StoreDCXFile(dcx.c_str()));
    }
    CDIB image;
    ASSERT_EQ(image.GetTotalPage(dcx.c_str()), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        fs::path viaIm = at("page.ppm");
        // ImageMagick counts pages from 0 in the brackets, while LoadDIBObject below counts from
        // 1, hence int(i) + 1 there.
        ASSERT_EQ(run({"convert", dcx.string() + "[" + std::to_string(i) + "]", "-depth", "8",
                       "ppm:" + viaIm.string()}),
                  0);
        if (pages[i].second != 1) {
            EXPECT_EQ(readPnm(viaIm), pages[i].first);
        } else {
            // The two-colour page, cut out by its offsets, judged by netpbm (see above).
            auto bytes = readBytes(dcx);
            // The offset table follows the 4-byte magic, so entry i is at 4 + 4 * i and the next
            // one at 8 + 4 * i. A page ends where the next begins; this works for the two-colour
            // page because it is the first of four. The last page has no such successor.
            std::uint32_t from = 0, to = 0;
            std::memcpy(&from, &bytes[4 + 4 * i], 4);
            std::memcpy(&to, &bytes[8 + 4 * i], 4);
            writeBytes(at("page.pcx"),
                       std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + to));
            ASSERT_EQ(run({"pcxtoppm", at("page.pcx")}, viaIm), 0);
            EXPECT_EQ(readPnm(viaIm), pages[i].first);
        }
        ASSERT_TRUE(image.LoadDIBObject(dcx.c_str(), int(i) + 1));
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), pages[i].first);
        EXPECT_EQ(image.GetDIBResolution().x, 204);
    }
    EXPECT_EQ(run({"identify", dcx}), 0);
}

// Checks the two refusals of an append. In both, the size of the file must stay as it was, so a
// refused append leaves no partial page behind.
TEST_F(PcxFiles, DcxAppendStopsAt1023PagesAndRefusesForeignFiles) {
    fs::path dcx = at("full.dcx");
    {
        // Fakes a full file without storing over a thousand pages: the used entries all point just
        // past the header, where the file ends. The empty initialiser leaves any entry the loop
        // does not reach at 0.
        DCX_HEADER header{};
        header.magic = kDcxMagic;
        for (int i = 0; i < kDcxMaxWrittenPages; ++i)
            header.pageOffsets[i] = sizeof(header);
        std::vector<std::uint8_t> bytes(sizeof(header));
        std::memcpy(bytes.data(), &header, sizeof(header));
        writeBytes(dcx, bytes);
    }
    BITMAPINFOHEADER* dib = dibOf(blockPicture(8, 8, 2), 1);
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    EXPECT_FALSE(image.StoreDCXFile(dcx.c_str()));
    // A full table is reported by the return value alone; the error code stays 0, so a caller must
    // test the result and not only the code.
    EXPECT_EQ(image.GetErrorInformation(), 0u);
    EXPECT_EQ(fs::file_size(dcx), sizeof(DCX_HEADER));

    fs::path foreign = at("foreign.dcx");
    // A hundred bytes of 7 do not start with the DCX magic, so the file is taken as foreign and is
    // not overwritten.
    writeBytes(foreign, std::vector<std::uint8_t>(100, 7));
    EXPECT_FALSE(image.StoreDCXFile(foreign.c_str()));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
    EXPECT_EQ(fs::file_size(foreign), 100u);
}

// Derives all damaged files from one valid PCX, so that a failure can be put down to the single
// change made. Structural damage must fail the load with kErrorFormat; missing pixel data alone
// must not.
TEST_F(PcxFiles, DamagedFilesFailWithTheirCode) {
    // A valid 8-bit PCX to break in various ways.
    BITMAPINFOHEADER* dib = dibOf(blockPicture(20, 6, 200), 8);
    CDIB image;
    RESOLUTION resolution{0, 0, 1};
    ASSERT_TRUE(image.SetDIBObject(dib, resolution));
    FreeDIBBlock(dib);
    fs::path goodPath = at("good.pcx");
    ASSERT_TRUE(image.StorePCXFile(goodPath.c_str()));
    const auto good = readBytes(goodPath);
    // Works on a copy, so the changes of one case never reach the next; good itself is const.
    auto with = [&](auto change) {
        auto bytes = good;
        change(bytes);
        return bytes;
    };
    auto set16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        std::memcpy(&b[at], &v, 2);
    };
    // The window fields are xmin at byte 4, ymin at 6, xmax at 8 and ymax at 10. A width of 65535
    // - 0 + 1 = 65536 becomes 0 in 16 bits. With the last byte cut off, the byte 769 from the end
    // is coded data instead of the marker, and 300 bytes are fewer than the 897 that header and
    // trailer take.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
        {"trailer cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"shorter than a trailer", std::vector<std::uint8_t>(good.begin(), good.begin() + 300)},
        {"not run-length", with([](auto& b) { b[2] = 0; })},
        {"unknown layout", with([](auto& b) { b[65] = 2; })},
        {"xmax below xmin", with([&](auto& b) { set16(b, 4, 10), set16(b, 8, 3); })},
        {"ymax below ymin", with([&](auto& b) { set16(b, 6, 10), set16(b, 10, 3); })},
        {"width wraps to 0", with([&](auto& b) { set16(b, 4, 0), set16(b, 8, 65535); })},
        {"no bytes per line", with([&](auto& b) { set16(b, 66, 0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = at("bad.pcx");
        writeBytes(path, c.bytes);
        // A fresh object for each case keeps an error code left by the case before from satisfying
        // the check.
        CDIB bad;
        EXPECT_FALSE(bad.LoadDIBObject(path.c_str(), 1));
        EXPECT_EQ(bad.GetErrorInformation(), kErrorFormat);
    }
    // Data cut short: the image loads, and the rows never reached are cleared.
    auto cut = good;
    // Keeps the header and ten coded bytes, then puts the whole trailer back, so the palette is
    // valid and only pixel data is lacking.
    cut.resize(128 + 10);
    cut.insert(cut.end(), good.end() - 769, good.end());
    writeBytes(at("cut.pcx"), cut);
    CDIB shortData;
    ASSERT_TRUE(shortData.LoadDIBObject(at("cut.pcx").c_str(), 1));
    // The first byte in memory belongs to the bottom row, which comes last in the file and so is
    // not reached by the ten coded bytes.
    EXPECT_EQ(DIBBitsAddress(shortData.GetDIBAddress())[0], 0);
}

// Damages the offset table or the length of a valid three-page DCX and asks for the page that the
// change affects.
TEST_F(PcxFiles, DamagedDcxFilesFail) {
    fs::path dcx = at("three.dcx");
    for (int i = 0; i < 3; ++i) {
        BITMAPINFOHEADER* dib = dibOf(blockPicture(8, 8, 200), 8);
        CDIB image;
        RESOLUTION resolution{0, 0, 1};
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        FreeDIBBlock(dib);
        ASSERT_TRUE(image.StoreDCXFile(dcx.c_str()));
    }
    const auto good = readBytes(dcx);
    // Reads an offset from the intact file, so that a case can move a real page offset into
    // another slot.
    auto entry = [&](std::size_t index) {
        std::uint32_t value = 0;
        std::memcpy(&value, &good[4 + 4 * index], 4);
        return value;
    };
    // Overwrites one table slot in a copy. The parameter named entry is a slot number and hides
    // the lambda of that name inside this body.
    auto with = [&](std::size_t entry, std::uint32_t value) {
        auto bytes = good;
        std::memcpy(&bytes[4 + 4 * entry], &value, 4);
        return bytes;
    };
    // Slots count from 0 and pages from 1, so damage in slot 1 is looked for on page 2. Putting
    // the third page's offset in slot 0 makes page 1 start behind the start of page 2, which
    // leaves it no valid length.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int page;
    } cases[] = {
        {"offset past the end", with(1, 0x7FFFFFF0), 2},
        {"offset inside the header", with(0, 8), 1},
        {"pages out of order", with(0, entry(2)), 1},
        {"page shorter than its trailer", with(1, std::uint32_t(good.size() - 100)), 2},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 2000), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = at("bad.dcx");
        writeBytes(path, c.bytes);
        CDIB image;
        EXPECT_FALSE(image.LoadDIBObject(path.c_str(), c.page));
        EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
    }
}

} // namespace
} // namespace orvia::pictlib::test
