// The page holder: page counts of every format, opening pages, resolutions taken in, the
// description text, and the square-dot copy for OCR.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax/engine/resize.h"
#include "fax_page_support.h"
#include "platform/testing/test_support.h"
#include "tiff_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvia::faxengine::test {
namespace {

namespace fs = std::filesystem;

// Checks CFaxImage through real files: each test starts with its own temporary directory and a
// small page, writes documents with the holder, the convert tool or TiffBuilder, then opens them
// and compares dots, resolutions, description and error codes. Expected pictures are Bilevel
// values, and loaded DIBs pass through bilevelOf before they are compared. Many tests reuse one
// holder on purpose, since what a call leaves behind or resets is part of what they check.
class Holder : public ::testing::Test {
protected:
    void SetUp() override {
        dir = orvia::testing::makeTempDirectory("holder");
        // At 64 by 16 the page is too low for text strokes or noisy rows, so it consists of ruled
        // lines only and the seed changes nothing.
        page = faxLikePage(64, 16, 5);
        writePbm(file("page.pbm"), page);
    }
    fs::path file(const std::string& name) const { return dir / name; }

    // A one-page TIFF with the given resolutions and unit (no tag for a negative value).
    fs::path tiffWithResolution(const std::string& name, int x, int y, int unit) {
        // An uncompressed picture of 8 by 1 dots, whose single strip is one byte. Entries are
        // added in ascending tag order, as TIFF requires.
        TiffBuilder tiff;
        tiff.entry(256, 4, 1, 8);
        tiff.entry(257, 4, 1, 1);
        tiff.entry(259, 3, 1, 1);
        // Zero still writes a tag, with the value 0/1; the case with an X resolution of 0 relies
        // on that.
        if (x >= 0)
            tiff.rational(282, x, 1);
        if (y >= 0)
            tiff.rational(283, y, 1);
        if (unit > 0)
            tiff.entry(296, 3, 1, unit);
        tiff.strip({0xF0});
        writeBytes(file(name), tiff.build());
        return file(name);
    }

