// The document's page operations on a three-page TIFF entry: libtiff's tiffinfo counts the
// pages of what we write, our reader compares them with the pictures netpbm made.
#include "viewer_fixture.h"

#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/files.h"

#include <cstring>

namespace orvia::viewer::test {
namespace {

using pictlib::test::readBytes;

// Each test starts with pages a, b and c joined in three.tif as an open entry, d as a separate
// bitmap, and the joined file's bytes kept to prove that an operation left it alone or put it
// back.
class Document : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        makePage("a", a, "tif");
        makePage("b", b, "tif");
        makePage("c", c, "tif");
        makePage("d", d, "bmp");
        join({"a", "b", "c"}, "three.tif");
        entry = open(at("three.tif"), 3);
        original = readBytes(at("three.tif"));
    }
    // Points into the entry itself, so it shows the current path even after an operation has
    // rewritten it.
    char* path() { return doc->entry(entry).szPath; }

    int entry{-1};
    std::vector<std::uint8_t> original;
};

TEST_F(Document, InsertingABitmapAtPageOneAndUndoingIt) {
    // The fifth argument picks the undo slot: 0 here, which is the slot that Undo(0) reads below.
    ASSERT_TRUE(doc->InsertFile(path(), 1, at("d.bmp").c_str(), 0, 0, 1));
    EXPECT_EQ(tiffPages(at("three.tif")), 4);
    EXPECT_EQ(load(at("three.tif"), 1), d);
    EXPECT_EQ(load(at("three.tif"), 2), a);
    EXPECT_EQ(load(at("three.tif"), 4), c);
    EXPECT_EQ(doc->entry(entry).nPages, 4);
    EXPECT_EQ(pictlib::test::pictureOf(doc->m_image.GetDIBAddress()), d);
    EXPECT_TRUE(doc->m_undo[0].bValid);

    doc->Undo(0);
    // Compared byte for byte, so undo has to bring back the old file and not merely one with the
    // same pictures.
    EXPECT_EQ(readBytes(at("three.tif")), original);
    EXPECT_EQ(doc->entry(entry).nPages, 3);
    EXPECT_EQ(doc->m_nCurPage, 0);
    EXPECT_FALSE(doc->m_undo[0].bValid);
    // A second undo of the same slot puts nothing back.
    ASSERT_TRUE(doc->InsertFile(path(), 2, at("a.tif").c_str(), 0, 1, 0));
    // The second insertion went to slot 1, so slot 0 is still empty and the four pages stay.
    doc->Undo(0);
    EXPECT_EQ(tiffPages(at("three.tif")), 4);
    EXPECT_TRUE(host.reports.empty());
}

// The copy's contents are a valid TIFF, so it is the name's extension that gets it refused, and
// without a report.
TEST_F(Document, InsertingAnUnknownKindChangesNothing) {
    fs::copy_file(at("a.tif"), at("a.png"));
    EXPECT_FALSE(doc->InsertFile(path(), 1, at("a.png").c_str(), 0, 0, 1));
    EXPECT_EQ(readBytes(at("three.tif")), original);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_FALSE(doc->m_undo[0].bValid);
}

TEST_F(Document, InsertingWithUndoOffLeavesCountsToTheCaller) {
    doc->m_bUndoOff = 1;
    ASSERT_TRUE(doc->InsertFile(path(), 4, at("a.tif").c_str(), 0, 0, 1));
    EXPECT_EQ(tiffPages(at("three.tif")), 4);
    // The file has gained a page but the entry still says 3: with undo off the caller has to bring
    // the count up to date.
    EXPECT_EQ(doc->entry(entry).nPages, 3);
    EXPECT_FALSE(doc->m_undo[0].bValid);
}

TEST_F(Document, CuttingAndCopyingPages) {
    ASSERT_TRUE(doc->InsertFile(path(), 4, at("a.tif").c_str(), 0, 0, 1));
    ASSERT_TRUE(doc->DeletePages(path(), std::array<DWORD, 2>{4, 0}.data()));
    // Adding page 4 and deleting it again may write the file differently, so the bytes are read
    // anew. The deletion also fills undo slot 1.
    original = readBytes(at("three.tif"));
    ASSERT_TRUE(doc->m_undo[1].bValid);
    doc->m_undo[0].bValid = 1; // names the same entry: cutting invalidates it

    char out[MAX_PATH];
    // Page lists are 1-based and end with a 0.
    DWORD pages[] = {2, 3, 0};
    // The last argument chooses the operation: 0 copies the pages out and leaves the source as it
    // was, 1 cuts them, and any other value such as 2 is refused.
    ASSERT_TRUE(doc->TakePages(path(), pages, out, 0));
    EXPECT_EQ(readBytes(at("three.tif")), original);
    EXPECT_EQ(tiffPages(out), 2);
    EXPECT_EQ(load(out, 2), c);
    DeleteFile(out);

    ASSERT_TRUE(doc->TakePages(path(), pages, out, 1));
    EXPECT_EQ(tiffPages(at("three.tif")), 1);
    EXPECT_EQ(load(at("three.tif"), 1), a);
    EXPECT_EQ(tiffPages(out), 2);
    EXPECT_EQ(load(out, 1), b);
    EXPECT_TRUE(doc->m_undo[1].bValid);
    EXPECT_FALSE(doc->m_undo[0].bValid);
    // The slot keeps the cut pages as the same kind of list, with its closing 0 in the third
    // place.
    EXPECT_EQ(doc->m_undo[1].abPages[0], 2);
    EXPECT_EQ(doc->m_undo[1].abPages[2], 0);
    DeleteFile(out);
    EXPECT_FALSE(doc->TakePages(path(), pages, out, 2));
}

