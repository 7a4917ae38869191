// Save As of an entry's pages: the files are read back by ImageMagick, libtiff's tiffinfo and
// libjpeg's djpeg; numbered files are never replaced without the user's word.
#include "viewer_fixture.h"

#include "VIEWER/Viewer/page_export.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace orvia::viewer::test {
namespace {

using pictlib::test::maxDifference;
using pictlib::test::meanDifference;
using pictlib::test::readBytes;
using pictlib::test::readPnm;
using pictlib::test::run;

// Saves pages of a three-page entry in each supported format and reads the files back with outside
// tools, so the exporter is not checked by its own reader. Requests go through exportTo or
// SavePart to one PageExport, which shares the document and the scripted host with the test.
// Questions about existing files reach a callback that records the text and returns the next
// prepared answer. Page choices are 1-based and an empty choice means the whole entry, while
// oracle counts a file's pages from 0. Tests that change pages do so through the document first,
// so the export has to carry the change.
class PageExportTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        makeWorkTiff();
        entry = open(at("work.tif"), 3);
        // The callback captures this and reads overwriteAnswers when a question comes, so a test
        // can set answers after SetUp. Once they run out it answers kOverwriteThis, and the number
        // of questions can still be checked through asked.
        exporter = std::make_unique<PageExport>(*doc, host, [this](const std::string& text) {
            asked.push_back(text);
            int answer = overwriteAnswers.empty() ? kOverwriteThis : overwriteAnswers.front();
            if (!overwriteAnswers.empty())
                overwriteAnswers.erase(overwriteAnswers.begin());
            return answer;
        });
    }
    ExportEnd exportTo(const std::string& name, std::vector<int> pages = {}) {
        ExportRequest request{entry, at(name).string(), std::move(pages), false};
        return exporter->Export(request);
    }

    int entry{0};
    std::unique_ptr<PageExport> exporter;
    std::vector<std::string> asked;
    std::vector<int> overwriteAnswers;
};

// Case is ignored in extensions, but the longer spellings .tiff and .jpeg are not recognised.
// Numbers are padded to three digits and simply grow beyond that, so 1000 is not cut.
TEST(PageExportNames, KindsAndNumberedNames) {
    struct Case {
        const char* name;
        ExportKind kind;
    } cases[] = {{"a.tif", ExportKind::Tiff},     {"a.TIF", ExportKind::Tiff},
                 {"a.bmp", ExportKind::Bmp},      {"a.Pcx", ExportKind::Pcx},
                 {"a.dcx", ExportKind::Dcx},      {"a.JPG", ExportKind::Jpeg},
                 {"a.pdf", ExportKind::Pdf},      {"a.tiff", ExportKind::Unknown},
                 {"a.jpeg", ExportKind::Unknown}, {"a", ExportKind::Unknown}};
    for (const auto& c : cases)
        EXPECT_EQ(ExportKindOf(c.name), c.kind) << c.name;
    EXPECT_EQ(NumberedName("/s/memo.bmp", 1), "/s/memo_001.bmp");
    EXPECT_EQ(NumberedName("/s/memo.bmp", 1000), "/s/memo_1000.bmp");
}

