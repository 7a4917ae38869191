// Outside editors and OCR: a shell script stands in for each; ImageMagick edits the page, and
// libtiff's tiffinfo reads what the OCR program was given.
#include "viewer_fixture.h"

#include "VIEWER/Viewer/outside_programs.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace orvia::viewer::test {
namespace {

using pictlib::test::maxDifference;
using pictlib::test::run;

// Runs small shell scripts in place of a picture editor and an OCR program, and checks what they
// are handed and what comes back into the document. Each test starts from a two-page work.tif made
// of pictures a and b, opened as an entry, with its first page loaded into the document's m_image.
// An edit is judged by rereading the entry's file, a failure by the number pairs collected in
// host.reports, and tidiness by counting work files in the temporary folder. The editor is given
// by path, found through a desktop association or looked up in the registry, one way per test.
class OutsideProgramsTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        makePage("a", a, "tif");
        makePage("b", b, "tif");
        join({"a", "b"}, "work.tif");
        entry = open(at("work.tif"), 2);
        ASSERT_TRUE(doc->m_image.LoadDIBObject(at("work.tif").c_str(), 1));
    }
    // The stream is a temporary, so the file is flushed and closed at the end of that statement.
    // This matters because Linux refuses to execute a file that is still open for writing.
    fs::path script(const std::string& name, const std::string& body) {
        fs::path file = at(name);
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    }
    // Editor work files left in the temporary folder.
    int leftWorkFiles() {
        char folder[MAX_PATH] = {};
        GetTempPath(MAX_PATH, folder);
        int n = 0;
        // rfind with position 0 can only match at the start, so this counts names beginning with
        // "Cwv" and ignores names that merely contain it.
        for (const auto& f : fs::directory_iterator(folder))
            n += f.path().filename().string().rfind("Cwv", 0) == 0;
        return n;
    }
    // A null value name writes the key's default value, and the size includes the terminating
    // zero. A failed ASSERT leaves only this helper; the calling test goes on.
    static void setDefault(const std::string& key, const std::string& value) {
        HKEY h{};
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &h, nullptr),
                  0);
        RegSetValueEx(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD(value.size() + 1));
        RegCloseKey(h);
    }
    int entry{0};
};

// Works on its own copy, so the fixture's picture stays usable as the unedited reference. A sample
// of 200 becomes 55, matching what convert -negate does to the page.
Picture negated(Picture p) {
    for (auto& v : p.rgb)
        v = std::uint8_t(255 - v);
    return p;
}

TEST_F(OutsideProgramsTest, TheEditedPageReplacesThePageOnlyWhenTheEditorChangedIt) {
    struct Case {
        const char* name;
        const char* body;
        bool replaced;
    } cases[] = {
        {"closed without saving", "exit 0", false},
        {"negated", "exec convert -negate \"$1\" \"BMP3:$1\"", true},
    };
    // The order counts: the case that saves nothing must run first, because the second leaves page
    // 1 negated in the entry's file, and both compare against the original a.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The suffix gives each case its own script file: "editor-s" leaves its argument alone,
        // "editor-n" overwrites it in place. The BMP3: prefix fixes ImageMagick's output format
        // whatever the file is called.
        const fs::path editor = script(std::string("editor-") + (c.replaced ? "n" : "s"), c.body);
        int pumps = 0;
        EditInOutsideEditor(
            *doc, host, [&] { ++pumps; }, editor.string());
        EXPECT_TRUE(host.reports.empty());
        EXPECT_EQ(leftWorkFiles(), 0);
        EXPECT_EQ(maxDifference(load(doc->entry(entry).szPath, 1), c.replaced ? negated(a) : a), 0);
        EXPECT_EQ(maxDifference(load(doc->entry(entry).szPath, 2), b), 0);
    }
    // No editor: error 2013 and no work file left.
    EditInOutsideEditor(*doc, host, {}, at("no-such-editor").string());
    // The size is asserted before indexing, since reading reports[0] of an empty vector would be
    // undefined.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], (std::pair<int, DWORD>{9, 2013}));
    EXPECT_EQ(leftWorkFiles(), 0);
}

