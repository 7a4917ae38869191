// CCITT pages against libtiff and netpbm: pages the tools code (G3 one- and two-dimensional,
// G4, both fill orders, several strips, raw G3 from pbmtog3 and fax2tiff) read back dot for dot,
// and pages the holder writes are read back dot for dot by libtiff and pass tiffinfo -D.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "fax_page_support.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>
#include <sstream>

#include <algorithm>

namespace orvia::faxengine::test {
namespace {

namespace fs = std::filesystem;

struct PageSize {
    int width;
    int height;
};

class PeerPages : public ::testing::TestWithParam<PageSize> {
protected:
    // Each test starts from its own directory holding the page as PBM and as an uncompressed TIFF,
    // which is the input for tiffcp. The ASSERT keeps a test body from running when that TIFF
    // could not be made.
    void SetUp() override {
        dir = orvia::testing::makeTempDirectory("ccitt-peer");
        page = faxLikePage(GetParam().width, GetParam().height, 7);
        writePbm(dir / "page.pbm", page);
        ASSERT_EQ(run({"pamtotiff", "-none", "-miniswhite", dir / "page.pbm"}, dir / "plain.tif"),
                  0);
    }

    Bilevel loadFirstPage(const fs::path& path) {
        CFaxImage holder;
        // A failed load is recorded but does not stop here; the empty page returned then fails the
        // caller's comparison too, and no null image is read.
        EXPECT_EQ(holder.LoadPage(path.c_str(), 1), 0) << "error " << holder.GetLastError();
        if (holder.GetImage() == nullptr)
            return {};
        return bilevelOf(holder.GetImage());
    }

    fs::path dir;
    Bilevel page;
};

TEST_P(PeerPages, PagesCodedByTiffcpDecodeExactly) {
    // Each entry is split at its spaces into separate arguments. The -r values force several
    // strips: 37 rows at 7 a strip make six, the last with only 2 rows.
    const char* options[] = {"-c g3",
                             "-c g3:2d",
                             "-c g4",
                             "-c g3:fill",
                             "-c g3 -f lsb2msb",
                             "-c g3:2d -f lsb2msb",
                             "-c g4 -f lsb2msb",
                             "-c g4 -r 16",
                             "-c g3:2d -r 7"};
    for (const char* option : options) {
        SCOPED_TRACE(option);
        const fs::path coded = dir / "coded.tif";
        std::vector<std::string> tiffcp{"tiffcp"};
        std::istringstream words(option);
        for (std::string word; words >> word;)
            tiffcp.push_back(word);
        tiffcp.insert(tiffcp.end(), {dir / "plain.tif", coded});
        ASSERT_EQ(run(tiffcp), 0);
        EXPECT_TRUE(loadFirstPage(coded) == page);
    }
}

TEST_P(PeerPages, RawG3FromPbmtog3DecodesExactly) {
    // Without -nofixedwidth pbmtog3 fits rows to 1728 dots, and the other two widths would not
    // match.
    ASSERT_EQ(run({"pbmtog3", "-nofixedwidth", dir / "page.pbm"}, dir / "page.g3"), 0);
    const std::vector<std::uint8_t> coded = readBytes(dir / "page.g3");
    CFaxImage holder;
    // Raw G3 data has no header, so width and height have to be handed in.
    BITMAPINFOHEADER* dib =
        holder.DecodeFaxData(coded.data(), coded.size(), page.width, page.height, 1, TRUE);
    ASSERT_NE(dib, nullptr) << GetImageError();
    EXPECT_TRUE(bilevelOf(dib) == page);
    FreeDIB(dib);

    // The same data wrapped by fax2tiff.
    if (page.width == 1728) {
        // Only for the 1728 page, the width fax2tiff assumes when none is given.
        ASSERT_EQ(run({"fax2tiff", "-M", "-o", dir / "fax2tiff.tif", dir / "page.g3"}), 0);
        // fax2tiff counts the six EOLs of RTC as blank rows below the page.
        Bilevel wrapped = loadFirstPage(dir / "fax2tiff.tif");
        // For the 160-row page this is 166. It must hold before the rows are split, because the
        // iterator below steps past the page's dots.
        ASSERT_EQ(wrapped.height, page.height + 6);
        Bilevel top = wrapped;
        // Height and dots are both cut back, so that the comparison sees a page of the original
        // size.
        top.height = page.height;
        top.black.resize(std::size_t(page.width) * page.height);
        EXPECT_TRUE(top == page);
        EXPECT_TRUE(std::all_of(wrapped.black.begin() + top.black.size(), wrapped.black.end(),
                                [](std::uint8_t dot) { return dot == 0; }));
    }
}

TEST_P(PeerPages, PagesWeWriteReadBackThroughLibtiff) {
    // The same page is stored with either palette order and must come back with the same black
    // dots both times.
    for (bool blackFirst : {false, true}) {
        SCOPED_TRACE(blackFirst ? "black first" : "white first");
        const fs::path ours = dir / (blackFirst ? "ours-b.tif" : "ours-w.tif");
        CFaxImage holder;
        holder.SetImage(dibOf(page, blackFirst), 204, 196, 2);
        ASSERT_TRUE(holder.StorePage(ours.c_str()));
        orvia::testing::ToolFiles files;
        files.output = dir / "info.txt";
        files.errors = dir / "info-errors.txt";
        EXPECT_EQ(orvia::testing::runTool({"tiffinfo", "-D", ours}, files), 0);
        std::vector<std::uint8_t> info = readBytes(dir / "info.txt");
        const std::vector<std::uint8_t> errors = readBytes(dir / "info-errors.txt");
        // Both output streams are searched as one text, since tiffinfo may report a problem on
        // either.
        info.insert(info.end(), errors.begin(), errors.end());
        const std::string text(info.begin(), info.end());
        // Leaving off the first letter matches both Error and error.
        EXPECT_EQ(text.find("rror"), std::string::npos) << text;
        EXPECT_NE(text.find("CCITT Group 4"), std::string::npos) << text;
        EXPECT_NE(text.find("FillOrder: lsb-to-msb"), std::string::npos) << text;

        // libtiff does the Group 4 decoding here, so the page is checked by a decoder other than
        // our own.
        ASSERT_EQ(run({"tiffcp", "-c", "none", "-f", "msb2lsb", ours, dir / "none.tif"}), 0);
        ASSERT_EQ(run({"tifftopnm", dir / "none.tif"}, dir / "back.pbm"), 0);
        EXPECT_TRUE(readPbm(dir / "back.pbm") == page);
        // And our own reader agrees.
        EXPECT_TRUE(loadFirstPage(ours) == page);
    }
}

// 1728 fills whole bytes, 1001 leaves a single dot in its last byte, and 2600 lies beyond 2560,
// the longest run a single make-up code can express.
INSTANTIATE_TEST_SUITE_P(Sizes, PeerPages,
                         ::testing::Values(PageSize{1728, 160}, PageSize{1001, 37},
                                           PageSize{2600, 40}));

} // namespace
} // namespace orvia::faxengine::test