// Every format of a whole three-page entry, read back by outside tools.
TEST_F(PageExportTest, WholeEntryInEveryFormat) {
    // The number of files tells the two outcomes apart: three numbered files end as Written, a
    // single multi-page file as Adopt. The target "report" has no extension and is expected to
    // become report.tif.
    struct Case {
        const char* target;
        std::vector<std::string> files; // pages in order (one file: its pages)
        ExportEnd end;
        bool lossy;
    } cases[] = {
        {"x.jpg", {"x_001.jpg", "x_002.jpg", "x_003.jpg"}, ExportEnd::Written, true},
        {"x.bmp", {"x_001.bmp", "x_002.bmp", "x_003.bmp"}, ExportEnd::Written, false},
        {"x.pcx", {"x_001.pcx", "x_002.pcx", "x_003.pcx"}, ExportEnd::Written, false},
        {"m.tif", {"m.tif"}, ExportEnd::Adopt, false},
        {"m.dcx", {"m.dcx"}, ExportEnd::Adopt, false},
        {"report", {"report.tif"}, ExportEnd::Adopt, false},
    };
    const Picture pages[] = {a, b, c};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.target);
        host.shown.clear();
        EXPECT_EQ(exportTo(test.target), test.end);
        // Only numbered files make Save As ask first.
        EXPECT_EQ(host.shown.size(), test.files.size() == 3 ? 1u : 0u);
        for (int p = 0; p < 3; ++p) {
            const fs::path file = at(test.files[test.files.size() == 3 ? p : 0]);
            // A numbered file holds one page, so index 0 is read from each; a multi-page file is
            // read at index p. For p = 2 that is x_003.bmp at 0, but m.tif at 2.
            const Picture got = oracle(file, test.files.size() == 3 ? 0 : p);
            ASSERT_EQ(got.width, pages[p].width) << file;
            if (test.lossy)
                EXPECT_LT(meanDifference(got, pages[p]), 8.0) << file;
            else
                EXPECT_EQ(maxDifference(got, pages[p]), 0) << file;
        }
    }
    EXPECT_EQ(tiffPages(at("m.tif")), 3);
    // JPEG is decoded a second time with djpeg, so the file is also accepted by libjpeg's own tool
    // and not just by ImageMagick.
    EXPECT_EQ(run({"djpeg", "-pnm", "-outfile", at("dj.ppm").string(), at("x_002.jpg").string()}),
              0);
    EXPECT_EQ(readPnm(at("dj.ppm")).width, b.width);
    EXPECT_TRUE(host.reports.empty());
}

// Existing numbered files: the question for each, skip keeps the old file, "all" stops the
// questions, end keeps what was written.
TEST_F(PageExportTest, ExistingNumberedFilesAreReplacedOnlyWhenTheUserAgrees) {
    // A question is expected only for a file that exists. In the last case x_001 is asked about
    // and replaced, x_002 is new and written unasked, and x_003 is asked about and answered with
    // end: two questions, and x_003 keeps its old content.
    struct Case {
        std::vector<std::string> existing;
        std::vector<int> answers;
        std::size_t questions;
        std::vector<bool> replaced; // per x_00N.bmp
    } cases[] = {
        {{"x_002.bmp"}, {kOverwriteSkip}, 1, {true, false, true}},
        {{"x_002.bmp"}, {kOverwriteThis}, 1, {true, true, true}},
        {{"x_001.bmp", "x_002.bmp", "x_003.bmp"}, {kOverwriteAll}, 1, {true, true, true}},
        {{"x_001.bmp", "x_003.bmp"}, {kOverwriteThis, kOverwriteEnd}, 2, {true, true, false}},
    };
    for (const auto& test : cases) {
        // Clears what the previous case wrote, which would otherwise count as existing files and
        // raise extra questions. Removing a missing file is not an error.
        for (int n = 1; n <= 3; ++n)
            fs::remove(at("x_00" + std::to_string(n) + ".bmp"));
        // The content is PPM despite the .bmp name, so reading it later with readPnm and finding d
        // proves the file was not touched.
        for (const auto& name : test.existing)
            pictlib::test::writePpm(at(name), d); // someone else's file
        asked.clear();
        overwriteAnswers = test.answers;
        exportTo("x.bmp");
        EXPECT_EQ(asked.size(), test.questions);
        for (int n = 1; n <= 3; ++n) {
            const fs::path file = at("x_00" + std::to_string(n) + ".bmp");
            // A file that was not replaced can be in two states: one that existed must still hold
            // d, one that did not must still be absent.
            const bool existed = std::find(test.existing.begin(), test.existing.end(),
                                           file.filename().string()) != test.existing.end();
            if (test.replaced[std::size_t(n - 1)])
                EXPECT_EQ(oracle(file).width, (n == 1 ? a : n == 2 ? b : c).width) << file;
            else if (existed)
                EXPECT_EQ(readPnm(file), d) << file;
            else
                EXPECT_FALSE(fs::exists(file)) << file;
        }
    }
    ASSERT_FALSE(asked.empty());
    // asked is cleared for each case, so this looks at the last case, whose second and final
    // question must name x_003.bmp.
    EXPECT_NE(asked.back().find("x_003.bmp"), std::string::npos);
}

