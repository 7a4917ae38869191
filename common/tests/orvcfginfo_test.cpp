// COrvCfgInfo per-user settings: defaults from the defaults INI or built in, written back on
// first use; limits of the setters; save folders; custom applications.
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"

#include "fixtures.h"
#include "platform/base/sysroot.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string kGeneral = "Software\\Arventa\\Orvia\\Settings\\General";
const std::string kScanUnit = "Software\\Arventa\\Orvia\\Settings\\ScanUnitSettings";
const std::string kScanPc = "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings";
// The key holds the driver's name, "Drv", while the calls pass the printer's name, "P"; the class
// has to look the driver up. It is built from kScanPc, which must stay defined above it.
const std::string kCustom = kScanPc + "\\Drv\\Custom";

// Stored paths may use backslashes, which the host's file system does not treat as separators, so
// they are turned before a path is checked on disk.
fs::path native(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

class OrvCfgInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, because the install folder and the printer are registered in the sysroot
        // that is current at that time.
        orvia::testing::useFreshSysroot();
        install = fixtures::setInstallFolder();
        fixtures::addPrinter("P", "Drv");
    }
    fs::path install;
    // Constructed before SetUp replaces the sysroot, so the tests count on settings being looked
    // up at each call and not in the constructor.
    COrvCfgInfo cfg;
};

TEST_F(OrvCfgInfoTest, FirstUseWritesTheBuiltInDefaults) {
    EXPECT_EQ(cfg.GetLauncherUIMode(), 0);
    EXPECT_EQ(cfg.GetPcNameListUp(), 0);
    EXPECT_EQ(cfg.GetScanNoticeMode(), 2);
    EXPECT_EQ(cfg.GetCurrentCustomAppNum("P"), 0);
    // The getters above had nothing stored to read; these checks show that each one wrote the
    // default it returned.
    EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, kGeneral, "LauncherUIMode"), 0);
    EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, kGeneral, "PcNameListUp"), 0);
    EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, kScanUnit, "ScanNotice"), 2);
    EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, kCustom, "CustomAppNum"), 0);
}

TEST_F(OrvCfgInfoTest, DefaultsFromTheIni) {
    // Each row runs one getter against one INI line. Numbers are read from their leading digits:
    // "1abc" gives 1 and "abc" gives 0. An empty value counts as missing and gives the built-in 2.
    struct Case {
        const char* iniLine;
        int (*get)(COrvCfgInfo&);
        std::string key;
        const char* value;
        int expected;
        long long stored; // -1: nothing stored
    } cases[] = {
        {"INITVAL_LAUNCHERUIMODE=1", [](COrvCfgInfo& c) { return c.GetLauncherUIMode(); }, kGeneral,
         "LauncherUIMode", 1, 1},
        // Only 0 and 1 are stored: the default is returned and not written.
        {"INITVAL_LAUNCHERUIMODE=3", [](COrvCfgInfo& c) { return c.GetLauncherUIMode(); }, kGeneral,
         "LauncherUIMode", 3, -1},
        {"INITVAL_PCNAME_LISTUP=1", [](COrvCfgInfo& c) { return c.GetPcNameListUp(); }, kGeneral,
         "PcNameListUp", 1, 1},
        {"INITVAL_SCANNOTICE=0", [](COrvCfgInfo& c) { return c.GetScanNoticeMode(); }, kScanUnit,
         "ScanNotice", 0, 0},
        {"INITVAL_SCANNOTICE=1abc", [](COrvCfgInfo& c) { return c.GetScanNoticeMode(); }, kScanUnit,
         "ScanNotice", 1, 1},
        {"INITVAL_SCANNOTICE=abc", [](COrvCfgInfo& c) { return c.GetScanNoticeMode(); }, kScanUnit,
         "ScanNotice", 0, 0},
        {"INITVAL_SCANNOTICE=", [](COrvCfgInfo& c) { return c.GetScanNoticeMode(); }, kScanUnit,
         "ScanNotice", 2, 2},
        {"INITVAL_CUSTOMAPP=4", [](COrvCfgInfo& c) { return c.GetCurrentCustomAppNum("P"); },
         kCustom, "CustomAppNum", 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iniLine);
        // A fresh sysroot for each row, since a getter stores what it finds and a later row for
        // the same setting would read that value instead of its INI line.
        orvia::testing::useFreshSysroot();
        fixtures::addPrinter("P", "Drv");
        fixtures::writeDefaultsIni(fixtures::setInstallFolder(), std::string(c.iniLine) + "\r\n");
        EXPECT_EQ(c.get(cfg), c.expected);
        EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, c.key, c.value), c.stored);
    }
}

