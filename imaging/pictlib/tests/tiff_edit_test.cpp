// Multi-page TIFF editing: the files the editors make hold the pages tiffsplit and tiffcmp
// say they should, from sources of mixed kinds, strip layouts and byte orders.
#include "image_oracle.h"

#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

namespace orvia::pictlib::test {
namespace {

namespace fs = std::filesystem;

// Prepares single-page TIFFs, a four-page and a two-page file joined from them, and a big-endian
// copy. The tests run an editor on these and hand the result to expectPages, which compares each
// page with the single-page file it came from.
class TiffEditing : public ::testing::Test {
protected:
    void SetUp() override {
        // Four pages of different kinds: T.6 bilevel, LZW colour, gray in strips of 3 rows,
        // LZW palette; and two more for inserting.
        page("p1", blockPicture(40, 20, 2), "pgmtopbm -threshold", "-g4 -miniswhite");
        page("p2", smoothPicture(31, 17), "cat", "-lzw -truecolor");
        page("p3", smoothPicture(25, 11), "ppmtopgm", "-rowsperstrip 3 -minisblack");
        page("p4", blockPicture(22, 9, 40), "cat", "-lzw");
        page("q1", blockPicture(18, 14, 2), "pgmtopbm -threshold", "-g3 -miniswhite");
        page("q2", smoothPicture(12, 12), "cat", "-truecolor");
        // The page order here is what the tests' numbers refer to: page 1 is p1 and page 4 is p4.
        join({"p1", "p2", "p3", "p4"}, "four.tif");
        join({"q1", "q2"}, "two.tif");
        // The -B option makes tiffcp write big-endian, so the same pages exist in both byte
        // orders.
        ASSERT_EQ(run({"tiffcp", "-B", at("four.tif"), at("four-be.tif")}), 0);
    }

    fs::path at(const std::string& name) const { return dir / name; }

    // Makes one single-page TIFF by piping a PPM through the filter and pnmtotiff. A fatal failure
    // here only leaves this helper, but gtest then does not run the test body, so no test works on
    // incomplete sources.
    void page(const std::string& name, const Picture& picture, const std::string& filter,
              const std::string& options) {
        fs::path pnm = at(name + ".ppm");
        writePpm(pnm, picture);
        std::vector<std::vector<std::string>> stages{{"cat", pnm}};
        // pgmtopbm takes gray input, so a colour picture needs ppmtopgm in front of it.
        if (filter == "pgmtopbm -threshold")
            stages.push_back({"ppmtopgm"});
        stages.push_back(words(filter));
        stages.push_back({"pnmtotiff"});
        for (const std::string& option : words(options))
            stages.back().push_back(option);
        ASSERT_EQ(runChain(stages, at(name + ".tif")), 0);
    }
    void join(const std::vector<std::string>& pages, const std::string& out) {
        std::vector<std::string> tiffcp{"tiffcp"};
        for (const auto& p : pages)
            tiffcp.push_back(at(p + ".tif"));
        tiffcp.push_back(at(out));
        ASSERT_EQ(run(tiffcp), 0);
    }

    // Gives an empty Picture when the load fails and reports nothing itself. Two failed loads
    // therefore compare equal, and callers must also check that the pixels are not empty.
    Picture load(const fs::path& path, int n) {
        CDIB image;
        if (!image.LoadDIBObject(path.c_str(), n))
            return {};
        return pictureOf(image.GetDIBAddress());
    }

    // The file holds exactly these pages: tiffsplit cuts it into pages that tiffcmp finds equal
    // to the expected ones, and our reader sees the same pictures.
    void expectPages(const std::string& file, const std::vector<std::string>& expected) {
        SCOPED_TRACE(file);
        CDIB image;
        fs::path path = at(file);
        EXPECT_EQ(image.GetTotalPage(path.c_str()), expected.size());
        // Each checked file gets a directory of its own, so the count below does not take in
        // pieces of another file from the same test.
        fs::path pieces = at("split-" + file);
        fs::create_directories(pieces);
        // A file without pages is not given to tiffsplit; the empty directory then yields the
        // expected count of 0.
        if (!expected.empty()) {
            ASSERT_EQ(run({"tiffsplit", path, pieces / "x"}), 0);
        }
        // Counting the pieces catches surplus pages, which the loop over the expected names would
        // never look at.
        std::size_t found = std::distance(fs::directory_iterator(pieces), fs::directory_iterator());
        EXPECT_EQ(found, expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i]);
            // tiffsplit adds a three-letter suffix to the prefix: xaaa, xaab, xaac. Only the last
            // letter is varied here, which is enough for up to 26 pages.
            std::string suffix = {'a', 'a', char('a' + i)};
            fs::path piece = pieces / ("x" + suffix + ".tif");
            EXPECT_EQ(run({"tiffcmp", at(expected[i] + ".tif"), piece}), 0);
            EXPECT_EQ(load(path, int(i) + 1), load(at(expected[i] + ".tif"), 1));
            // Needed because the comparison above would also pass if both loads had failed and
            // given empty pictures.
            EXPECT_FALSE(load(path, int(i) + 1).rgb.empty());
        }
    }