    fs::path dir;
    Bilevel page;
};

TEST_F(Holder, PageCountOfEveryFormat) {
    CFaxImage holder;
    holder.SetImage(dibOf(page), 204, 98, 2);
    // Each call adds a page to the same file, which gives the count of three expected below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(holder.StorePage(file("three.tif").c_str()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(holder.StoreDCXFile(file("three.dcx").c_str()));
    for (const char* kind : {"page.bmp", "page.pcx", "page.jpg"})
        ASSERT_EQ(run({"convert", file("page.pbm"), file(kind)}), 0);
    writeBytes(file("text.txt"), {'h', 'e', 'l', 'l', 'o'});
    std::vector<std::uint8_t> badDcx = readBytes(file("three.dcx"));
    badDcx[2] = 0; // the low half still says DCX, the magic does not
    writeBytes(file("bad.dcx"), badDcx);
    struct Case {
        const char* name;
        int pages;
        DWORD error;
    };
    // The order matters: bad.dcx follows the missing file on the same holder, so its expected
    // error of 0 also shows that 1002 does not linger from the call before.
    const Case cases[] = {
        {"three.tif", 3, 0}, {"three.dcx", 3, 0}, {"page.bmp", 1, 0},       {"page.pcx", 1, 0},
        {"page.jpg", 1, 0},  {"text.txt", 0, 0},  {"missing.tif", 0, 1002}, {"bad.dcx", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holder.GetPageCount(file(c.name).c_str()), c.pages) << c.name;
        EXPECT_EQ(holder.GetLastError(), c.error) << c.name;
    }
}

TEST_F(Holder, OpenDocumentOfEveryFormatShowsThePage) {
    ASSERT_EQ(run({"convert", file("page.pbm"), "-type", "bilevel", file("page.bmp")}), 0);
    ASSERT_EQ(run({"convert", file("page.pbm"), file("page.pcx")}), 0);
    CFaxImage writer;
    writer.SetImage(dibOf(page), 200, 200, 2);
    ASSERT_TRUE(writer.StorePage(file("page.tif").c_str()));
    ASSERT_TRUE(writer.StoreDCXFile(file("page.dcx").c_str()));
    for (const char* name : {"page.bmp", "page.pcx", "page.tif", "page.dcx"}) {
        CFaxImage holder;
        ASSERT_TRUE(holder.OpenDocument(file(name).c_str(), 1)) << name << holder.GetLastError();
        // The comparison goes through the colour table, so a format may keep black as either
        // colour index.
        EXPECT_TRUE(bilevelOf(holder.GetImage()) == page) << name;
        EXPECT_EQ(holder.GetImageSize().cx, 64);
        EXPECT_EQ(holder.GetShowKind(), 0u);
    }
    writeBytes(file("other.bin"), {'X', 'Y', 'Z'});
    CFaxImage holder;
    EXPECT_FALSE(holder.OpenDocument(file("other.bin").c_str(), 1));
    // A file of unknown kind fails without an error code, unlike a missing one, which sets 1002.
    EXPECT_EQ(holder.GetLastError(), 0u);
    EXPECT_FALSE(holder.OpenDocument(file("missing.bin").c_str(), 1));
    EXPECT_EQ(holder.GetLastError(), 1002u);
}

TEST_F(Holder, ResolutionsTakenIn) {
    struct Case {
        int x, y, unit;
        LONG wantX, wantY;
        DWORD wantUnit;
    };
    // One unusable value drops both: 0 or 5000 across gives 0, 0 and unit 1 (none), while 4800 is
    // still taken. Unit 3 is dots per centimetre, turned into inches with rounding: 80 × 2.54 =
    // 203.2 gives 203, and 77 × 2.54 = 195.58 gives 196.
    const Case cases[] = {
        {204, 196, 2, 204, 196, 2}, {0, 196, 2, 0, 0, 1},           {5000, 200, 2, 0, 0, 1},
        {80, 77, 3, 203, 196, 2},   {4800, 4800, 2, 4800, 4800, 2},
    };
    for (const Case& c : cases) {
        const fs::path path = tiffWithResolution("res.tif", c.x, c.y, c.unit);
        CFaxImage holder;
        ASSERT_TRUE(holder.OpenDocument(path.c_str(), 1));
        EXPECT_EQ(holder.GetXResolution(), c.wantX) << c.x << "x" << c.y;
        EXPECT_EQ(holder.GetYResolution(), c.wantY) << c.x << "x" << c.y;
        EXPECT_EQ(holder.GetResolutionUnit(), c.wantUnit) << c.x << "x" << c.y;
    }
    // A page without resolution tags keeps what the holder had; a fresh holder has none.
    CFaxImage holder;
    ASSERT_EQ(holder.LoadPage(tiffWithResolution("a.tif", 300, 300, 2).c_str(), 1), 0);
    ASSERT_EQ(holder.LoadPage(tiffWithResolution("b.tif", -1, -1, 2).c_str(), 1), 0);
    EXPECT_EQ(holder.GetXResolution(), 300);
    CFaxImage fresh;
    ASSERT_EQ(fresh.LoadPage(file("b.tif").c_str(), 1), 0);
    EXPECT_EQ(fresh.GetXResolution(), 0);
    // The file does carry unit 2, but without resolutions the fresh holder stays at unit 1.
    EXPECT_EQ(fresh.GetResolutionUnit(), 1u);
}

TEST_F(Holder, DescriptionText) {
    CFaxImage holder;
    // Starts at -1 so that the check for 0 proves GetDocument writes the length even when there is
    // no text.
    int length = -1;
    EXPECT_EQ(holder.GetDocument(length), nullptr);
    EXPECT_EQ(length, 0);
    const BYTE text[] = {'a', 'b', 'c'};
    ASSERT_TRUE(holder.SetDocument(text, 3));
    holder.SetImage(dibOf(page), 200, 200, 2);
    ASSERT_TRUE(holder.StorePage(file("doc.tif").c_str()));
    CFaxImage reader;
    ASSERT_TRUE(reader.OpenDocument(file("doc.tif").c_str(), 1));
    const BYTE* read = reader.GetDocument(length);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), 3), "abc");
    // A BMP page has no description.
    ASSERT_TRUE(reader.StoreBMPFile(file("page.bmp").c_str()));
    ASSERT_TRUE(reader.OpenDocument(file("page.bmp").c_str(), 1));
    // The reader still held "abc" from the TIFF, so the null result shows that opening a page
    // drops the earlier description.
    EXPECT_EQ(reader.GetDocument(length), nullptr);
}

TEST_F(Holder, StoringWithoutAnImage) {
    CFaxImage holder;
    EXPECT_FALSE(holder.StorePage(file("none.tif").c_str()));
    // StorePage reports the lack of an image by its return value alone; the other store methods
    // also set kImageErrorNoImage.
    EXPECT_EQ(holder.GetLastError(), 0u);
    EXPECT_FALSE(holder.StoreTIFFFile(file("none.tif").c_str()));
    EXPECT_EQ(holder.GetLastError(), kImageErrorNoImage);
    for (auto store :
         {&CFaxImage::StoreBMPFile, &CFaxImage::StorePCXFile, &CFaxImage::StoreDCXFile}) {
        EXPECT_FALSE((holder.*store)(file("none.x").c_str()));
        EXPECT_EQ(holder.GetLastError(), kImageErrorNoImage);
    }
}