TEST_F(OrvCfgInfoTest, StoredNumbersComeBackUnchecked) {
    // This setter takes 0 and 1 and refuses the rest, leaving the stored value alone: after the -1
    // below, the getter still gives 1.
    EXPECT_FALSE(cfg.SetLauncherUIMode(2));
    EXPECT_TRUE(cfg.SetLauncherUIMode(1));
    EXPECT_FALSE(cfg.SetLauncherUIMode(-1));
    EXPECT_EQ(cfg.GetLauncherUIMode(), 1);
    fixtures::setDword(HKEY_CURRENT_USER, kGeneral, "LauncherUIMode", 2); // another tool
    EXPECT_EQ(cfg.GetLauncherUIMode(), 2);
    // The notice mode has no such limit, so 9 is stored and comes back.
    EXPECT_TRUE(cfg.SetScanNoticeMode(9));
    EXPECT_EQ(cfg.GetScanNoticeMode(), 9);
    EXPECT_TRUE(cfg.SetPcNameListUp(1));
    EXPECT_EQ(cfg.GetPcNameListUp(), 1);
    EXPECT_TRUE(cfg.SetCurrentCustomAppNum(7, "P"));
    EXPECT_EQ(cfg.GetCurrentCustomAppNum("P"), 7);
    // Without a printer there is no driver key to use: the getter falls back to 0 and the setter
    // reports failure.
    EXPECT_EQ(cfg.GetCurrentCustomAppNum(nullptr), 0);
    EXPECT_FALSE(cfg.SetCurrentCustomAppNum(1, nullptr));
}

TEST_F(OrvCfgInfoTest, OcrPathShorterThanTwoBytesIsReplacedByTheDefault) {
    // The null value name writes the key's unnamed value, which is where the default path is read
    // from.
    fixtures::setString(HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe",
                        nullptr, "/apps/ocr");
    // The setter accepts the one-byte path; it is the getter that finds it too short and turns to
    // the default.
    ASSERT_TRUE(cfg.SetOcrPath("x"));
    char path[260];
    DWORD size = sizeof path;
    ASSERT_TRUE(cfg.GetOcrPath(path, &size));
    EXPECT_STREQ(path, "/apps/ocr");
    EXPECT_EQ(size, 9u); // stored without its NUL
    ASSERT_TRUE(cfg.SetOcrPath("/my/ocr"));
    // The size is both input and output. After the call above it holds 9, so it must be set back
    // to the buffer's capacity before it is used again.
    size = sizeof path;
    ASSERT_TRUE(cfg.GetOcrPath(path, &size));
    EXPECT_STREQ(path, "/my/ocr");
    EXPECT_FALSE(cfg.SetOcrPath(nullptr));
}

TEST_F(OrvCfgInfoTest, PcNameDefaultsToTheInstalledDestinationName) {
    // Stands for the name given at installation, which is used as long as the user has none
    // stored.
    fixtures::setString(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "OLM Dest Name",
                        "OFFICE-PC");
    char name[32];
    DWORD size = sizeof name;
    ASSERT_TRUE(cfg.GetListUpPcName(name, &size));
    EXPECT_STREQ(name, "OFFICE-PC");
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kGeneral, "PcName"), "OFFICE-PC");
    // A buffer without room for the NUL gets nothing rather than an unterminated text.
    char small[9];
    size = sizeof small;
    EXPECT_FALSE(cfg.GetListUpPcName(small, &size));
    EXPECT_STREQ(small, "");
}