    fs::path dir = orvia::testing::makeTempDirectory("tiffedit");
};

// The position is the 1-based page before which the new pages go. 0 acts like 1, and a number past
// the end, such as 9 for four pages, appends; the inserted pages keep their own order.
TEST_F(TiffEditing, InsertFilePutsThePagesAtThePosition) {
    CDIB image;
    const struct {
        DWORD position;
        std::vector<std::string> pages;
    } cases[] = {
        {1, {"q1", "q2", "p1", "p2", "p3", "p4"}},
        {0, {"q1", "q2", "p1", "p2", "p3", "p4"}},
        {3, {"p1", "p2", "q1", "q2", "p3", "p4"}},
        {9, {"p1", "p2", "p3", "p4", "q1", "q2"}},
    };
    for (const auto& c : cases) {
        std::string out = "insert" + std::to_string(c.position) + ".tif";
        ASSERT_TRUE(image.TIFFInsertFile(at("four.tif").c_str(), c.position, at("two.tif").c_str(),
                                         at(out).c_str()))
            << image.GetErrorInformation();
        expectPages(out, c.pages);
    }
}

TEST_F(TiffEditing, InsertDIBObjectPutsTheHeldImageAtThePosition) {
    CDIB image;
    // Without a held image there is nothing to insert, and the call must fail with kErrorNoImage
    // before a later load makes the same object usable.
    EXPECT_FALSE(image.TIFFInsertDIBObject(at("four.tif").c_str(), 2, at("x.tif").c_str()));
    EXPECT_EQ(image.GetErrorInformation(), kErrorNoImage);
    // One load serves all three positions, so an insertion must leave the held image in place.
    ASSERT_TRUE(image.LoadDIBObject(at("q2.tif").c_str(), 1));
    for (auto [position, pages] :
         {std::pair<DWORD, std::vector<std::string>>{2, {"p1", "q2", "p2", "p3", "p4"}},
          {0, {"q2", "p1", "p2", "p3", "p4"}},
          {7, {"p1", "p2", "p3", "p4", "q2"}}}) {
        std::string out = "dib" + std::to_string(position) + ".tif";
        ASSERT_TRUE(image.TIFFInsertDIBObject(at("four.tif").c_str(), position, at(out).c_str()))
            << image.GetErrorInformation();
        expectPages(out, pages);
    }
}

// The page number given is the first page of the second output: 3 splits four pages into 1 to 2
// and 3 to 4. The two further calls try the ends of the range, where one side gets no page.
TEST_F(TiffEditing, DivideCutsTheFileInTwo) {
    CDIB image;
    ASSERT_TRUE(
        image.TIFFDivideFile(at("four.tif").c_str(), 3, at("a.tif").c_str(), at("b.tif").c_str()));
    expectPages("a.tif", {"p1", "p2"});
    expectPages("b.tif", {"p3", "p4"});
    ASSERT_TRUE(
        image.TIFFDivideFile(at("four.tif").c_str(), 1, at("c.tif").c_str(), at("d.tif").c_str()));
    // Dividing at page 1 leaves no page for the first output, which is then just the 8-byte TIFF
    // header.
    EXPECT_EQ(fs::file_size(at("c.tif")), 8u);
    expectPages("d.tif", {"p1", "p2", "p3", "p4"});
    ASSERT_TRUE(
        image.TIFFDivideFile(at("four.tif").c_str(), 5, at("e.tif").c_str(), at("f.tif").c_str()));
    expectPages("e.tif", {"p1", "p2", "p3", "p4"});
    // Dividing past the last page leaves the second output at 0 bytes, without even a header. The
    // two empty results differ, so code that looks for an empty part must expect both sizes.
    EXPECT_EQ(fs::file_size(at("f.tif")), 0u);
}

