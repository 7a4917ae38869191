// The attachment of a mail: every format the entry can go in, read back by ImageMagick,
// tiffinfo and qpdf; the page choices each format allows; the size question at its boundary; the
// name the recipient sees.
#include "viewer_fixture.h"

#include "VIEWER/Viewer/mail_attachment.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <fstream>
#include <regex>

namespace orvia::viewer::test {
namespace {

using pictlib::test::readPnm;
using pictlib::test::run;

class MailAttachmentTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        makeWorkTiff();
    }
    // The pictures in a file, as ImageMagick's identify lists them.
    int frames(const fs::path& file) {
        fs::path listing = dir / "identify.txt";
        if (run({"identify", file.string()}, listing) != 0)
            return -1;
        std::ifstream in(listing);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    // The entry with page 2 shown and turned on screen, the turn not yet written.
    void openTurned(const fs::path& file, int pages) {
        const int entry = open(file, pages);
        doc->m_nCurPage = 1;
        doc->entry(entry).dwFlags |= kEntryRotated;
        doc->entry(entry).abRotate[1] = 1;
    }
};

TEST_F(MailAttachmentTest, EachFormatTakesThePagesItCan) {
    ASSERT_EQ(run({"convert", at("a.tif").string(), at("b.tif").string(), at("c.tif").string(),
                   at("work.dcx").string()}),
              0);
    // Page 2 as the screen shows it, turned by netpbm.
    pictlib::test::writePpm(at("b.ppm"), b);
    ASSERT_EQ(run({"pamflip", "-cw", at("b.ppm").string()}, at("turned.ppm")), 0);
    const Picture shownB = readPnm(at("turned.ppm"));
    struct Case {
        const char* entryFile;
        const char* format;
        bool all;
        std::vector<int> pages;
        std::vector<Picture> expected; // empty: refused with 22010
    } cases[] = {
        {"work.tif", "tif", true, {}, {a, shownB, c}},
        {"work.tif", "TIF", false, {3, 2}, {c, shownB}},
        {"work.tif", "bmp", true, {}, {shownB}},
        {"work.tif", "pcx", true, {}, {shownB}},
        // DCX pages go as the file holds them.
        {"work.dcx", "dcx", true, {}, {a, b, c}},
        {"work.dcx", "dcx", false, {2}, {}},
        {"work.tif", "bmp", false, {}, {}},
        {"work.tif", "png", true, {}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entryFile) + " as " + c.format + (c.all ? " all" : " part"));
        doc = std::make_unique<CDIRavovDoc>(host);
        host.shown.clear();
        host.reports.clear();
        openTurned(at(c.entryFile), 3);
        const fs::path target = at("afx" + std::to_string(++n) + ".tmp");
        std::ofstream(target).put('x');
        const bool ok = WriteAttachment(*doc, host, target.string(), c.format,
                                        AttachmentPages{c.all, c.pages}, "Creator");
        EXPECT_TRUE(host.reports.empty());
        if (c.expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(host.shown, std::vector<std::string>{host.LoadText(22010)});
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_TRUE(host.shown.empty());
        // The attachment's pages in order, and no more.
        EXPECT_EQ(frames(target), int(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(oracle(target, int(i)), c.expected[i]) << "page " << i + 1;
    }
    // The selected pages of the part came through the working image; the file is unchanged.
    EXPECT_EQ(tiffPages(at("work.tif")), 3);
}

TEST_F(MailAttachmentTest, PdfOfTheWholeEntryOrThePart) {
    struct Case {
        bool all;
        std::vector<int> pages;
        int expectedPages;
    } cases[] = {{true, {}, 3}, {false, {1, 3}, 2}, {false, {}, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedPages);
        openTurned(at("work.tif"), 3);
        // The shown page of a part is the working image as it is.
        ASSERT_TRUE(doc->m_image.LoadDIBObject(at("work.tif").c_str(), 2));
        const fs::path target = at("mail" + std::to_string(++n) + ".tmp");
        ASSERT_TRUE(WriteAttachment(*doc, host, target.string(), "pdf",
                                    AttachmentPages{c.all, c.pages}, "Creator"));
        EXPECT_EQ(run({"qpdf", "--check", target.string()}, dir / "qpdf.txt"), 0);
        fs::path info = dir / "pdfinfo.txt";
        ASSERT_EQ(run({"pdfinfo", target.string()}, info), 0);
        std::ifstream in(info);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Pages:\s+(\d+))"))) << text;
        EXPECT_EQ(std::stoi(m[1]), c.expectedPages);
        // No page image is left beside the work copy.
        EXPECT_FALSE(fs::exists(at("TmpImage.tif")));
        EXPECT_FALSE(fs::exists(at(target.filename().string() + ".pdf")));
    }
}

TEST_F(MailAttachmentTest, AFailingAttachmentSendsNothing) {
    struct Case {
        const char* what;
        int pages; // the entry's page count
        fs::path target;
        std::vector<const char*> formats;
    } cases[] = {
        // The entry claims a fourth page the file does not have.
        {"unreadable page", 4, at("short.tmp"), {"tif", "pdf"}},
        // The temporary folder is gone: no format can be written there.
        {"folder gone", 3, dir / "gone" / "afx1.tmp", {"tif", "pdf", "bmp", "dcx"}},
    };
    for (const Case& c : cases)
        for (const char* format : c.formats) {
            SCOPED_TRACE(std::string(c.what) + " " + format);
            doc = std::make_unique<CDIRavovDoc>(host);
            openTurned(at("work.tif"), c.pages);
            host.reports.clear();
            EXPECT_FALSE(WriteAttachment(*doc, host, c.target.string(), format, AttachmentPages{},
                                         "Creator"));
            ASSERT_EQ(host.reports.size(), 1u);
            EXPECT_EQ(host.reports[0].first, 4);
            EXPECT_FALSE(fs::exists(c.target));
        }
    // The work copy is untouched.
    EXPECT_EQ(tiffPages(at("work.tif")), 3);
}

TEST_F(MailAttachmentTest, LargerThanOneMebibyteAsksFirst) {
    struct Case {
        std::uintmax_t size;
        std::vector<int> answers; // the script; a question is asked when not empty
        bool accepted;
    } cases[] = {
        {1048576, {}, true}, {1048577, {kAnswerOk}, true}, {1048577, {kAnswerCancel}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.answers.empty() ? "" : " asked"));
        const fs::path file = at("big.tmp");
        std::ofstream(file).close();
        fs::resize_file(file, c.size);
        host.shown.clear();
        host.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(AcceptAttachmentSize(host, file.string()), c.accepted);
        EXPECT_EQ(host.shown.size(), c.answers.size());
        EXPECT_EQ(fs::exists(file), c.accepted);
    }
    // A file that is not there: its size cannot be read.
    host.shown.clear();
    EXPECT_FALSE(AcceptAttachmentSize(host, at("gone.tmp").string()));
    EXPECT_EQ(host.shown, std::vector<std::string>{"GetFileSize ERROR"});
}

TEST(MailAttachmentName, TitleAsSentAndAsPdf) {
    struct Case {
        std::string title;
        bool pdf;
        std::string name;
    } cases[] = {
        {"memo.tif", false, "memo.tif"},
        {"memo.tif", true, "memo.pdf"},
        {"memo.v2.tif", true, "memo.pdf"},
        {"memo", true, "memo.pdf"},
        {std::string(300, 'x'), false, std::string(260, 'x')},
        // 130 two-byte characters fill 260 bytes; the 131st does not fit whole.
        {[] {
             std::string s;
             for (int i = 0; i < 131; ++i)
                 s += "\xC3\xA4";
             return s;
         }(),
         false,
         [] {
             std::string s;
             for (int i = 0; i < 130; ++i)
                 s += "\xC3\xA4";
             return s;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentName(c.title, c.pdf), c.name) << c.title.substr(0, 20);
}

} // namespace
} // namespace orvia::viewer::test