TEST_F(Document, DeletingPageOneReloadsTheWorkingImage) {
    DWORD pages[] = {1, 0};
    ASSERT_TRUE(doc->DeletePages(path(), pages));
    EXPECT_EQ(tiffPages(at("three.tif")), 2);
    // Page 1 has gone, so the working image must show b, the page that moved up into its place.
    EXPECT_EQ(pictlib::test::pictureOf(doc->m_image.GetDIBAddress()), b);
    EXPECT_EQ(host.thumbnails, 1);
}

TEST_F(Document, RotatingAndInvertingOnePage) {
    doc->RotateInvertPage(path(), 2, 2);
    EXPECT_EQ(tiffPages(at("three.tif")), 3);
    EXPECT_EQ(load(at("three.tif"), 1), a);
    EXPECT_EQ(load(at("three.tif"), 3), c);
    Picture turned = load(at("three.tif"), 2);
    ASSERT_EQ(turned.width, b.width);
    // A half turn moves the first pixel to the last place; inverting turns it to its opposite.
    std::size_t last = turned.rgb.size() - 3;
    // The last three bytes are the last pixel, and the first of them is compared with the first
    // byte of b: a 0 there must come back as 255.
    EXPECT_EQ(turned.rgb[last], 255 - b.rgb[0]);

    doc->RotatePage(path(), 1, 1);
    Picture quarter = load(at("three.tif"), 1);
    // A quarter turn swaps width and height, which the half turn above leaves unchanged.
    EXPECT_EQ(quarter.width, a.height);
    EXPECT_EQ(quarter.height, a.width);
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(Document, AFailingPageEditLeavesTheFileWhole) {
    // The entry has three pages, so page 9 cannot be loaded. One report is expected and not a byte
    // of the file may change.
    doc->InvertPage(path(), 9);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], std::make_pair(4, DWORD(2007)));
    EXPECT_EQ(readBytes(at("three.tif")), original);
}

TEST_F(Document, UndoOfAVanishedFileIsReported) {
    // This insertion uses slot 1, so the undo below has a valid slot and fails only because the
    // file it should restore is gone.
    ASSERT_TRUE(doc->InsertFile(path(), 2, at("d.bmp").c_str(), 0, 1, 1));
    fs::remove(at("three.tif"));
    doc->Undo(1);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], std::make_pair(9, DWORD(2008)));
    doc->Undo(2); // no slot: nothing
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST_F(Document, EnsureTiffConvertsABitmapEntryOnYes) {
    fs::copy_file(at("d.bmp"), at("e.bmp"));
    int bmp = open(at("e.bmp"), 1);
    char* p = doc->entry(bmp).szPath;

    host.answers = {kAnswerNo};
    EXPECT_FALSE(doc->EnsureTiff(p));
    EXPECT_TRUE(fs::exists(at("e.bmp")));

    // An existing TIFF of that name is replaced only when the user agrees.
    fs::copy_file(at("a.tif"), at("e.tif"));
    // Answers are used up in order: the first agrees to the conversion, the second is about the
    // existing e.tif. A No to the second must leave both files alone.
    host.answers = {kAnswerYes, kAnswerNo};
    EXPECT_FALSE(doc->EnsureTiff(p));
    EXPECT_EQ(load(at("e.tif"), 1), a);

    host.answers = {kAnswerYes, kAnswerYes};
    ASSERT_TRUE(doc->EnsureTiff(p));
    // p points at the entry's own path field, so the conversion has to rewrite the path in place.
    EXPECT_EQ(std::string(p), at("e.tif").string());
    EXPECT_FALSE(fs::exists(at("e.bmp")));
    EXPECT_EQ(tiffPages(at("e.tif")), 1);
    EXPECT_EQ(load(at("e.tif"), 1), d);
    EXPECT_NE(host.shown[0].find("e.bmp"), std::string::npos);
}

TEST_F(Document, EnsureTiffKeepsADamagedSource) {
    // A cut-short bitmap cannot be converted: the source stays, no TIFF file appears.
    auto bytes = readBytes(at("d.bmp"));
    // 60 bytes still cover the 14-byte BMP file header, so the file is recognised as a bitmap and
    // the failure comes from the missing data.
    bytes.resize(60);
    pictlib::test::writeBytes(at("f.bmp"), bytes);
    // A plain buffer instead of an entry's field: the conversion must cope with a path that is not
    // in the table.
    char p[256];
    std::strcpy(p, at("f.bmp").c_str());
    EXPECT_FALSE(doc->EnsureTiff(p));
    EXPECT_TRUE(fs::exists(at("f.bmp")));
    EXPECT_FALSE(fs::exists(at("f.tif")));
    EXPECT_EQ(host.reports.size(), 1u);
}

TEST_F(Document, TheTableHoldsAHundredEntries) {
    // Starts at 1 because SetUp's entry already holds the first place.
    for (int i = 1; i < kMaxEntries; ++i)
        ASSERT_GE(doc->AppendEntry(at("a.tif").c_str(), "a", 1), 0);
    EXPECT_EQ(doc->AppendEntry(at("a.tif").c_str(), "a", 1), -1);
    EXPECT_EQ(doc->m_nEntryCount, kMaxEntries);
    // A path outside the table gets a name made from the file name without its extension, while an
    // entry answers with its stored display name.
    EXPECT_EQ(doc->GetEntryDisplayName(at("b.tif").c_str()), "b");
    EXPECT_EQ(doc->GetEntryDisplayName(path()), "three.tif");
}

} // namespace
} // namespace orvia::viewer::test
