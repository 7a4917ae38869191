// PDF documents of page images, checked with qpdf, pdfinfo and pdfimages.
#include "platform/pdf/pdflib.h"

#include "platform/testing/file_bytes.h"
#include "platform/testing/pnm.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using orvia::testing::runTool;

namespace {

// The tool's output goes through tool.txt in dir, which the next call overwrites. A failed run
// gives "(failed)", so the caller's search finds nothing and the test prints that word.
std::string toolOutput(const std::vector<std::string>& argv, const fs::path& dir) {
    fs::path out = dir / "tool.txt";
    if (runTool(argv, {{}, out, {}}) != 0)
        return "(failed)";
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A page of the size and resolution given, with a black bar in its upper left quarter so that a
// flipped or inverted page shows.
fs::path makePage(const fs::path& dir, const std::string& name, int w, int h,
                  const std::vector<std::string>& options) {
    // The ending of the name matters: convert picks the output format from it, so g4.tif becomes a
    // TIFF and gray.jpg a JPEG.
    fs::path file = dir / name;
    std::vector<std::string> argv{"convert",
                                  "-size",
                                  std::to_string(w) + "x" + std::to_string(h),
                                  "xc:white",
                                  "-fill",
                                  "black",
                                  "-draw",
                                  "rectangle 10,20 " + std::to_string(w / 2) + "," +
                                      std::to_string(h / 4)};
    // The options stand after the drawing and before the output name, so -monochrome, -compress
    // and the like act on the finished picture as it is written.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    // EXPECT, since an ASSERT can't be used in a function that returns a value; a failed convert
    // is reported here and the caller goes on with a path that may not exist.
    EXPECT_EQ(runTool(argv), 0) << name;
    return file;
}

// The calls and the page arithmetic of the scan-to-action program: one page per image at
// 72 / resolution points a pixel.
bool writeDocument(const fs::path& out,
                   const std::vector<std::pair<std::string, fs::path>>& pages) {
    PDF_boot();
    PDF* p = PDF_new();
    if (!p || PDF_open_file(p, out.c_str()) == -1) {
        PDF_delete(p);
        return false;
    }
    PDF_set_info(p, "Creator", "Test creator");
    // A refused image ends the loop but not the function: the document is still closed and deleted
    // below, and the result stays false.
    bool ok = true;
    for (auto& [type, file] : pages) {
        int image = PDF_open_image_file(p, type.c_str(), file.c_str(), "", 0);
        if (image == -1) {
            ok = false;
            break;
        }
        float resx = PDF_get_value(p, "resx", image), resy = PDF_get_value(p, "resy", image);
        // These stay at 1 when the resolution is unknown (0), which makes a pixel one point wide
        // and high.
        float sx = 1, sy = 1;
        if (resx > 0 && resy > 0) {
            // At 300 dots per inch a pixel is 72 / 300 = 0.24 points. The axes are worked out
            // apart because fax pages have unequal ones: 200x100 gives 0.36 and 0.72.
            sx = 72 / resx;
            sy = 72 / resy;
        } else if (resx < 0 && resy < 0) {
            sy = resy / resx;
        }
        // The page is sized in points, then the coordinates are scaled to pixels, so that the
        // image placed at scale 1 fills the page exactly: 2480 pixels * 0.24 = 595.2 points.
        PDF_begin_page(p, PDF_get_value(p, "imagewidth", image) * sx,
                       PDF_get_value(p, "imageheight", image) * sy);
        PDF_scale(p, sx, sy);
        PDF_place_image(p, image, 0, 0, 1.0f);
        // The handle is given up before the page ends and long before PDF_close writes the file,
        // so the document has to keep what the page needs by itself.
        PDF_close_image(p, image);
        PDF_end_page(p);
    }
    // PDF_close stands first so that it runs even when ok is already false; the other way round &&
    // would skip it.
    ok = PDF_close(p) == 1 && ok;
    PDF_delete(p);
    PDF_shutdown();
    return ok;
}

// One picture to make and what the tools must say of its document. The options go to convert;
// width and height are pixels, while pageSize is in points.
struct PageCase {
    const char* name;
    const char* type;
    int width, height;
    std::vector<std::string> options;
    const char* pageSize; // as pdfinfo says it
    const char* encoding; // as pdfimages -list says it
};

class PdfPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(PdfPages, PageSizeFollowsResolutionAndImageIsEmbeddedUnchanged) {
    const auto& c = GetParam();
    fs::path dir = orvia::testing::makeTempDirectory("pdf");
    fs::path page = makePage(dir, c.name, c.width, c.height, c.options);
    fs::path pdf = dir / "out.pdf";
    // The same file goes in twice, so the document has two pages and the image must be listed for
    // both.
    ASSERT_TRUE(writeDocument(pdf, {{c.type, page}, {c.type, page}}));

    EXPECT_EQ(runTool({"qpdf", "--check", pdf.string()}), 0);
    std::string info = toolOutput({"pdfinfo", pdf.string()}, dir);
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // Only the start of the size is compared, so a paper name that pdfinfo puts after it does no
    // harm.
    EXPECT_NE(info.find(std::string("Page size:       ") + c.pageSize), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Test creator"), std::string::npos) << info;
    std::string list = toolOutput({"pdfimages", "-list", pdf.string()}, dir);
    std::istringstream rows(list);
    std::string line;
    int images = 0;
    while (std::getline(rows, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
        // The heading of the list has "type" in the third column and the dashed line has nothing
        // there, so only real image rows can count.
        if (type == "image" && width == std::to_string(c.width) &&
            height == std::to_string(c.height) && enc == c.encoding)
            ++images;
    }
    EXPECT_EQ(images, 2) << list;

    // JPEG cases end with the checks above; their pixels are not compared.
    if (std::string(c.type) == "tiff") {
        // The embedded page holds the source's pixels, and shows black where the source is.
        ASSERT_EQ(
            runTool({"pdfimages", "-f", "1", "-l", "1", pdf.string(), (dir / "img").string()}), 0);
        ASSERT_EQ(runTool({"convert", page.string(), (dir / "src.pbm").string()}), 0);
        auto got = orvia::testing::readPnm(dir / "img-000.pbm");
        auto want = orvia::testing::readPnm(dir / "src.pbm");
        EXPECT_TRUE(got == want);
        // Rendering to the source's own width and height makes one output pixel per source pixel,
        // even where the two resolutions differ, so the points probed below can be worked out from
        // the case.
        ASSERT_EQ(runTool({"pdftoppm", "-f", "1", "-l", "1", "-mono", "-scale-to-x",
                           std::to_string(c.width), "-scale-to-y", std::to_string(c.height),
                           pdf.string(), (dir / "r").string()}),
                  0);
        auto shown = orvia::testing::readPnm(dir / "r-1.pbm");
        // The width is the row stride used by at(), so a wrong one has to stop the test before any
        // sample is read.
        ASSERT_EQ(shown.width, c.width);
        auto at = [&](int x, int y) { return shown.samples[std::size_t(y) * shown.width + x]; };
        // In PBM 1 is black. For the 640x480 case the bar spans 10,20 to 320,120 and the point is
        // 160,60; on a page turned upside down it would be white, and an inverted page fails both
        // checks.
        EXPECT_EQ(at(c.width / 4, c.height / 8), 1); // inside the bar
        EXPECT_EQ(at(c.width * 3 / 4, c.height * 3 / 4), 0);
    }
}

// The sizes follow from pixels * 72 / resolution: 1728 at 200 is 622.08. Densities per centimetre
// are first times 2.54, so 80 is 203.2 per inch and 1700 pixels give 602.362 points. All the TIFF
// cases, uncompressed ones included, must come out as ccitt.
INSTANTIATE_TEST_SUITE_P(
    Pages, PdfPages,
    ::testing::Values(
        PageCase{
            "g4.tif",
            "tiff",
            2480,
            3508,
            {"-monochrome", "-units", "PixelsPerInch", "-density", "300", "-compress", "Group4"},
            "595.2 x 841.92 pts",
            "ccitt"},
        PageCase{"raw_mm.tif",
                 "tiff",
                 1728,
                 2200,
                 {"-monochrome", "-type", "bilevel", "-depth", "1", "-units", "PixelsPerInch",
                  "-density", "200x100", "-endian", "MSB", "-compress", "None"},
                 "622.08 x 1584 pts",
                 "ccitt"},
        PageCase{"inverted.tif",
                 "tiff",
                 800,
                 600,
                 {"-monochrome", "-units", "PixelsPerInch", "-density", "100", "-compress",
                  "Group4", "-define", "tiff:photometric=min-is-black"},
                 "576 x 432 pts",
                 "ccitt"},
        PageCase{"strips.tif",
                 "tiff",
                 1700,
                 2200,
                 {"-monochrome", "-units", "PixelsPerCentimeter", "-density", "80", "-compress",
                  "Group4", "-define", "tiff:rows-per-strip=64"},
                 "602.362 x 779.528 pts",
                 "ccitt"},
        // Fax programs write their pages least significant bit first.
        PageCase{"lsb_first.tif",
                 "tiff",
                 1728,
                 1100,
                 {"-monochrome", "-units", "PixelsPerInch", "-density", "200x100", "-compress",
                  "Group4", "-define", "tiff:fill-order=lsb"},
                 "622.08 x 792 pts",
                 "ccitt"},
        PageCase{"raw_lsb_first.tif",
                 "tiff",
                 640,
                 480,
                 {"-monochrome", "-type", "bilevel", "-depth", "1", "-units", "PixelsPerInch",
                  "-density", "80", "-compress", "None", "-define", "tiff:fill-order=lsb"},
                 "576 x 432 pts",
                 "ccitt"},
        PageCase{"gray.jpg",
                 "jpeg",
                 1240,
                 1754,
                 {"-colorspace", "Gray", "-units", "PixelsPerInch", "-density", "150"},
                 "595.2 x 841.92 pts",
                 "jpeg"},
        PageCase{"colour_cm.jpg",
                 "jpeg",
                 1000,
                 500,
                 {"-fill", "red", "-draw", "circle 500,250 520,260", "-units",
                  "PixelsPerCentimeter", "-density", "40"},
                 "708.661 x 354.331 pts",
                 "jpeg"}),
    [](const auto& info) {
        // Test names may not hold a dot, so the ending is dropped: "raw_mm.tif" becomes "raw_mm".
        // The part before the dot must therefore differ between cases.
        std::string n = info.param.name;
        return n.substr(0, n.find('.'));
    });

TEST(PdfImages, FilesThatAreNoUsablePageAreRefused) {
    fs::path dir = orvia::testing::makeTempDirectory("pdfbad");
    // Eight bits a pixel, so a sound TIFF that is not bilevel.
    fs::path gray = makePage(dir, "gray.tif", 64, 64,
                             {"-colorspace", "Gray", "-depth", "8", "-compress", "None"});
    fs::path g4 = makePage(dir, "g4.tif", 640, 480, {"-monochrome", "-compress", "Group4"});
    auto g4Bytes = orvia::testing::readBytes(g4);
    auto cut = g4Bytes;
    // Half the file still begins as a TIFF, but part of what its header leads to is gone.
    cut.resize(cut.size() / 2);
    orvia::testing::writeBytes(dir / "cut.tif", cut);
    orvia::testing::writeBytes(dir / "text.jpg", {'h', 'e', 'l', 'l', 'o'});
    fs::path jpeg = makePage(dir, "ok.jpg", 64, 64, {});
    auto jpegBytes = orvia::testing::readBytes(jpeg);
    // Twenty bytes keep the JPEG start marker but not the picture.
    jpegBytes.resize(20);
    orvia::testing::writeBytes(dir / "cut.jpg", jpegBytes);

    // The last three files are readable in themselves: one has an unknown type, two are given
    // under each other's type, so the type named by the caller has to match the content.
    struct Case {
        const char* type;
        fs::path file;
    } cases[] = {{"tiff", dir / "missing.tif"},
                 {"tiff", gray},
                 {"tiff", dir / "cut.tif"},
                 {"jpeg", dir / "text.jpg"},
                 {"jpeg", dir / "cut.jpg"},
                 {"png", g4},
                 {"tiff", jpeg},
                 {"jpeg", g4}};
    PDF* p = PDF_new();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PDF_open_file(p, (dir / "out.pdf").c_str()), 1);
    // Every refusal happens on the same open document, which is then used for a real page.
    for (auto& c : cases)
        EXPECT_EQ(PDF_open_image_file(p, c.type, c.file.c_str(), "", 0), -1) << c.file;
    // A refused image leaves the document usable.
    int image = PDF_open_image_file(p, "tiff", g4.c_str(), "", 0);
    // Handles begin at 0, so 0 is a success.
    ASSERT_GE(image, 0);
    PDF_begin_page(p, 640, 480);
    PDF_place_image(p, image, 0, 0, 1);
    PDF_end_page(p);
    EXPECT_EQ(PDF_close(p), 1);
    PDF_delete(p);
    EXPECT_EQ(runTool({"qpdf", "--check", (dir / "out.pdf").string()}), 0);
}

TEST(PdfFiles, OutputThatCannotBeCreatedIsRefused) {
    fs::path dir = orvia::testing::makeTempDirectory("pdfout");
    PDF* p = PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PDF_open_file(p, (dir / "no" / "such" / "folder.pdf").c_str()), -1);
    EXPECT_EQ(PDF_open_file(p, ""), -1);
    // No file was ever opened for this document, so closing it has to report failure.
    EXPECT_EQ(PDF_close(p), -1);
    PDF_delete(p);

    // A document that cannot be written whole is a failure, not a short file.
    p = PDF_new();
    ASSERT_NE(p, nullptr);
    // /dev/full can be opened, but writes to it fail for lack of space, so the error appears only
    // when the document is written.
    ASSERT_EQ(PDF_open_file(p, "/dev/full"), 1);
    // The page is left open on purpose; PDF_close ends it.
    PDF_begin_page(p, 100, 100);
    EXPECT_EQ(PDF_close(p), -1);
    PDF_delete(p);
}

} // namespace
