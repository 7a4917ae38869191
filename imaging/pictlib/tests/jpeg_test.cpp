// JPEG files against libjpeg's own tools: cjpeg's files load with the right depth, pixels and
// density; ours decode in djpeg with the density we wrote; failures map to the library's codes.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

class JpegFiles : public ::testing::Test {
protected:
    fs::path dir = orvia::testing::makeTempDirectory("jpeg");
    fs::path at(const std::string& name) const { return dir / name; }

    // A BMP of the picture at the given pixels per metre, as cjpeg's input.
    fs::path bmpOf(const Picture& picture, int bits, LONG pixelsPerMetre) {
        BITMAPINFOHEADER* dib = dibOf(picture, bits);
        CDIB image;
        RESOLUTION none{0, 0, 1};
        image.SetDIBObject(dib, none);
        FreeDIBBlock(dib);
        fs::path bmp = at("in.bmp");
        image.StoreBMPFile(bmp.c_str());
        auto bytes = readBytes(bmp);
        std::memcpy(&bytes[38], &pixelsPerMetre, 4);
        std::memcpy(&bytes[42], &pixelsPerMetre, 4);
        writeBytes(bmp, bytes);
        return bmp;
    }
};

struct Jfif {
    int unit;
    int x;
    int y;
};

// The file with the picture size its frame header gives replaced.
std::vector<std::uint8_t> withFrameSize(std::vector<std::uint8_t> bytes, int width, int height) {
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = std::uint8_t(height >> 8), bytes[i + 6] = std::uint8_t(height);
            bytes[i + 7] = std::uint8_t(width >> 8), bytes[i + 8] = std::uint8_t(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

Jfif jfifOf(const fs::path& jpeg) {
    auto b = readBytes(jpeg);
    if (b.size() < 18 || b[2] != 0xFF || b[3] != 0xE0 || std::memcmp(&b[6], "JFIF", 5) != 0)
        return {-1, -1, -1};
    return {b[13], b[14] << 8 | b[15], b[16] << 8 | b[17]};
}

TEST_F(JpegFiles, CjpegFilesLoadWithDjpegsPixelsAndTheirDensity) {
    const struct {
        const char* name;
        const char* options;
        int bits;
        LONG pixelsPerMetre;
        RESOLUTION expected;
    } cases[] = {
        // cjpeg carries the BMP's pixels per metre over as dots per centimetre: 118 -> 300 dpi.
        {"colour 300 dpi", "", 24, 11811, {300, 300, 2}},
        {"gray 200 dpi", "-grayscale", 8, 7874, {198, 198, 2}}, // 78 per cm
        {"colour no density", "", 24, 0, {0, 0, 1}},
        {"progressive", "-progressive -optimize", 24, 11811, {300, 300, 2}},
        // An RGB file has no JFIF header, so no density either.
        {"stored as RGB", "-rgb", 24, 11811, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path bmp = bmpOf(smoothPicture(45, 31), 24, c.pixelsPerMetre);
        fs::path jpeg = at("cjpeg.jpg"), viaDjpeg = at("djpeg.pnm");
        std::vector<std::string> cjpeg{"cjpeg"};
        for (const std::string& option : words(c.options))
            cjpeg.push_back(option);
        cjpeg.insert(cjpeg.end(), {"-outfile", jpeg, bmp});
        ASSERT_EQ(run(cjpeg), 0);
        ASSERT_EQ(run({"djpeg", "-pnm", "-outfile", viaDjpeg, jpeg}), 0);
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(jpeg.c_str(), 5)) << image.GetErrorInformation();
        EXPECT_EQ(image.GetDIBitCount(), c.bits);
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), readPnm(viaDjpeg));
        RESOLUTION r = image.GetDIBResolution();
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.unit, c.expected.unit);
        if (c.bits == 8) {
            EXPECT_TRUE(IsGrayPalette256(image.GetDIBAddress()));
        }
        EXPECT_EQ(image.GetTotalPage(jpeg.c_str()), 1u);
    }
}