TEST_F(Holder, SquareCopyStretchesTheLowerResolution) {
    const Bilevel standard = faxLikePage(1728, 1100, 11);
    CFaxImage holder;
    holder.SetImage(dibOf(standard), 204, 98, 2);
    const BYTE text[] = "dial data";
    ASSERT_TRUE(holder.SetDocument(text, sizeof(text)));
    ASSERT_TRUE(holder.StorePage(file("fax.tif").c_str()));
    // The second page has another resolution, so the copy must work out the stretch for each page
    // and not once for the file.
    holder.SetImage(dibOf(faxLikePage(1728, 100, 12)), 204, 196, 2);
    ASSERT_TRUE(holder.StorePage(file("fax.tif").c_str()));

    ASSERT_TRUE(holder.MakeSquareCopy(file("fax.tif").c_str(), file("square.tif").c_str()));
    CFaxImage copy;
    ASSERT_EQ(copy.GetPageCount(file("square.tif").c_str()), 2);
    ASSERT_EQ(copy.LoadPage(file("square.tif").c_str(), 1), 0);
    EXPECT_EQ(copy.GetImageSize().cx, 1728);
    // 1100 × 204 / 98 = 2289.8, truncated to 2289, which is two copies of each row plus 89 extra
    // ones.
    EXPECT_EQ(copy.GetImageSize().cy, 2289);
    EXPECT_EQ(copy.GetXResolution(), 204);
    EXPECT_EQ(copy.GetYResolution(), 204);
    int length = 0;
    EXPECT_NE(copy.GetDocument(length), nullptr);
    // Ten bytes: sizeof counts the closing zero of the string as well.
    EXPECT_EQ(length, int(sizeof(text)));
    // Every source row appears two or three times in a row; the 89 third copies are spread
    // over the page from its bottom row (the first row in memory) up.
    const Bilevel square = bilevelOf(copy.GetImage());
    const std::vector<std::uint32_t> repeats = SpreadCounts(1100, 2, 89, 100);
    // Starts one past the bottom row and is lowered before each use, so the walk climbs the copy
    // while memoryRow climbs the source.
    int y = square.height;
    for (int memoryRow = 0; memoryRow < 1100; ++memoryRow) {
        // The DIB is stored bottom row first: memory row 0 is row 1099 of the picture.
        const int sourceRow = 1099 - memoryRow;
        for (std::uint32_t k = 0; k < repeats[memoryRow]; ++k) {
            --y;
            // Must stop the test before a negative y is turned into an iterator.
            ASSERT_GE(y, 0);
            ASSERT_TRUE(std::equal(square.black.begin() + std::ptrdiff_t(y) * 1728,
                                   square.black.begin() + std::ptrdiff_t(y + 1) * 1728,
                                   standard.black.begin() + std::ptrdiff_t(sourceRow) * 1728))
                << sourceRow;
        }
    }
    // Reaching exactly 0 means that the repeats account for all 2289 rows, with none left over at
    // the top.
    EXPECT_EQ(y, 0);
    EXPECT_EQ(std::count(repeats.begin(), repeats.end(), 3u), 89);
    ASSERT_EQ(copy.LoadPage(file("square.tif").c_str(), 2), 0);
    EXPECT_EQ(copy.GetImageSize().cx, 1728);
    EXPECT_EQ(copy.GetImageSize().cy, 104); // 100 × (204 / 196), truncated
}

TEST_F(Holder, SquareCopyRefusesPagesOfMoreColours) {
    TiffBuilder tiff;
    tiff.entry(256, 4, 1, 2);
    tiff.entry(257, 4, 1, 1);
    tiff.entry(258, 3, 1, 8);
    tiff.entry(259, 3, 1, 1);
    tiff.entry(262, 3, 1, 1);
    // Unequal resolutions, so a square copy would have to stretch this 8-bit grey page.
    tiff.rational(282, 200, 1);
    tiff.rational(283, 100, 1);
    tiff.strip({10, 200});
    writeBytes(file("grey.tif"), tiff.build());
    CFaxImage holder;
    EXPECT_FALSE(holder.MakeSquareCopy(file("grey.tif").c_str(), file("square.tif").c_str()));
    EXPECT_FALSE(holder.MakeSquareCopy(file("missing.tif").c_str(), file("square.tif").c_str()));
}

} // namespace
} // namespace orvia::faxengine::test