// The page list ends with a 0, which is why every case carries one. Numbers with no matching page,
// such as 5 here, are ignored and the file is copied whole.
TEST_F(TiffEditing, DeleteLeavesTheUnlistedPages) {
    CDIB image;
    const struct {
        std::vector<DWORD> list;
        std::vector<std::string> pages;
    } cases[] = {
        {{2, 0}, {"p1", "p3", "p4"}},
        {{1, 4, 0}, {"p2", "p3"}},
        {{5, 0}, {"p1", "p2", "p3", "p4"}},
        {{1, 2, 3, 4, 0}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string out = "delete" + std::to_string(n++) + ".tif";
        ASSERT_TRUE(image.TIFFDeletePage(at("four.tif").c_str(), c.list.data(), at(out).c_str()));
        expectPages(out, c.pages);
    }
    // The fourth case deletes every page; what remains is a header of 8 bytes and no directory.
    EXPECT_EQ(fs::file_size(at("delete3.tif")), 8u);
}

// Listed pages go to the first output and the others to the second, both in their original order.
TEST_F(TiffEditing, EjectSplitsListedAndOtherPages) {
    CDIB image;
    const DWORD list[] = {1, 3, 0};
    ASSERT_TRUE(image.TIFFEjectPage(at("four.tif").c_str(), list, at("eject.tif").c_str(),
                                    at("rest.tif").c_str()));
    expectPages("eject.tif", {"p1", "p3"});
    expectPages("rest.tif", {"p2", "p4"});
    // A null second name means that the unlisted pages are not wanted; the call still succeeds and
    // writes the ejected ones.
    ASSERT_TRUE(image.TIFFEjectPage(at("four.tif").c_str(), list, at("only.tif").c_str(), nullptr));
    expectPages("only.tif", {"p1", "p3"});
}

// Replacement pages are used up in order, one for each listed page. With one page listed q2 is
// left over; with pages 1, 3 and 4 listed the two replacements go to 1 and 3, and page 4 keeps its
// old content.
TEST_F(TiffEditing, ChangeReplacesTheListedPages) {
    CDIB image;
    const DWORD second[] = {2, 0};
    ASSERT_TRUE(image.TIFFChangePage(at("four.tif").c_str(), second, at("two.tif").c_str(),
                                     at("c1.tif").c_str()));
    expectPages("c1.tif", {"p1", "q1", "p3", "p4"});
    const DWORD three[] = {1, 3, 4, 0}; // more pages listed than the replacement file has
    ASSERT_TRUE(image.TIFFChangePage(at("four.tif").c_str(), three, at("two.tif").c_str(),
                                     at("c2.tif").c_str()));
    expectPages("c2.tif", {"q1", "p2", "q2", "p4"});
}

TEST_F(TiffEditing, BigEndianSourcesGiveLittleEndianCopiesThatReadTheSame) {
    CDIB image;
    const DWORD list[] = {2, 0};
    ASSERT_TRUE(image.TIFFDeletePage(at("four-be.tif").c_str(), list, at("le.tif").c_str()));
    EXPECT_EQ(readBytes(at("le.tif"))[0], 'I');
    expectPages("le.tif", {"p1", "p3", "p4"});
}

TEST_F(TiffEditing, ReplacingAPageByAnEditedImage) {
    // Insert the edited image before page 2 into a temporary file, then delete the old page 2
    // (now page 3) back into the file's name.
    CDIB image;
    ASSERT_TRUE(image.LoadDIBObject(at("q1.tif").c_str(), 1));
    ASSERT_TRUE(image.TIFFInsertDIBObject(at("four.tif").c_str(), 2, at("tmp.tif").c_str()));
    // After the insertion the temporary file holds p1, q1, p2, p3, p4, so the old page 2 is now
    // number 3. Deleting it gives p1, q1, p3, p4. The temporary file is needed so that four.tif is
    // never input and output of the same call.
    const DWORD list[] = {3, 0};
    ASSERT_TRUE(image.TIFFDeletePage(at("tmp.tif").c_str(), list, at("four.tif").c_str()));
    EXPECT_EQ(image.GetTotalPage(at("four.tif").c_str()), 4u);
    EXPECT_EQ(load(at("four.tif"), 2), load(at("q1.tif"), 1));
    EXPECT_EQ(load(at("four.tif"), 3), load(at("p3.tif"), 1));
}

// Separates two kinds of refusal: a file that exists but has no TIFF byte-order mark gives
// kErrorFormat, and one that cannot be opened gives a file error.
TEST_F(TiffEditing, ForeignInputsAreRefused) {
    writeBytes(at("junk.tif"), {'X', 'Y', 1, 2, 3, 4, 5, 6, 7});
    CDIB image;
    const DWORD list[] = {1, 0};
    EXPECT_FALSE(image.TIFFDeletePage(at("junk.tif").c_str(), list, at("out.tif").c_str()));
    EXPECT_EQ(image.GetErrorInformation(), kErrorFormat);
    EXPECT_FALSE(image.TIFFDeletePage(at("missing.tif").c_str(), list, at("out.tif").c_str()));
    // The number added to kErrorFileBase is the system's own error number; 2 means that there is
    // no such file.
    EXPECT_EQ(image.GetErrorInformation(), kErrorFileBase + 2);
}

} // namespace
} // namespace orvia::pictlib::test
