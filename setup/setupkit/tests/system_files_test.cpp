// System driver files from an installation medium and cabinets: cabinets made by gcab extract
// as cabextract extracts them, names leaving the folder are refused, and a Setup INF's files
// come plain or out of their cabinet, only the files asked for.
#include "platform/mfc/msgbox.h"
#include "platform/spool/winspool.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/system_files.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace fs = std::filesystem;
using namespace orvia::setupkit;
using orvia::testing::runTool;

namespace {

// Packs small folders into cabinets with gcab and hands them to the script's functions. The
// results are compared byte for byte, either with the sources or with what cabextract makes of the
// same cabinet. writeAll() lays out the sources, makeCabinet() packs them, and tree() turns a
// folder into a map that can be compared as a whole. Each test has its own temporary folder and
// sysroot, and message boxes are collected in m_boxes instead of being shown.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Missing parent folders are made first. The stream is a temporary that closes at the end of its
// statement, so the bytes are in the file before a tool is run on it.
void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Maps each file's path relative to `root` to its bytes, so two equal maps mean the same names,
// subfolders and contents. Empty folders do not show up.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files[fs::relative(e.path(), root).string()] = readAll(e.path());
        }
    }
    return files;
}

// gcab run in `folder` on the files named there.
bool makeCabinet(const fs::path& cab, const fs::path& folder, std::vector<std::string> files) {
    std::vector<std::string> argv{"gcab", "-c", "-z", cab.string()};
    argv.insert(argv.end(), files.begin(), files.end());
    // gcab is given relative names, so that entries read "sub/nested.gpd" and not a full path, and
    // these are looked up from the current folder. That folder belongs to the whole process and is
    // put back afterwards. `cab` must be absolute, because it is resolved after the change.
    fs::path cwd = fs::current_path();
    fs::current_path(folder);
    int rc = runTool(argv);
    fs::current_path(cwd);
    return rc == 0;
}

class SystemFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before anything is set up, since every case of this fixture needs at least the
        // check for both tools to pass.
        if (runTool({"gcab", "--version"}) != 0 || runTool({"cabextract", "--version"}) != 0) {
            GTEST_SKIP() << "gcab or cabextract missing";
        }
        m_dir = orvia::testing::makeTempDirectory("sysfiles");
        orvia::testing::useFreshSysroot();
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }
    fs::path m_dir;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(SystemFiles, ACabinetExtractsAsCabextractDoesAndNamesStayInside) {
    fs::path src = m_dir / "src";
    for (int i = 0; i < 30; ++i) {
        // The sizes run from 1 to 29001 bytes and add up to 435030. A cabinet stores its data in
        // blocks of at most 32768 bytes, so the content needs at least 14 blocks and files lie
        // across their borders.
        writeAll(src / ("file" + std::to_string(i) + ".dll"),
                 std::string(size_t(1000 * i + 1), char('a' + i % 26)));
    }
    writeAll(src / "sub" / "nested.gpd", "*GPDFileVersion: \"1.0\"\n");
    std::vector<std::string> names{"sub/nested.gpd"};
    for (int i = 0; i < 30; ++i) {
        names.push_back("file" + std::to_string(i) + ".dll");
    }
    fs::path cab = m_dir / "many.cab";
    ASSERT_TRUE(makeCabinet(cab, src, names));
    ASSERT_EQ(runTool({"cabextract", "-q", "-d", (m_dir / "theirs").string(), cab.string()}), 0);
    EXPECT_EQ(Orv_IterateCabinet(cab.c_str(), (m_dir / "ours").c_str()), 1);
    EXPECT_EQ(tree(m_dir / "ours"), tree(m_dir / "theirs"));
    // Thirty numbered files and the nested one. The count keeps the comparison above from passing
    // on two empty trees.
    EXPECT_EQ(tree(m_dir / "ours").size(), 31u);

    // An entry named ../x: nothing at all is written.
    writeAll(m_dir / "bad" / "good.dll", "good");
    writeAll(m_dir / "bad" / "qqqx", "escaped");
    fs::path bad = m_dir / "bad.cab";
    ASSERT_TRUE(makeCabinet(bad, m_dir / "bad", {"good.dll", "qqqx"}));
    std::string bytes = readAll(bad);
    // The new name has the same four characters in length as the old one, so the offsets stored in
    // the cabinet stay right. Names are not compressed, which is why a plain search finds this
    // one.
    bytes.replace(bytes.find("qqqx"), 4, "../x");
    writeAll(bad, bytes);
    fs::path inside = m_dir / "target" / "inside";
    EXPECT_EQ(Orv_IterateCabinet(bad.c_str(), inside.c_str()), 0);
    // This is where ../x would land when resolved from target/inside.
    EXPECT_FALSE(fs::exists(m_dir / "target" / "x"));
    // good.dll comes first in the cabinet and has a harmless name, yet it is not written either.
    // The names have to be checked before the first file is extracted.
    EXPECT_FALSE(fs::exists(inside / "good.dll"));

    EXPECT_EQ(Orv_IterateCabinet(nullptr, inside.c_str()), 0);
    EXPECT_EQ(Orv_IterateCabinet(cab.c_str(), ""), 0);
    EXPECT_EQ(Orv_IterateCabinet((m_dir / "missing.cab").c_str(), inside.c_str()), 0);
}