TEST_F(PageExportTest, RefusalsWriteNothing) {
    // No to the numbered-files question.
    host.answers = {kAnswerNo};
    EXPECT_EQ(exportTo("x.jpg"), ExportEnd::Ended);
    EXPECT_FALSE(fs::exists(at("x_001.jpg")));
    // Unknown extension, the work copy itself, a read-only target.
    EXPECT_EQ(exportTo("x.tiff"), ExportEnd::Refused);
    EXPECT_FALSE(fs::exists(at("x.tiff")));
    // The target is the very file the pages are read from; writing there would destroy the source,
    // hence the check that it still has three pages.
    EXPECT_EQ(exportTo("work.tif"), ExportEnd::Refused);
    EXPECT_EQ(tiffPages(at("work.tif")), 3);
    pictlib::test::writePpm(at("ro.bmp"), d);
    chmod(at("ro.bmp").c_str(), 0444);
    // One chosen page is written under the plain name, so the read-only file itself is the target
    // and no numbered name is involved.
    EXPECT_EQ(exportTo("ro.bmp", {2}), ExportEnd::Refused);
    EXPECT_EQ(readPnm(at("ro.bmp")), d);
    // The count covers all the exports above, so the refusals together produced exactly one
    // report.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], (std::pair<int, DWORD>{4, 1001}));
}

// Selected thumbnails are numbered by their place in the selection, with their pending state.
TEST_F(PageExportTest, SelectedPagesAreNumberedByPosition) {
    // The inversion is requested through the document, not made in the test's picture, so the
    // exported file shows whether pending changes are applied on the way out.
    doc->InvertPage(doc->entry(entry).szPath, 3);
    EXPECT_EQ(exportTo("p.bmp", {1, 3}), ExportEnd::Written);
    EXPECT_EQ(maxDifference(oracle(at("p_001.bmp")), a), 0);
    Picture inverted = c;
    for (auto& v : inverted.rgb)
        v = std::uint8_t(255 - v);
    EXPECT_EQ(maxDifference(oracle(at("p_002.bmp")), inverted), 0);
    // Page 3 is second in the selection and became p_002; a p_003 would mean that page numbers
    // were used instead of positions.
    EXPECT_FALSE(fs::exists(at("p_003.bmp")));
    // One selected page goes to the chosen name.
    EXPECT_EQ(exportTo("one.bmp", {2}), ExportEnd::Written);
    EXPECT_EQ(maxDifference(oracle(at("one.bmp")), b), 0);
}

// Save of a part reduces the user's file and the entry to the chosen pages; a page that cannot
// be written leaves the user's file whole.
TEST_F(PageExportTest, SavingAPartReplacesTheHomeFileOnlyWhenAllPagesWereWritten) {
    // The home file starts as a copy of the work file, so both have three pages and any later
    // difference comes from SavePart.
    fs::copy_file(at("work.tif"), at("home.tif"));
    std::snprintf(doc->entry(entry).szHomePath, 256, "%s", at("home.tif").c_str());
    doc->InvertPage(doc->entry(entry).szPath, 3);
    // The failing case has to come first: page 7 does not exist, so all counts stay at 3. Then {1,
    // 3} succeeds and reduces them to 2, after which the first case's expected count could no
    // longer hold.
    struct Case {
        std::vector<int> pages;
        bool saved;
        int pagesAfter;
    } cases[] = {{{1, 7}, false, 3}, {{1, 3}, true, 2}};
    for (const auto& test : cases) {
        // The target path is left empty because SavePart writes to the entry's szHomePath.
        ExportRequest request{entry, {}, test.pages, false};
        EXPECT_EQ(exporter->SavePart(request), test.saved);
        // The user's file, the work file and the entry's page count must agree after success and
        // failure alike; if one lagged behind, page numbers would point at the wrong pages.
        EXPECT_EQ(tiffPages(at("home.tif")), test.pagesAfter);
        EXPECT_EQ(tiffPages(at("work.tif")), test.pagesAfter);
        EXPECT_EQ(doc->entry(entry).nPages, test.pagesAfter);
    }
    Picture inverted = c;
    for (auto& v : inverted.rgb)
        v = std::uint8_t(255 - v);
    // Index 1 is the second page of the reduced file, formerly page 3, with its inversion now in
    // the pixels.
    EXPECT_EQ(maxDifference(oracle(at("home.tif"), 1), inverted), 0);
    EXPECT_EQ(maxDifference(oracle(at("home.tif"), 0), a), 0);
    // Since the saved pixels are already inverted, a flag left set would have the page inverted a
    // second time.
    EXPECT_EQ(doc->entry(entry).dwFlags & (kEntryRotated | kEntryInverted), 0u);
}

