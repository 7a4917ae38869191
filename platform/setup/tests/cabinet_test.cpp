// Cabinets against real tools: gcab makes them, cabextract says what they hold; ours must write
// the same bytes, and refuse names that would leave the target folder.
#include "platform/setup/cabinet.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using orvia::setupapi::extractAll;
using orvia::setupapi::extractEntry;
using orvia::setupapi::listCabinet;
using orvia::setupapi::safeEntryPath;
using orvia::testing::runTool;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Running each tool also serves as the check that it is installed; the tests skip rather than fail
// without them.
bool haveTools() {
    return runTool({"gcab", "--version"}) == 0 && runTool({"cabextract", "--version"}) == 0;
}

// Files of several kinds: text, random bytes (incompressible), long runs, empty, in a subfolder.
fs::path makeSources(const fs::path& dir) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. This file,
    // the text and the zeros are each larger than the 32 KB a cabinet data block holds, so their
    // contents must be joined across blocks.
    std::mt19937 rng(7);
    std::string noise(300000, '\0');
    for (auto& c : noise) {
        c = char(rng());
    }
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i) + " of the driver's data\n";
    }
    writeAll(dir / "unidrv.dll", noise);
    writeAll(dir / "stdnames.gpd", text);
    writeAll(dir / "zeros.bin", std::string(1 << 20, '\0'));
    // Has no data to copy, so an extractor that creates files only when bytes arrive would miss
    // it.
    writeAll(dir / "empty.txt", "");
    writeAll(dir / "sub" / "inner.hlp", "help text\n");
    return dir;
}

// The files below a folder, by relative path, with their bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    // The map orders files by path, so two trees compare equal whatever order the directories list
    // them in. Folders themselves are not recorded, only the files in them.
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files[fs::relative(e.path(), root).string()] = readAll(e.path());
        }
    }
    return files;
}

} // namespace