TEST_F(SystemFiles, TheDriverFolderForEachEnvironment) {
    char expected[MAX_PATH] = {};
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(expected),
                                          sizeof expected, &needed));
    struct Case {
        const char* environment;
        int size;
        int result;
    };
    // A null or empty environment means the same folder as "Windows x64". A buffer of four
    // characters cannot hold the path, so the result is 0 and the text is not looked at.
    for (const Case& c : {Case{nullptr, MAX_PATH, 1}, Case{"", MAX_PATH, 1},
                          Case{"Windows x64", MAX_PATH, 1}, Case{nullptr, 4, 0}}) {
        char folder[MAX_PATH] = {};
        EXPECT_EQ(Orv_GetDriverPath(folder, c.size, c.environment), c.result);
        if (c.result) {
            EXPECT_STREQ(folder, expected);
        }
    }
    char other[MAX_PATH] = {};
    EXPECT_EQ(Orv_GetDriverPath(other, MAX_PATH, "Windows NT x86"), 1);
    EXPECT_EQ(fs::path(other).filename(), "w32x86");
}

TEST_F(SystemFiles, TheSetupInfsFilesComePlainOrOutOfTheirCabinet) {
    fs::path medium = m_dir / "medium";
    // CopyFiles names the section Core, which lists two files, and with @ one single file. Both
    // Core files are assigned to disk 1, whose entry places them in drivers.cab under the folder
    // cabs. plain.gpd has no disk entry and lies openly beside the INF.
    writeAll(medium / "Setup2K.inf", "[Version]\nSignature=\"$Windows NT$\"\n"
                                     "[ProductInstall]\nCopyFiles=Core,@plain.gpd\n"
                                     "[DestinationDirs]\nDefaultDestDir=65600\nCore=65600\n"
                                     "[Core]\nrenderer.dll\nnames.gpd\n"
                                     "[SourceDisksNames]\n1=\"Medium\",drivers.cab,,cabs\n"
                                     "[SourceDisksFiles]\nrenderer.dll=1\nnames.gpd=1\n");
    writeAll(medium / "plain.gpd", "plain");
    // The cabinet holds more than the Setup INF asks for.
    writeAll(m_dir / "cabsrc" / "renderer.dll", "renderer");
    // The cabinet spells this name in capitals while the INF asks for names.gpd. The match ignores
    // case, and the copy gets the INF's spelling, as the check below reads it.
    writeAll(m_dir / "cabsrc" / "NAMES.GPD", "names");
    writeAll(m_dir / "cabsrc" / "unrelated.dll", "unrelated");
    fs::create_directories(medium / "cabs");
    ASSERT_TRUE(makeCabinet(medium / "cabs" / "drivers.cab", m_dir / "cabsrc",
                            {"renderer.dll", "NAMES.GPD", "unrelated.dll"}));
    const fs::path target = systemFilesTarget(SystemFilesKind::Printer);
    std::string source = medium.string() + "/";
    ASSERT_EQ(Orv_InstallUniDriver(nullptr, source.c_str()), 1) << m_boxes.front();
    EXPECT_EQ(readAll(target / "renderer.dll"), "renderer");
    EXPECT_EQ(readAll(target / "names.gpd"), "names");
    EXPECT_EQ(readAll(target / "plain.gpd"), "plain");
    EXPECT_FALSE(fs::exists(target / "unrelated.dll")) << "only the files asked for";

    // Present now: nothing is copied again, even from a medium whose cabinet is gone.
    fs::remove(medium / "cabs" / "drivers.cab");
    // The text differs from the medium's "plain", so a second copy over the present file would be
    // noticed.
    writeAll(target / "plain.gpd", "newer here");
    EXPECT_EQ(Orv_InstallUniDriver(nullptr, source.c_str()), 1);
    EXPECT_EQ(readAll(target / "plain.gpd"), "newer here");
    EXPECT_TRUE(m_boxes.empty());

    // Missing and not in the cabinet: one message box with the library's texts.
    fs::remove(target / "names.gpd");
    // The rebuilt cabinet has renderer.dll alone, so names.gpd can be found neither in the target
    // nor on the medium.
    ASSERT_TRUE(makeCabinet(medium / "cabs" / "drivers.cab", m_dir / "cabsrc", {"renderer.dll"}));
    EXPECT_EQ(Orv_InstallUniDriver(nullptr, source.c_str()), 0);
    // This also shows that the successful runs before it put up no box.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0],
              "Installation did not complete successfully. | Printer Driver Install Error");
    EXPECT_FALSE(fs::exists(target / "names.gpd"));

    EXPECT_EQ(Orv_InstallUniDriver(nullptr, (m_dir / "nomedium/").c_str()), 0);
    // The medium holds only the printer's Setup INF, so a scanner installation from the same
    // folder fails.
    EXPECT_EQ(Orv_InstallStiDriver(nullptr, source.c_str()), 0) << "no scanner Setup INF";
}