TEST_F(JpegFiles, DensityInDotsPerInchIsTakenAsItStands) {
    fs::path in = at("in.ppm"), jpeg = at("im.jpg");
    writePpm(in, smoothPicture(16, 16));
    ASSERT_EQ(run({"convert", in, "-units", "PixelsPerInch", "-density", "300x150", jpeg}), 0);
    ASSERT_EQ(jfifOf(jpeg).unit, 1);
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(jpeg.c_str(), 1));
    EXPECT_EQ(image.GetDIBResolution().x, 300);
    EXPECT_EQ(image.GetDIBResolution().y, 150);
}

TEST_F(JpegFiles, FilesWeWriteDecodeInDjpegWithOurDensity) {
    const struct {
        const char* name;
        int bits;
        int colours;
        RESOLUTION resolution;
        Jfif jfif;
    } cases[] = {
        {"24-bit inch", 24, 0, {300, 300, 2}, {1, 300, 300}},
        {"8-bit centimetre", 8, 200, {118, 118, 3}, {2, 118, 118}},
        {"4-bit none", 4, 12, {0, 0, 1}, {0, 0, 0}},
        {"1-bit", 1, 2, {200, 100, 2}, {1, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source = c.colours ? blockPicture(64, 40, c.colours) : smoothPicture(64, 40);
        BITMAPINFOHEADER* dib = dibOf(source, c.bits);
        CDIB image;
        RESOLUTION resolution = c.resolution;
        ASSERT_TRUE(image.SetDIBObject(dib, resolution));
        image.SetDIBResolution(resolution = c.resolution);
        FreeDIBBlock(dib);
        fs::path jpeg = at("ours.jpg"), viaDjpeg = at("ours.ppm");
        ASSERT_TRUE(image.StoreJPEGFile(jpeg.c_str())) << image.GetErrorInformation();
        EXPECT_EQ(image.GetDIBitCount(), c.bits == 24 ? 24 : 8);
        EXPECT_EQ(image.GetDIBSize(), CDIB::CSize(64, 40));
        ASSERT_EQ(run({"djpeg", "-pnm", "-outfile", viaDjpeg, jpeg}), 0);
        // libjpeg's defaults on both sides: cjpeg's coding of the same picture decodes alike.
        fs::path ppm = at("source.ppm"), reference = at("reference.jpg"),
                 viaReference = at("reference.ppm");
        writePpm(ppm, source);
        ASSERT_EQ(run({"cjpeg", "-outfile", reference, ppm}), 0);
        ASSERT_EQ(run({"djpeg", "-pnm", "-outfile", viaReference, reference}), 0);
        EXPECT_EQ(readPnm(viaDjpeg), readPnm(viaReference));
        fs::remove(ppm), fs::remove(reference), fs::remove(viaReference);
        Jfif jfif = jfifOf(jpeg);
        EXPECT_EQ(jfif.unit, c.jfif.unit);
        EXPECT_EQ(jfif.x, c.jfif.x);
        EXPECT_EQ(jfif.y, c.jfif.y);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              2); // no temporaries left
}

TEST_F(JpegFiles, FailuresMapToTheLibrarysCodes) {
    fs::path in = at("in.ppm"), cmyk = at("cmyk.jpg"), good = at("good.jpg");
    writePpm(in, smoothPicture(200, 200));
    ASSERT_EQ(run({"convert", in, "-colorspace", "CMYK", cmyk}), 0);
    ASSERT_EQ(run({"cjpeg", "-outfile", good, in}), 0);
    auto bytes = readBytes(good);

    CDIB image;
    // CMYK is refused with a code rather than silently.
    EXPECT_FALSE(image.LoadDIBObject(cmyk.c_str(), 1));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);

    // A file cut in its entropy-coded data is only a warning: it loads.
    writeBytes(at("cut.jpg"),
               std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3));
    EXPECT_TRUE(image.LoadDIBObject(at("cut.jpg").c_str(), 1));

    // Cut in its headers, or garbage after the start marker: damaged data.
    const std::vector<std::uint8_t> damaged[] = {
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 40),
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 1, 2, 3},
        {0xFF, 0xD8},
    };
    for (const auto& d : damaged) {
        writeBytes(at("bad.jpg"), d);
        EXPECT_FALSE(image.LoadDIBObject(at("bad.jpg").c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), kErrorDamaged);
        EXPECT_EQ(image.GetDIBAddress(), nullptr);
    }

    // A missing folder for the output.
    ASSERT_TRUE(image.LoadDIBObject(good.c_str(), 1));
    EXPECT_FALSE(image.StoreJPEGFile((dir / "missing" / "x.jpg").c_str()));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFileBase + 3);
}