TEST_F(OrvCfgInfoTest, SaveFolderDefaultsToTheDocumentsFolder) {
    std::string expected =
        (orvia::base::userProfileDirectory() / "Documents" / "Arventa" / "Orv" / "Scan").string();
    for (TYPE_SHEET sheet : {SHEET_SCANPC, SHEET_SCANUNIT}) {
        char folder[260];
        DWORD size = sizeof folder;
        ASSERT_TRUE(cfg.GetSaveFolder(sheet, folder, &size));
        EXPECT_EQ(std::string(folder), expected);
        // Asking for the folder also creates it on disk, not just its name in the registry.
        EXPECT_TRUE(fs::is_directory(native(expected)));
    }
    // Each sheet keeps its folder under its own key, so both must have been written.
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kScanPc, "SaveFolder"), expected);
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kScanUnit, "SaveFolder"), expected);
}

TEST_F(OrvCfgInfoTest, DeletedSaveFolderIsMadeAgain) {
    auto base = orvia::testing::makeTempDirectory("scans");
    std::string stored = base.string() + "\\gone\\deeper";
    ASSERT_TRUE(cfg.SetSaveFolder(SHEET_SCANUNIT, stored.c_str()));
    char folder[260];
    DWORD size = sizeof folder;
    ASSERT_TRUE(cfg.GetSaveFolder(SHEET_SCANUNIT, folder, &size));
    // A folder that had to be made again comes back with a slash at its end, although it was
    // stored without one; the missing parent folder is made as well.
    EXPECT_EQ(std::string(folder), stored + "/");
    EXPECT_TRUE(fs::is_directory(native(stored)));

    // A folder that cannot be made (a file stands in the way) gives the default folder.
    std::ofstream(base / "file") << "x";
    // A directory cannot be created below a plain file, which forces the failure.
    std::string blocked = base.string() + "\\file\\sub";
    ASSERT_TRUE(cfg.SetSaveFolder(SHEET_SCANPC, blocked.c_str()));
    size = sizeof folder;
    ASSERT_TRUE(cfg.GetSaveFolder(SHEET_SCANPC, folder, &size));
    EXPECT_NE(std::string(folder).find("/Arventa/Orv/Scan"), std::string::npos);
    // The default also replaces the stored path, so the next call does not meet the blocked folder
    // again.
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kScanPc, "SaveFolder"), folder);
    EXPECT_FALSE(cfg.SetSaveFolder(SHEET_SCANPC, nullptr));
}

class CustomAppTest : public OrvCfgInfoTest {
protected:
    void SetUp() override {
        OrvCfgInfoTest::SetUp();
        // Gives the viewer a known path; entry 0 of the custom applications takes its path from
        // this value.
        fixtures::setString(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "VIEWEREXE",
                            "/opt/viewer");
    }
    // Writes the registry directly instead of through SetCustomAppInfo, which lets a test leave
    // gaps between the indexes or put a foreign entry at 0.
    void store(int index, const char* name, const char* path) {
        fixtures::setString(HKEY_CURRENT_USER, kCustom,
                            ("CustomAppName" + std::to_string(index)).c_str(), name);
        fixtures::setString(HKEY_CURRENT_USER, kCustom,
                            ("CustomAppPath" + std::to_string(index)).c_str(), path);
    }
    std::vector<std::string> names(CStringArray& a) {
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < a.GetSize(); ++i) {
            out.emplace_back(a[i]);
        }
        return out;
    }
};

TEST_F(CustomAppTest, EntryZeroIsAlwaysTheViewer) {
    // This entry must be ignored in favour of the viewer. Index 2 is left empty on purpose:
    // reading goes on past the gap, so the application stored at 3 ends up at position 2 of the
    // arrays.
    store(0, "Edited", "/edited");
    store(1, "Paint", "/bin/paint");
    store(3, "Mail", "/bin/mail");
    CStringArray n, p;
    ASSERT_TRUE(cfg.GetCustomAppInfo(&n, &p, "P"));
    EXPECT_EQ(names(n), (std::vector<std::string>{"Orvia Viewer", "Paint", "Mail"}));
    EXPECT_EQ(names(p), (std::vector<std::string>{"/opt/viewer", "/bin/paint", "/bin/mail"}));
    EXPECT_FALSE(cfg.GetCustomAppInfo(nullptr, &p, "P"));
}