// With no editor registered, the desktop's program for BMP files (from a private XDG tree) edits
// the page; without that either, nothing starts.
TEST_F(OutsideProgramsTest, TheDesktopsProgramEditsWhenNoEditorIsRegistered) {
    const fs::path data = at("xdg-data"), config = at("xdg-config");
    fs::create_directories(data / "mime");
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    std::ofstream(data / "mime/globs2") << "50:image/bmp:*.bmp\n";
    // The blank in the script's name is why the Exec line below puts the path in quotes; unquoted,
    // it would split into two words.
    const fs::path editor = script("desktop editor", "exec convert -negate \"$1\" \"BMP3:$1\"");
    std::ofstream(data / "applications/negate.desktop")
        << "[Desktop Entry]\nType=Application\nExec=\"" << editor.string() << "\" %f\n";
    // Both the user and the system variables point into the private tree, so associations
    // installed on the machine running the test cannot decide the outcome.
    const std::vector<std::pair<const char*, fs::path>> vars{{"XDG_DATA_HOME", data},
                                                             {"XDG_DATA_DIRS", data},
                                                             {"XDG_CONFIG_HOME", config},
                                                             {"XDG_CONFIG_DIRS", config}};
    // The environment belongs to the whole process, so these settings would reach later tests if
    // not removed. The checks before the unsetenv loop are EXPECTs, so a failed one still gets
    // there.
    for (const auto& [name, value] : vars)
        setenv(name, value.c_str(), 1);
    struct Case {
        const char* name;
        const char* defaults;
        bool edited;
    } cases[] = {
        {"no association", "[Default Applications]\n", false},
        {"associated", "[Default Applications]\nimage/bmp=negate.desktop\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.reports.clear();
        // Opening the stream truncates the list, so each case replaces the previous one. The MIME
        // type and negate.desktop exist in both cases; only the association differs.
        std::ofstream(config / "mimeapps.list") << c.defaults;
        EditInOutsideEditor(*doc, host, {});
        if (c.edited)
            EXPECT_TRUE(host.reports.empty());
        else
            EXPECT_EQ(host.reports, (std::vector<std::pair<int, DWORD>>{{9, 2013}}));
        EXPECT_EQ(leftWorkFiles(), 0);
        EXPECT_EQ(maxDifference(load(doc->entry(entry).szPath, 1), c.edited ? negated(a) : a), 0);
    }
    for (const auto& [name, value] : vars)
        unsetenv(name);
}

TEST_F(OutsideProgramsTest, TheEditorFromTheRegistry) {
    const std::string paths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
    EXPECT_EQ(FindImageEditor(), "");
    setDefault(paths + "MSPAINT.EXE", "%SystemRoot%/paint");
    // Called to create the key, because RegOpenKeyEx below fails on one that does not exist.
    setDefault("Software\\Microsoft\\Windows NT\\CurrentVersion", "");
    HKEY h{};
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                           KEY_ALL_ACCESS, &h),
              0);
    const char root[] = "/win";
    // sizeof root is 5: four characters and the terminator. With this value "%SystemRoot%/paint"
    // has to come back as "/win/paint".
    RegSetValueEx(h, "SystemRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(root), sizeof root);
    RegCloseKey(h);
    EXPECT_EQ(FindImageEditor(), "/win/paint");
    // MSPAINT.EXE is still registered at this point, so the result shows that kodakimg.exe takes
    // precedence.
    setDefault(paths + "kodakimg.exe", "/opt/imaging");
    EXPECT_EQ(FindImageEditor(), "/opt/imaging");
}

// The OCR program gets a TIFF file whose pages have equal resolutions, as its one argument.
TEST_F(OutsideProgramsTest, TheOcrProgramGetsAFileWithEqualResolutions) {
    fs::path ppm = at("wide.ppm");
    pictlib::test::writePpm(ppm, a);
    // The resolutions differ on purpose, 200 across and 100 down; with equal ones the final
    // comparison would prove nothing.
    ASSERT_EQ(run({"pnmtotiff", "-xresolution", "200", "-yresolution", "100", ppm.string()},
                  at("wide.tif")),
              0);
    entry = open(at("wide.tif"), 1);
    const fs::path record = at("record");
    // The argument count goes to a .tmp file that is then renamed, so "record" appears only when
    // complete. The TIFF is copied before that, so once "record" exists the copy can be read too.
    const fs::path ocr = script(
        "ocr", "cp \"$1\" '" + record.string() + ".tif' && echo \"$#\" > '" + record.string() +
                   ".tmp' && mv '" + record.string() + ".tmp' '" + record.string() + "'");
    bool started = false;
    const std::string file = RunOcr(*doc, host, ocr.string(), started);
    EXPECT_TRUE(started);
    EXPECT_EQ(fs::path(file).filename(), "OcrTemp.tif");
    // The script may still be running when RunOcr returns, so this polls for up to 6000 times 10
    // ms, about a minute.
    for (int i = 0; i < 6000 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(record));
    std::ifstream args(record);
    int count = 0;
    args >> count;
    EXPECT_EQ(count, 1);
    fs::path listing = at("tiffinfo.txt");
    ASSERT_EQ(run({"tiffinfo", record.string() + ".tif"}, listing), 0);
    std::ifstream in(listing);
    std::string line, resolution;
    while (std::getline(in, line))
        if (line.find("Resolution:") != std::string::npos)
            resolution = line;
    ASSERT_FALSE(resolution.empty());
    const auto comma = resolution.find(',');
    // For "Resolution: 200, 200 pixels/inch" the +2 skips the colon and blank, giving x = "200";
    // the same number of characters after the comma and blank must then be equal.
    const std::string x =
        resolution.substr(resolution.find(':') + 2, comma - resolution.find(':') - 2);
    EXPECT_EQ(resolution.substr(comma + 2, x.size()), x) << resolution;
    // started is still true from the first run, so the check below also shows that a failed start
    // sets it back to false.
    RunOcr(*doc, host, at("no-such-ocr").string(), started);
    EXPECT_FALSE(started);
}

} // namespace
} // namespace orvia::viewer::test
