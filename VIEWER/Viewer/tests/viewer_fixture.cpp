#include "viewer_fixture.h"

#include "platform/testing/test_support.h"

#include <cstdio>
#include <memory>

namespace orvia::viewer::test {

using pictlib::test::quoted;
using pictlib::test::run;

void ViewerFixture::SetUp() {
    orvia::testing::useFreshSysroot();
    dir = orvia::testing::makeTempDirectory("viewer");
    doc = std::make_unique<CDIRavovDoc>(host);
    a = pictlib::test::blockPicture(40, 20, 2);
    b = pictlib::test::blockPicture(30, 16, 2);
    c = pictlib::test::blockPicture(24, 12, 2);
    d = pictlib::test::blockPicture(16, 28, 2);
}

void ViewerFixture::makePage(const std::string& name, const Picture& picture,
                             const std::string& kind) {
    fs::path ppm = at(name + ".ppm");
    pictlib::test::writePpm(ppm, picture);
    std::string tool = kind == "bmp" ? "ppmtobmp" : "pnmtotiff -lzw";
    ASSERT_EQ(
        run(tool + " " + quoted(ppm) + " > " + quoted(at(name + "." + kind)) + " 2>/dev/null"), 0);
}

void ViewerFixture::join(const std::vector<std::string>& pages, const std::string& out) {
    std::string command = "tiffcp";
    for (const auto& p : pages)
        command += " " + quoted(at(p + ".tif"));
    ASSERT_EQ(run(command + " " + quoted(at(out))), 0);
}

int ViewerFixture::tiffPages(const fs::path& file) {
    std::string command = "tiffinfo " + quoted(file) + " 2>/dev/null | grep -c 'TIFF Directory'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    int n = 0;
    if (pipe == nullptr || std::fscanf(pipe.get(), "%d", &n) != 1)
        return -1;
    return n;
}

Picture ViewerFixture::load(const fs::path& file, int page) {
    CDIB image;
    if (!image.LoadDIBObject(file.c_str(), page))
        return {};
    return pictlib::test::pictureOf(image.GetDIBAddress());
}

int ViewerFixture::open(const fs::path& file, int pages) {
    int index = doc->AppendEntry(file.c_str(), file.filename().c_str(), pages);
    doc->m_nCurEntry = index;
    doc->m_nCurPage = 0;
    return index;
}

} // namespace orvia::viewer::test