TEST_F(CustomAppTest, ViewerNameFollowsTheViewerType) {
    // Both names are present; ViewerType chooses between them. Without that value the first is
    // used, with 1 the second.
    fixtures::writeDefaultsIni(install, "INITVAL_APPNAME_VIEWER=Viewer A\r\n"
                                        "INITVAL_APPNAME_PLORIX=Viewer B\r\n");
    char name[64];
    DWORD size = sizeof name;
    ASSERT_TRUE(cfg.GetCurrentCustomAppName("P", name, &size));
    EXPECT_STREQ(name, "Viewer A");
    // The type changes after a first successful call, so the name must follow the current type and
    // not stick to the earlier answer.
    fixtures::setDword(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "ViewerType", 1);
    size = sizeof name;
    ASSERT_TRUE(cfg.GetCurrentCustomAppName("P", name, &size));
    EXPECT_STREQ(name, "Viewer B");
}

TEST_F(CustomAppTest, CurrentIndexWithoutAnEntryGivesTheViewer) {
    store(2, "Paint", "/bin/paint");
    // The setter does not check that entry 5 exists. It is the getters that notice the gap and
    // answer with the viewer's name and path.
    ASSERT_TRUE(cfg.SetCurrentCustomAppNum(5, "P"));
    char name[64], path[64];
    DWORD nameSize = sizeof name, pathSize = sizeof path;
    ASSERT_TRUE(cfg.GetCurrentCustomAppName("P", name, &nameSize));
    ASSERT_TRUE(cfg.GetCurrentCustomAppPath("P", path, &pathSize));
    EXPECT_STREQ(name, "Orvia Viewer");
    // The size counts the terminating zero: 12 characters and 1.
    EXPECT_EQ(nameSize, 13u);
    EXPECT_STREQ(path, "/opt/viewer");
    ASSERT_TRUE(cfg.SetCurrentCustomAppNum(2, "P"));
    nameSize = sizeof name;
    ASSERT_TRUE(cfg.GetCurrentCustomAppName("P", name, &nameSize));
    EXPECT_STREQ(name, "Paint");
    // A default that does not fit the buffer is not given.
    ASSERT_TRUE(cfg.SetCurrentCustomAppNum(5, "P"));
    // Four bytes cannot hold the 13 of the viewer's name, and the call must fail instead of
    // cutting it.
    char tiny[4];
    nameSize = sizeof tiny;
    EXPECT_FALSE(cfg.GetCurrentCustomAppName("P", tiny, &nameSize));
}

TEST_F(CustomAppTest, SetWritesAtMostTenAndResetLeavesTheViewer) {
    CStringArray n, p;
    // Twelve entries are offered, but indexes 0 to 9 are the ones stored, so the value for 10 must
    // not exist.
    for (int i = 0; i < 12; ++i) {
        n.Add(CString(("App" + std::to_string(i)).c_str()));
        p.Add(CString(("/bin/app" + std::to_string(i)).c_str()));
    }
    ASSERT_TRUE(cfg.SetCustomAppInfo(&n, &p, "P"));
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kCustom, "CustomAppName9"), "App9");
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kCustom, "CustomAppName10"), "<missing>");
    CStringArray empty;
    EXPECT_FALSE(cfg.SetCustomAppInfo(&empty, &p, "P"));
    // A paths array shorter than the names stops the writing at its end.
    CStringArray twoNames, onePath;
    twoNames.Add("X");
    twoNames.Add("Y");
    onePath.Add("/x");
    ASSERT_TRUE(cfg.SetCustomAppInfo(&twoNames, &onePath, "P"));
    // Still the name from the first list: "Y" had no path and was not written, and entries beyond
    // the new list are not removed.
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kCustom, "CustomAppName1"), "App1");

    ASSERT_TRUE(cfg.SetCurrentCustomAppNum(3, "P"));
    ASSERT_TRUE(cfg.ResetCustomAppInfo("P"));
    // Reset removes the applications but leaves the chosen number, which now points at no entry; a
    // lookup with it falls back to the viewer, as with index 5 above.
    EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, kCustom, "CustomAppNum"), 3);
    CStringArray rn, rp;
    ASSERT_TRUE(cfg.GetCustomAppInfo(&rn, &rp, "P"));
    EXPECT_EQ(names(rn), (std::vector<std::string>{"Orvia Viewer"}));
    EXPECT_FALSE(cfg.ResetCustomAppInfo(nullptr));
}

} // namespace