// A picture whose data end early is gray from there on; those rows are filled rather than
// decoded, and must still come out as libjpeg decodes them (smoothing across the last rows
// with data included), whatever size the header claims.
TEST_F(JpegFiles, PicturesWhoseDataEndEarlyLoadAsDjpegShowsThem) {
    const struct {
        const char* name;
        const char* options;
        int width;
        int height;
        int keptPercent;
        int claimedHeight;
    } cases[] = {
        {"colour cut", "", 64, 200, 40, 0},
        {"gray cut", "-grayscale", 64, 200, 60, 0},
        {"restart every row, cut", "-restart 1", 64, 200, 50, 0},
        // Eight pixels wide: the data still waiting in the bit reader span many rows.
        {"narrow gray cut", "-grayscale", 8, 900, 70, 0},
        {"whole data, header says taller", "", 48, 40, 100, 20000},
        {"cut, header says taller", "-sample 1x1", 48, 40, 80, 20000},
        {"progressive cut", "-progressive", 64, 200, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path ppm = at("in.ppm"), full = at("full.jpg"), jpeg = at("cut.jpg"),
                 viaDjpeg = at("djpeg.pnm");
        writePpm(ppm, smoothPicture(c.width, c.height));
        std::vector<std::string> cjpeg{"cjpeg"};
        for (const std::string& option : words(c.options))
            cjpeg.push_back(option);
        cjpeg.insert(cjpeg.end(), {"-outfile", full, ppm});
        ASSERT_EQ(run(cjpeg), 0);
        auto bytes = readBytes(full);
        bytes.resize(bytes.size() * c.keptPercent / 100);
        if (c.claimedHeight != 0)
            bytes = withFrameSize(bytes, c.width, c.claimedHeight);
        writeBytes(jpeg, bytes);
        // djpeg warns of the missing data (exit code 2) and writes the whole picture.
        ASSERT_NE(run({"djpeg", "-pnm", "-outfile", viaDjpeg, jpeg}), 1);
        CDIB image;
        ASSERT_TRUE(image.LoadDIBObject(jpeg.c_str(), 1)) << image.GetErrorInformation();
        EXPECT_EQ(pictureOf(image.GetDIBAddress()), readPnm(viaDjpeg));
    }
}

// libjpeg holds a progressive file's coefficients for the whole picture before it shows a row;
// a header that claims a picture whose store and rows together pass the picture limit is
// refused as out of memory, as a picture over the limit is, not allocated.
TEST_F(JpegFiles, ProgressiveStoresPastThePictureLimitAreRefused) {
    const struct {
        const char* name;
        const char* options;
        int size;
    } cases[] = {
        // 972 MB of rows fit the limit; three full-size planes of coefficients (1.9 GB) do not.
        {"colour", "-sample 1x1", 18000},
        // 400 MB of rows and 800 MB of coefficients: each fits, together they do not.
        {"gray", "-grayscale", 20000},
    };
    fs::path ppm = at("in.ppm"), small = at("small.jpg"), claimed = at("claimed.jpg");
    writePpm(ppm, smoothPicture(32, 32));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> cjpeg{"cjpeg", "-progressive"};
        for (const std::string& option : words(c.options))
            cjpeg.push_back(option);
        cjpeg.insert(cjpeg.end(), {"-outfile", small, ppm});
        ASSERT_EQ(run(cjpeg), 0);
        writeBytes(claimed, withFrameSize(readBytes(small), c.size, c.size));
        CDIB image;
        EXPECT_FALSE(image.LoadDIBObject(claimed.c_str(), 1));
        EXPECT_EQ(image.GetErrorInformation(), kErrorMemory);
        EXPECT_EQ(image.GetDIBAddress(), nullptr);
        // The same file at its own size loads.
        EXPECT_TRUE(image.LoadDIBObject(small.c_str(), 1)) << image.GetErrorInformation();
    }
}

} // namespace
} // namespace orvia::pictlib::test
