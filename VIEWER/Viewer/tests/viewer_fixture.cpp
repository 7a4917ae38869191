/*
 * Gives a test a new document and small page files, and reads files back through the program as
 * well as through outside tools. Pictures are written as PPM, netpbm turns them into one-page
 * files, tiffcp joins those, and the result is opened as a document entry. A test can then hold
 * what CDIB loads against what ImageMagick or tiffinfo reports. SetUp has to run first, since the
 * page files go into its folder and entries into its document.
 */
#include "viewer_fixture.h"

#include "platform/testing/test_support.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace orvia::viewer::test {

using pictlib::test::run;

void ViewerFixture::SetUp() {
    orvia::testing::useFreshSysroot();
    dir = orvia::testing::makeTempDirectory("viewer");
    doc = std::make_unique<CDIRavovDoc>(host);
    // The sizes all differ and none is square, so a page is known by its size and a quarter turn
    // shows as swapped sides.
    a = pictlib::test::blockPicture(40, 20, 2);
    b = pictlib::test::blockPicture(30, 16, 2);
    c = pictlib::test::blockPicture(24, 12, 2);
    d = pictlib::test::blockPicture(16, 28, 2);
}

void ViewerFixture::makePage(const std::string& name, const Picture& picture,
                             const std::string& kind) {
    fs::path ppm = at(name + ".ppm");
    pictlib::test::writePpm(ppm, picture);
    std::vector<std::string> tool = kind == "bmp" ? std::vector<std::string>{"ppmtobmp"}
                                                  : std::vector<std::string>{"pnmtotiff", "-lzw"};
    tool.push_back(ppm.string());
    ASSERT_EQ(run(tool, at(name + "." + kind)), 0);
}

void ViewerFixture::join(const std::vector<std::string>& pages, const std::string& out) {
    std::vector<std::string> command{"tiffcp"};
    for (const auto& p : pages)
        command.push_back(at(p + ".tif").string());
    // tiffcp takes its last argument as the output, so this must follow the inputs.
    command.push_back(at(out).string());
    ASSERT_EQ(run(command), 0);
}

void ViewerFixture::makeWorkTiff() {
    for (const auto& [name, picture] : {std::pair{"a", a}, {"b", b}, {"c", c}})
        makePage(name, picture, "tif");
    join({"a", "b", "c"}, "work.tif");
}

int ViewerFixture::tiffPages(const fs::path& file) {
    fs::path listing = dir / "tiffinfo.txt";
    if (run({"tiffinfo", file.string()}, listing) != 0)
        return -1;
    std::ifstream in(listing);
    int n = 0;
    // Each directory has one heading line; rfind at position 0 is a prefix test that adds 1 or 0.
    for (std::string line; std::getline(in, line);)
        n += line.rfind("TIFF Directory", 0) == 0;
    return n;
}

Picture ViewerFixture::load(const fs::path& file, int page) {
    CDIB image;
    if (!image.LoadDIBObject(file.c_str(), page))
        return {};
    return pictlib::test::pictureOf(image.GetDIBAddress());
}

Picture ViewerFixture::oracle(const fs::path& file, int index) {
    fs::path out = dir / "oracle.ppm";
    // The output name is reused, so the old picture goes first and cannot pass for this run's
    // result.
    fs::remove(out);
    if (run({"convert", file.string() + "[" + std::to_string(index) + "]", out.string()}) != 0)
        return {};
    return pictlib::test::readPnm(out);
}

int ViewerFixture::open(const fs::path& file, int pages) {
    int index = doc->AppendEntry(file.c_str(), file.filename().c_str(), pages);
    doc->m_nCurEntry = index;
    doc->m_nCurPage = 0;
    return index;
}

} // namespace orvia::viewer::test
