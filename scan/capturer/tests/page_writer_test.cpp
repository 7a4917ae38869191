// Page files as the scan application writes them from a packed DIB, read back by libtiff's
// tiffinfo and netpbm's tifftopnm: the pixels, the layout fields and the refusals.
#include "platform/gdi/bitmap.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "scan/capturer/page_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using orvia::testing::PnmImage;
using orvia::testing::runTool;

namespace {

// One block laid out as header, palette and rows with no gaps, so its pointer and size can go
// straight to WriteTiffPage.
struct Dib {
    std::vector<std::uint8_t> bytes;
};

// A bottom-up packed DIB of the picture (samples top row first: bits 1 = the palette's entry 1,
// grey or palette indexes, or RGB).
Dib makeDib(int width, int height, int bits, const std::vector<RGBQUAD>& palette,
            const std::vector<std::uint8_t>& samples) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biClrUsed = DWORD(palette.size());
    // DIB rows are padded to four bytes: 10 pixels at 1 bit take (10 + 31) / 32 = 1 unit, so 4
    // bytes, and 13 pixels at 8 bits take 16.
    std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    Dib d;
    // The 0xEE fill stays in the padding of 8-bit and 24-bit rows, so padding bytes that reach the
    // file are not mistaken for zeros.
    d.bytes.resize(sizeof h + palette.size() * 4 + stride * height, 0xEE);
    std::memcpy(d.bytes.data(), &h, sizeof h);
    if (!palette.empty())
        std::memcpy(d.bytes.data() + sizeof h, palette.data(), palette.size() * 4);
    std::uint8_t* pixels = d.bytes.data() + sizeof h + palette.size() * 4;
    for (int y = 0; y < height; ++y) {
        // A positive biHeight means the bottom row is stored first: with a height of 7, picture
        // row 0 lands at 6 * stride.
        std::uint8_t* row = pixels + std::size_t(height - 1 - y) * stride;
        // The 1-bit branch only sets bits, so the 0xEE fill has to be cleared from the row first.
        if (bits == 1)
            std::memset(row, 0, stride);
        for (int x = 0; x < width; ++x) {
            if (bits == 1) {
                // The leftmost pixel is the highest bit of its byte: x = 9 sets mask 0x40 in byte
                // 1.
                if (samples[std::size_t(y) * width + x])
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else if (bits == 8) {
                row[x] = samples[std::size_t(y) * width + x];
            } else {
                const std::uint8_t* s = &samples[(std::size_t(y) * width + x) * 3];
                // A 24-bit DIB stores blue, green, red, while the samples are red, green, blue.
                row[x * 3] = s[2];
                row[x * 3 + 1] = s[1];
                row[x * 3 + 2] = s[0];
            }
        }
    }
    return d;
}

std::string readText(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Converts the page with tifftopnm into a file beside it (".pnm" is appended to the full name) and
// parses that. The exit code is checked with EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value.
PnmImage tiffPicture(const fs::path& tif) {
    fs::path pnm = tif;
    pnm += ".pnm";
    EXPECT_EQ(runTool({"tifftopnm", tif.string()}, {{}, pnm, {}}), 0);
    return orvia::testing::readPnm(pnm);
}

TEST(PageWriter, PagesReadBackAsTheyWereScanned) {
    fs::path dir = orvia::testing::makeTempDirectory("pagewriter");
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    // RGBQUAD lists blue, green, red: entry 10 is blue 245, green 30, red 10. The channels follow
    // different ramps, so exchanged channels show up in the comparison.
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = {BYTE(255 - i), BYTE(i * 3), BYTE(i), 0};
    struct Case {
        const char* name;
        int width, height, bits;
        std::vector<RGBQUAD> palette;
        int channels, maxval;    // what tifftopnm gives
        // Unpadded bytes as stored in the TIFF. The colour-map case has 18 for 6 pixels because
        // its palette indexes are expected to be written out as RGB triples.
        std::size_t rowBytes;    // one row in the file
        const char* photometric; // tiffinfo's words
    } cases[] = {
        {"1-bit black at 0", 10, 7, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 1, 1, 2, "min-is-black"},
        {"1-bit white at 0", 10, 7, 1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, 1, 1, 2, "min-is-white"},
        {"8-bit grey", 13, 5, 8, grey, 1, 255, 13, "min-is-black"},
        {"8-bit colour map", 6, 4, 8, colours, 3, 255, 18, "RGB color"},
        {"24-bit", 3, 9, 24, {}, 3, 255, 9, "RGB color"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> samples(std::size_t(c.width) * c.height * (c.bits == 24 ? 3 : 1));
        // The 1-bit pattern runs 0,0,0,1,1,1 and repeats every 6 samples, so rows of 10 pixels
        // differ from their neighbours. The other pattern steps by 37, which is odd, so 256
        // different values pass before one returns.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = c.bits == 1 ? std::uint8_t((i * 7 / 3) % 2) : std::uint8_t(i * 37 + 11);
        Dib dib = makeDib(c.width, c.height, c.bits, c.palette, samples);
        fs::path file = dir / (std::string(c.name) + ".tif");
        // The two resolutions differ so that exchanging x and y would fail the tiffinfo check
        // below.
        ASSERT_TRUE(WriteTiffPage(file.string(), dib.bytes.data(), dib.bytes.size(), 200, 100));
        // Header, the one IFD and its values, then the rows without padding.
        EXPECT_EQ(fs::file_size(file),
                  (c.channels == 3 ? 192u : 186u) + c.rowBytes * std::size_t(c.height));
        fs::path info = dir / "info.txt";
        // Both output streams are collected in one file, since libtiff prints warnings on the
        // error stream and the search for "Warning" below must see them.
        ASSERT_EQ(runTool({"tiffinfo", file.string()}, {{}, info, info}), 0);
        std::string text = readText(info);
        EXPECT_NE(text.find("Resolution: 200, 100 pixels/inch"), std::string::npos) << text;
        EXPECT_NE(text.find("Photometric Interpretation: " + std::string(c.photometric)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("Compression Scheme: None"), std::string::npos) << text;
        EXPECT_EQ(text.find("Warning"), std::string::npos) << text;

        PnmImage got = tiffPicture(file);
        // A wrong size or channel count ends the test here, because the loops below index
        // got.samples by the expected dimensions.
        ASSERT_EQ(got.width, c.width);
        ASSERT_EQ(got.height, c.height);
        ASSERT_EQ(got.channels, c.channels);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::size_t i = std::size_t(y) * c.width + x;
                // The colour is looked up in the palette, not taken from the bit: sample 1 means
                // white in the first case and black in the second, so the expected PBM value is 0
                // and then 1.
                if (c.bits == 1) {
                    // PBM: 1 is black.
                    const RGBQUAD& q = c.palette[samples[i]];
                    ASSERT_EQ(got.samples[i], q.rgbRed == 0 ? 1 : 0) << x << "," << y;
                } else if (c.bits == 8 && c.channels == 1) {
                    ASSERT_EQ(got.samples[i], samples[i]);
                } else if (c.bits == 8) {
                    // The picture comes back as three samples per pixel, so each index is compared
                    // through its palette entry.
                    const RGBQUAD& q = c.palette[samples[i]];
                    ASSERT_EQ(got.samples[i * 3], q.rgbRed);
                    ASSERT_EQ(got.samples[i * 3 + 1], q.rgbGreen);
                    ASSERT_EQ(got.samples[i * 3 + 2], q.rgbBlue);
                } else {
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(got.samples[i * 3 + k], samples[i * 3 + k]);
                }
            }
    }
}

// A refusal must return false and leave the disk as it was: an existing file keeps its content,
// and a rejected DIB creates no file.
TEST(PageWriter, RefusesWhatItCannotWriteWhole) {
    fs::path dir = orvia::testing::makeTempDirectory("pagewriter");
    std::vector<std::uint8_t> samples(16 * 4, 100);
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i)
        grey[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    Dib good = makeDib(16, 4, 8, grey, samples);
    fs::path taken = dir / "taken.tif";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before WriteTiffPage meets it.
    std::ofstream(taken) << "an earlier page";
    EXPECT_FALSE(WriteTiffPage(taken.string(), good.bytes.data(), good.bytes.size(), 300, 300));
    EXPECT_EQ(readText(taken), "an earlier page");

    // Each bad DIB is a copy of the good one with a single header field changed, so only that
    // field can cause the refusal.
    Dib fourBits = good;
    reinterpret_cast<BITMAPINFOHEADER*>(fourBits.bytes.data())->biBitCount = 4;
    Dib tooTall = good;
    // 4000 rows of 16 bytes would need 64000 bytes, while the block holds 64 bytes of pixels.
    reinterpret_cast<BITMAPINFOHEADER*>(tooTall.bytes.data())->biHeight = 4000;
    struct Case {
        const char* name;
        // Held by reference, so the named DIBs above must outlive the table.
        const Dib& dib;
        std::size_t size;
    } cases[] = {
        {"4-bit", fourBits, fourBits.bytes.size()},
        {"rows beyond the block", tooTall, tooTall.bytes.size()},
        {"cut short", good, good.bytes.size() - 1},
        {"header only", good, 20},
    };
    // The good block has 40 + 1024 + 64 = 1128 bytes. "cut short" declares 1127, one byte less
    // than the last row needs, and "header only" declares 20, less than the header itself.
    for (const auto& c : cases) {
        fs::path file = dir / (std::string(c.name) + ".tif");
        EXPECT_FALSE(WriteTiffPage(file.string(), c.dib.bytes.data(), c.size, 300, 300)) << c.name;
        EXPECT_FALSE(fs::exists(file)) << c.name;
    }
}

} // namespace