// PDF: bilevel pages as CCITT images, a colour page as JPEG, page sizes from the resolution, the
// Creator field; read back by qpdf, pdfinfo and pdfimages. No temporary image stays behind.
TEST_F(PageExportTest, PdfOfBilevelAndColourPages) {
    // At 200 dots per inch, 1728 by 2200 pixels make 1728 / 200 * 72 = 622.08 by 2200 / 200 * 72 =
    // 792 points, the page sizes looked for in pdfinfo's report.
    ASSERT_EQ(run({"pbmmake", "-black", "1728", "2200"}, at("fax.pbm")), 0);
    for (const char* name : {"f1", "f2"})
        ASSERT_EQ(run({"pnmtotiff", "-g4", "-xresolution", "200", "-yresolution", "200",
                       at("fax.pbm").string()},
                      at(std::string(name) + ".tif")),
                  0);
    // The colour page sits between the two bilevel ones, so the encoding has to be chosen for each
    // page and not once for the file.
    join({"f1", "a", "f2"}, "mixed.tif");
    entry = open(at("mixed.tif"), 3);
    // A separate exporter is needed to pass the Creator text. Its overwrite callback is empty,
    // which suits a target that does not exist yet.
    PageExport pdf(*doc, host, {}, "Orvia Viewer 1.0x");
    ExportRequest request{entry, at("out.PDF").string(), {}, false};
    EXPECT_EQ(pdf.Export(request), ExportEnd::Written);
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(run({"qpdf", "--check", at("out.PDF").string()}, at("qpdf.txt")), 0);
    // Every call reuses tool.txt, so the output is returned as a string before the next command
    // overwrites it.
    auto text = [&](const std::vector<std::string>& command) {
        const fs::path out = at("tool.txt");
        EXPECT_EQ(run(command, out), 0);
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // pdfinfo's report with its alignment blanks collapsed.
    std::string info;
    // A blank is dropped only when the last kept character is also a blank, so "Pages:   3"
    // becomes "Pages: 3" and the expected lines do not depend on column widths.
    for (char ch : text({"pdfinfo", "-f", "1", "-l", "3", at("out.PDF").string()}))
        if (ch != ' ' || info.empty() || info.back() != ' ')
            info += ch;
    for (const char* line : {"Pages: 3\n", "Page 1 size: 622.08 x 792 pts\n",
                             "Page 3 size: 622.08 x 792 pts\n", "Creator: Orvia Viewer 1.0x\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    const std::string images = text({"pdfimages", "-list", at("out.PDF").string()});
    std::istringstream lines(images);
    std::vector<std::string> encodings;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        // The heading line also has nine words, but its third is "type" and not "image"; the
        // dashed rule is a single word and fails to parse. Only real images are collected, in page
        // order.
        if (words >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc &&
            type == "image")
            encodings.push_back(enc);
    }
    EXPECT_EQ(encodings, (std::vector<std::string>{"ccitt", "jpeg", "ccitt"})) << images;
    // The bilevel pages as poppler draws them, at their own pixel size, are the document's pages.
    for (int page : {1, 3}) {
        SCOPED_TRACE(page);
        const Picture shown = load(at("mixed.tif"), page);
        const std::string n = std::to_string(page);
        // Scaling to the source's exact pixel size lets the pictures be compared sample by sample.
        // With -singlefile no page number is added, so the result is drawn.ppm for either page.
        ASSERT_EQ(run({"pdftoppm", "-f", n, "-l", n, "-singlefile", "-scale-to-x",
                       std::to_string(shown.width), "-scale-to-y", std::to_string(shown.height),
                       at("out.PDF").string(), at("drawn").string()},
                      at("pdftoppm.txt")),
                  0);
        const Picture drawn = readPnm(at("drawn.ppm"));
        // Equal dimensions are asserted first, because a mean difference says something only about
        // pictures of the same size.
        ASSERT_EQ(drawn.width, shown.width);
        ASSERT_EQ(drawn.height, shown.height);
        EXPECT_LT(meanDifference(drawn, shown), 1.0);
    }
    for (const char* left : {"TmpImage.tif", "TmpImage.jpg", "ConvResolusion.tif"})
        EXPECT_FALSE(fs::exists(at(left))) << left;
}

} // namespace
} // namespace orvia::viewer::test