TEST(Cabinet, ExtractsWhatCabextractExtracts) {
    if (!haveTools()) {
        GTEST_SKIP() << "gcab or cabextract missing";
    }
    fs::path work = orvia::testing::makeTempDirectory("cab");
    fs::path src = makeSources(work / "src");
    struct Case {
        const char* name;
        std::vector<std::string> flags;
    };
    // The same sources go through both forms: without flags gcab stores the data as it is, with
    // "-z" it compresses it.
    const Case cases[] = {{"stored", {}}, {"MSZIP", {"-z"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path cab = work / (std::string(c.name) + ".cab");
        std::vector<std::string> argv{"gcab", "-c"};
        argv.insert(argv.end(), c.flags.begin(), c.flags.end());
        argv.insert(argv.end(), {cab.string(), "unidrv.dll", "stdnames.gpd", "zeros.bin",
                                 "empty.txt", "sub/inner.hlp"});
        fs::path cwd = fs::current_path();
        fs::current_path(src);
        int rc = runTool(argv);
        // Restored before the assertion, because a failing ASSERT leaves the test at once and
        // later tests would then run in the wrong folder.
        fs::current_path(cwd);
        ASSERT_EQ(rc, 0);
        fs::path theirs = work / (std::string(c.name) + "-cabextract");
        ASSERT_EQ(runTool({"cabextract", "-q", "-d", theirs.string(), cab.string()}), 0);
        fs::path ours = work / (std::string(c.name) + "-ours");
        std::vector<fs::path> written;
        ASSERT_TRUE(extractAll(cab, ours, &written));
        EXPECT_EQ(written.size(), 5u);
        auto expected = tree(theirs);
        // Checks the reference side too: two empty trees would otherwise compare as equal.
        EXPECT_EQ(expected.size(), 5u);
        EXPECT_EQ(tree(ours), expected);
        // One entry alone, by its stored name.
        auto entries = listCabinet(cab);
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 5u);
        fs::path one = work / "one.gpd";
        ASSERT_TRUE(extractEntry(cab, "stdnames.gpd", one));
        EXPECT_EQ(readAll(one), readAll(src / "stdnames.gpd"));
        EXPECT_FALSE(extractEntry(cab, "absent.dll", one));
    }
}

TEST(Cabinet, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsWritten) {
    if (!haveTools()) {
        GTEST_SKIP() << "gcab or cabextract missing";
    }
    fs::path work = orvia::testing::makeTempDirectory("cab-bad");
    writeAll(work / "src" / "good.txt", "harmless\n");
    writeAll(work / "src" / "qqqx", "escaped\n");
    fs::path cab = work / "bad.cab";
    fs::path cwd = fs::current_path();
    fs::current_path(work / "src");
    // The harmless file is named first, so an extractor that checked names only as it reached them
    // would already have written it when it came to the bad one.
    int rc = runTool({"gcab", "-c", cab.string(), "good.txt", "qqqx"});
    fs::current_path(cwd);
    ASSERT_EQ(rc, 0);
    // The stored name becomes "../x" (names are not covered by the cabinet's checksums).
    std::string bytes = readAll(cab);
    auto at = bytes.find("qqqx");
    ASSERT_NE(at, std::string::npos);
    // The replacement has the same four bytes in length, so the offsets and sizes stored in the
    // cabinet still hold and only the name is wrong.
    bytes.replace(at, 4, "../x");
    writeAll(cab, bytes);
    // One level deeper than needed, so that "../x" would land in "target/x", still inside the work
    // folder, where the test can look for it.
    fs::path target = work / "target" / "inside";
    EXPECT_FALSE(extractAll(cab, target, nullptr));
    EXPECT_FALSE(fs::exists(work / "target" / "x"));
    EXPECT_FALSE(fs::exists(target / "good.txt"));

    struct Case {
        const char* name;
        bool safe;
        const char* path;
    };
    // Both separators count, and a name is judged by its parts: "sub\..\..\x" enters one folder
    // but climbs two. The drive form "C:x", a leading separator, an empty part as in "a\\b" and a
    // control character are refused as well. The path column matters only for the accepted names.
    const Case cases[] = {
        {"plain.dll", true, "plain.dll"},
        {"sub\\file.dll", true, "sub/file.dll"},
        {"../x", false, ""},
        {"..\\x", false, ""},
        {"sub\\..\\..\\x", false, ""},
        {"/etc/passwd", false, ""},
        {"\\abs", false, ""},
        {"C:x", false, ""},
        {"", false, ""},
        {"a\\\\b", false, ""},
        {"bad\nname", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = safeEntryPath(c.name);
        EXPECT_EQ(bool(p), c.safe);
        if (p) {
            EXPECT_EQ(p->string(), c.path);
        }
    }
}

TEST(Cabinet, ALinkAtTheTargetIsReplacedNotFollowedAndDamageIsReported) {
    if (!haveTools()) {
        GTEST_SKIP() << "gcab or cabextract missing";
    }
    fs::path work = orvia::testing::makeTempDirectory("cab-link");
    writeAll(work / "src" / "a.txt", "from the cabinet\n");
    fs::path cab = work / "a.cab";
    fs::path cwd = fs::current_path();
    fs::current_path(work / "src");
    int rc = runTool({"gcab", "-c", "-z", cab.string(), "a.txt"});
    fs::current_path(cwd);
    ASSERT_EQ(rc, 0);
    writeAll(work / "outside.txt", "keep me\n");
    fs::create_directories(work / "dest");
    // The entry's own name is already taken by a link to a file outside. Writing through it would
    // change outside.txt, so the checks below look at both ends: the outside file keeps its text,
    // and the name in the destination has become a regular file.
    fs::create_symlink(work / "outside.txt", work / "dest" / "a.txt");
    ASSERT_TRUE(extractAll(cab, work / "dest", nullptr));
    EXPECT_EQ(readAll(work / "outside.txt"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(work / "dest" / "a.txt"));
    EXPECT_EQ(readAll(work / "dest" / "a.txt"), "from the cabinet\n");

    // A folder of an entry that is a link out of the destination: refused before anything is
    // made through it; a link that stays inside is followed.
    writeAll(work / "src" / "sub" / "made" / "x.txt", "deep\n");
    fs::current_path(work / "src");
    rc = runTool({"gcab", "-c", (work / "deep.cab").string(), "sub/made/x.txt"});
    fs::current_path(cwd);
    ASSERT_EQ(rc, 0);
    // Makes sure the cabinet really holds the nested name with backslashes, so that the cases
    // below exercise the creation of "sub" and "made" and not a flat file.
    ASSERT_EQ(listCabinet(work / "deep.cab")->front().name, "sub\\made\\x.txt");
    fs::create_directories(work / "elsewhere");
    fs::create_directories(work / "out-dest");
    fs::create_symlink(work / "elsewhere", work / "out-dest" / "sub");
    EXPECT_FALSE(extractAll(work / "deep.cab", work / "out-dest", nullptr));
    // Not even the folder "made" may appear here, which shows that the link is checked before
    // folders are created and not just before the file is opened.
    EXPECT_TRUE(fs::is_empty(work / "elsewhere"));
    fs::create_directories(work / "in-dest" / "real");
    // A relative link is resolved from the folder it lies in, so "sub" leads to "in-dest/real",
    // within the destination. The file must then turn up under "real".
    fs::create_directory_symlink("real", work / "in-dest" / "sub");
    ASSERT_TRUE(extractAll(work / "deep.cab", work / "in-dest", nullptr));
    EXPECT_EQ(readAll(work / "in-dest" / "real" / "made" / "x.txt"), "deep\n");

    // A cabinet cut short: not a cabinet any more, or its data missing.
    std::string bytes = readAll(cab);
    // Dropping eight bytes from the end leaves the header at the front intact, so the failure has
    // to come from noticing that the rest is incomplete.
    writeAll(work / "short.cab", bytes.substr(0, bytes.size() - 8));
    EXPECT_FALSE(extractAll(work / "short.cab", work / "dest2", nullptr));
    // Starts with the cabinet signature "MSCF" but is only nine bytes long, too short for a
    // header, so matching the signature alone is not enough.
    writeAll(work / "plain.txt", "MSCF? no\n");
    EXPECT_FALSE(orvia::setupapi::isCabinet(work / "plain.txt"));
    EXPECT_FALSE(listCabinet(work / "plain.txt"));
}
