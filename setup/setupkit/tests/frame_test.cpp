// The frame: the library's exports as the script reaches them by name, its texts with and
// without the language file, and the model loops.
#include "common/ResIni.h"
#include "platform/base/module.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/model_ini.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::setupkit;

namespace {

// Tests the library from outside, through a loaded copy of libsetupkit.so, and from inside, by
// calling its functions directly. Path cases hand over buffers of MAX_PATH characters and check
// that a refused call leaves them unchanged. The text and model cases write INI files with
// writeFile into a temporary folder and compare what is read back. The path set by
// Orv_SetAddDrvInfoIniPath outlives the call, and its test leaves it empty.
fs::path writeFile(const fs::path& path, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // a reader gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(SetupkitLibrary, ExportsAreFoundByNameAndTellTheLibrarysFolder) {
    // A copy in a folder of its own: the folder the export reports is the copy's.
    fs::path dir = orvia::testing::makeTempDirectory("setupkit-module");
    fs::copy_file(orvia::testing::binDirectory() / "libsetupkit.so", dir / "libsetupkit.so");
    HMODULE module = LoadLibrary((dir / "libsetupkit.so").c_str());
    ASSERT_NE(module, nullptr);
    for (const char* name :
         {"GetModuleFileDir", "Orv_GetFullPath", "Orv_Log", "Orv_SetAddDrvInfoIniPath"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetProcAddress(module, name), nullptr);
    }
    auto dirOf = orvia::base::procAs<DWORD (*)(HINSTANCE, char*)>(module, "GetModuleFileDir");
    // A starting text that is no folder shows that the export wrote the buffer.
    char out[MAX_PATH] = "unchanged";
    DWORD length = dirOf(module, out);
    // The length returned is that of the whole module path, while the buffer gets the folder with
    // its slash: for "/t/libsetupkit.so" that is 17 and "/t/".
    EXPECT_EQ(length, (dir / "libsetupkit.so").string().size());
    EXPECT_EQ(std::string(out), dir.string() + "/");
    FreeLibrary(module);
}

TEST(SetupkitLibrary, EnvironmentAndSystemFacts) {
    const LibraryFacts& f = library();
    EXPECT_TRUE(f.nt);
    EXPECT_FALSE(f.wow64);
    EXPECT_EQ(f.environment, "Windows x64");
    // Null and empty both mean the library's own environment; a name that is given comes back as
    // it is, even one for another architecture.
    EXPECT_EQ(environmentOr(nullptr), "Windows x64");
    EXPECT_EQ(environmentOr(""), "Windows x64");
    EXPECT_EQ(environmentOr("Windows NT x86"), "Windows NT x86");
    EXPECT_EQ(setupkitIniPath(), f.folder / "setupkit.ini");
    EXPECT_EQ(modelTypeIniPath(), f.folder / "ModelType.ini");
}

TEST(SetupkitFrame, FullPathLogAndModelListPath) {
    struct Case {
        const char* name;
        const char* in;
        int result;
        std::string out;
    };
    std::string cwd = fs::current_path().string();
    const Case cases[] = {
        {"empty stays", "", 0, ""},
        {"relative becomes absolute", "a/./b/../c.inf", 1, cwd + "/a/c.inf"},
        {"absolute normalised", "/x//y/./z", 1, "/x/y/z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH] = {};
        std::strcpy(buffer, c.in);
        EXPECT_EQ(Orv_GetFullPath(buffer), c.result);
        // A result of 0 must leave the input in the buffer, so the expected text depends on the
        // result.
        EXPECT_EQ(std::string(buffer), c.result ? c.out : std::string(c.in));
    }
    EXPECT_EQ(Orv_GetFullPath(nullptr), 0);
    // A result that does not fit the buffer leaves it as it was.
    char deep[MAX_PATH] = {};
    // The input of 255 characters shrinks to 11, since "/../" takes the long folder away again.
    std::string longName = "/" + std::string(240, 'd') + "/../" + std::string(10, 'e');
    std::strcpy(deep, longName.c_str());
    EXPECT_EQ(Orv_GetFullPath(deep), 1);
    EXPECT_EQ(std::string(deep), "/" + std::string(10, 'e'));
    // This name fits the buffer, but as a relative one it gains the current folder and a slash and
    // no longer does.
    std::string tooLong(MAX_PATH - 2, 'f');
    std::strcpy(deep, tooLong.c_str());
    EXPECT_EQ(Orv_GetFullPath(deep), 0);
    EXPECT_EQ(std::string(deep), tooLong);

    EXPECT_EQ(Orv_Log(3, "anything", 8), 0);
    EXPECT_EQ(Orv_Log(0, nullptr, -1), 0);

    // Null is refused, while an empty path is accepted and clears the one set before.
    EXPECT_EQ(Orv_SetAddDrvInfoIniPath(nullptr), 0);
    EXPECT_EQ(Orv_SetAddDrvInfoIniPath("/media/AddDrvInfoI.ini"), 1);
    EXPECT_EQ(addDrvInfoIniPath(), "/media/AddDrvInfoI.ini");
    EXPECT_EQ(Orv_SetAddDrvInfoIniPath(""), 1);
    EXPECT_EQ(addDrvInfoIniPath(), "");
}

TEST(SetupkitTexts, TheLanguageFileReplacesTextsAndTheResourcesStandIn) {
    auto table = setupkitTexts();
    // Ids 25004 to 25087 span 84 numbers for 79 entries, so an id cannot serve as an index into
    // the table, and 25053 appears twice.
    ASSERT_EQ(table.size(), 79u);
    EXPECT_EQ(table.front().id, 25004u);
    EXPECT_EQ(table.back().id, 25087u);
    int twice = 0;
    for (const SetupkitText& t : table) {
        twice += t.id == 25053 ? 1 : 0;
    }
    EXPECT_EQ(twice, 2);

    fs::path dir = orvia::testing::makeTempDirectory("setupkit-texts");
    fs::path ini = writeFile(dir / "setupkit.ini", "[Message]\n"
                                                   "IDS_PRTERRMSG08=Das hat nicht geklappt.\n"
                                                   "IDS_STR_CHECK_SCANNERNAME=Abtaster\n");
    struct Case {
        UINT id;
        const char* withFile;
        const char* withoutFile;
    };
    const Case cases[] = {
        {IDS_PRTERRMSG08, "Das hat nicht geklappt.", "Installation did not complete successfully."},
        {25053, "Abtaster", "Scanner"},
        {IDS_PRTERRMSG_TITLE02, "Printer Driver Install Error", "Printer Driver Install Error"},
    };
    CResIni withFile;
    EXPECT_EQ(LoadSetupkitTexts(&withFile, ini), 0);
    CResIni withoutFile;
    // A missing file is reported, yet the object stays usable: GetString then answers with the
    // built-in texts.
    EXPECT_NE(LoadSetupkitTexts(&withoutFile, dir / "missing.ini"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        char text[512] = {};
        withFile.GetString(c.id, text, sizeof text, library().module);
        EXPECT_STREQ(text, c.withFile);
        withoutFile.GetString(c.id, text, sizeof text, library().module);
        EXPECT_STREQ(text, c.withoutFile);
    }
    EXPECT_EQ(LoadSetupkitTexts(nullptr), -1);
}

TEST(SetupkitModelIni, LoopsStopAtTheFirstSectionWithoutTheKey) {
    fs::path dir = orvia::testing::makeTempDirectory("setupkit-models");
    std::string many;
    // 130 models are written but only M1 to M127 are expected, so it is the bound that ends the
    // loop and not a missing section.
    for (int n = 1; n <= 130; ++n) {
        many +=
            "[MODEL" + std::to_string(n) + "]\nPrinterDriverModelName=M" + std::to_string(n) + "\n";
    }
    struct Case {
        const char* name;
        std::string text;
        int bound;
        std::vector<std::string> expected;
    };
    std::vector<std::string> first127;
    for (int n = 1; n <= 127; ++n) {
        first127.push_back("M" + std::to_string(n));
    }
    const Case cases[] = {
        {"a gap ends the list",
         "[MODEL1]\nPrinterDriverModelName=A\n[MODEL2]\nPrinterDriverModelName=B\n"
         "[MODEL3]\nPrinterDriverModelName=C\n[MODEL5]\nPrinterDriverModelName=E\n",
         kLastModel,
         {"A", "B", "C"}},
        {"a section without the key ends it",
         "[MODEL1]\nPrinterDriverModelName=A\n[MODEL2]\nFaxSupport=1\n"
         "[MODEL3]\nPrinterDriverModelName=C\n",
         kLastModel,
         {"A"}},
        {"no models", "[Other]\nPrinterDriverModelName=A\n", kLastModel, {}},
        {"bounded at MODEL127", many, kLastModel, first127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same path, so an answer kept from the case before would show.
        fs::path ini = writeFile(dir / "AddDrvInfoI.ini", c.text);
        EXPECT_EQ(readModelKey(ini, "PrinterDriverModelName", c.bound), c.expected);
    }
    EXPECT_EQ(readModelKey(dir / "absent.ini", "PrinterDriverModelName").size(), 0u);
}