namespace {

// What the first run of a program on a fresh machine sees: the installation's answers, and a
// complete set of per-user settings in the registry afterwards.
TEST(FirstRunTest, FreshSysrootWithOneInstalledModel) {
    orvia::testing::useFreshSysroot();
    auto install = fixtures::setInstallFolder();
    fixtures::setString(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "VIEWEREXE",
                        (install / "Viewer").string());
    fixtures::setString(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "OLM Dest Name", "PC-1");
    fixtures::Capabilities caps;
    // The device console is left out of the capabilities, so the matching question below must be
    // answered with no.
    caps.pcFax = caps.scan = caps.network = 1;
    caps.scanColor = 1;
    // Capabilities are registered for the driver, while the questions below use the printer's
    // longer name, so each answer has to go from printer to driver first.
    fixtures::addDevice("Arventa MX-350", "MX-3", caps);
    fixtures::addPrinter("Arventa MX-350 (Office)", "Arventa MX-350");
    const char* printer = "Arventa MX-350 (Office)";

    COrvInfo info;
    EXPECT_EQ(std::string(info.GetInstPath()), install.string());
    EXPECT_TRUE(info.GetDevFaxInfo(printer));
    EXPECT_TRUE(info.GetDevScanInfo(printer));
    EXPECT_TRUE(info.GetDevNetworkInfo(printer));
    EXPECT_FALSE(info.GetDevDevconsoleInfo(printer));
    EXPECT_TRUE(info.IsSupportedModel(printer));

    COrvCfgInfo cfg;
    char text[260];
    DWORD size = sizeof text;
    EXPECT_EQ(cfg.GetLauncherUIMode(), 0);
    EXPECT_EQ(cfg.GetPcNameListUp(), 0);
    EXPECT_EQ(cfg.GetScanNoticeMode(), 2);
    ASSERT_TRUE(cfg.GetListUpPcName(text, &size));
    EXPECT_STREQ(text, "PC-1");
    // Reset before each call, because the previous one left the length of its own text here.
    size = sizeof text;
    ASSERT_TRUE(cfg.GetSaveFolder(SHEET_SCANUNIT, text, &size));
    size = sizeof text;
    ASSERT_TRUE(cfg.GetCurrentCustomAppPath(printer, text, &size));
    EXPECT_EQ(std::string(text), (install / "Viewer").string());
    for (auto d : {PAGESEND_VIEWER, PAGESEND_FILE, PAGESEND_EMAIL, PAGESEND_OCR, PAGESEND_CUSTOM}) {
        // The returned settings are dropped; the call is made because it writes the defaults for a
        // destination that has none stored.
        cfg.GetScanSettings(d, printer);
    }

    const std::string settings = "Software\\Arventa\\Orvia\\Settings";
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, settings + "\\General", "PcName"), "PC-1");
    EXPECT_NE(fixtures::text(HKEY_CURRENT_USER, settings + "\\ScanUnitSettings", "SaveFolder"),
              "<missing>");
    // The key names of the five destinations asked for above. A value that was not written reads
    // as -1, and the message then names the key and the value concerned.
    for (const char* d : {"Viewer", "File", "E-mail", "OCR", "Custom"}) {
        std::string key = settings + "\\ScanPcSettings\\Arventa MX-350\\" + d;
        for (const char* v : {"ShowTwainUI", "ScanMode", "PaperSize", "FileType", "Resolution",
                              "Brightness", "Contrast"}) {
            EXPECT_NE(fixtures::dword(HKEY_CURRENT_USER, key, v), -1) << key << " " << v;
        }
    }
    // Nothing in this test stored a custom application, so the viewer's entry must have been
    // written by the getters themselves.
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER,
                             settings + "\\ScanPcSettings\\Arventa MX-350\\Custom",
                             "CustomAppName0"),
              "Orvia Viewer");
}

} // namespace
