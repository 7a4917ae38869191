// COrvInfo on a fresh sysroot with Device List entries and printers written as fixtures.
#include "common/OrvInfo.h"

#include "fixtures.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// The same path is used under both roots: installation values are stored in HKEY_LOCAL_MACHINE,
// the user's OCR settings in HKEY_CURRENT_USER.
const std::string kProduct = "Software\\Arventa\\Orvia";

class OrvInfoTest : public ::testing::Test {
protected:
    // Each test gets its own sysroot, so a value, device or printer stored by one test cannot turn
    // up in another.
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    // The member is constructed before SetUp runs, so the tests depend on the getters reading the
    // registry when they are called and not in the constructor.
    COrvInfo info;
};

TEST_F(OrvInfoTest, EmptyInstallationGivesTheDefaults) {
    EXPECT_STREQ(info.GetInstPath(), ".");
    EXPECT_STREQ(info.GetTwainName(), "Arventa Orvia Scan");
    EXPECT_STREQ(info.GetAppVersionStr(), "1.0x");
    EXPECT_STREQ(info.GetDefaultPrinterName(), "");
    EXPECT_STREQ(info.GetViewerPath(), "");
    EXPECT_STREQ(info.GetStatwatchPath(), "");
    EXPECT_EQ(info.GetViewerType(), 0u);
    EXPECT_EQ(info.GetAppLanguage(), 8u);
    EXPECT_TRUE(info.GetUseDefaultOCR());
    CString copyright = info.GetCopyright();
    EXPECT_NE(std::string(copyright).find("%s"), std::string::npos);
    EXPECT_EQ(info.GetInstFileList(nullptr), FALSE);
    EXPECT_EQ(info.SaveAllInfo("x"), FALSE);
}

// A getter falls back to its default when the value is an empty text or has a type other than
// text. The DefaultDir row with "" therefore gives "." and the TwainName row stored as a number
// gives the built-in name.
TEST_F(OrvInfoTest, StoredValuesAndWhatCountsAsMissing) {
    struct Case {
        const char* value;
        const char* stored; // nullptr: stored as a DWORD instead of a text
        CString (COrvInfo::*getter)();
        const char* expected;
    } cases[] = {
        {"DefaultDir", "/opt/orvia", &COrvInfo::GetInstPath, "/opt/orvia"},
        {"DefaultDir", "", &COrvInfo::GetInstPath, "."},
        {"TwainName", nullptr, &COrvInfo::GetTwainName, "Arventa Orvia Scan"},
        {"TwainName", "My Scan", &COrvInfo::GetTwainName, "My Scan"},
        {"VersionStr", "2.10", &COrvInfo::GetAppVersionStr, "2.10"},
        {"RECVFILE", "/data/recv", &COrvInfo::GetPcfaxRxPath, "/data/recv"},
        {"SENDFILE", "/data/send", &COrvInfo::GetPcfaxTxPath, "/data/send"},
        {"EXECFILE", "/opt/telesend", &COrvInfo::GetPcfaxPath, "/opt/telesend"},
        {"SupportURL", "http://support", &COrvInfo::GetSupportUrl, "http://support"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The sysroot is replaced for each row as well. Without this, the "/opt/orvia" of the
        // first row would be gone only because the second row overwrites the same value, and later
        // rows would run on leftovers.
        orvia::testing::useFreshSysroot();
        if (c.stored) {
            fixtures::setString(HKEY_LOCAL_MACHINE, kProduct, c.value, c.stored);
        } else {
            // The number itself does not matter; what is tested is that a DWORD is not taken for a
            // text.
            fixtures::setDword(HKEY_LOCAL_MACHINE, kProduct, c.value, 12);
        }
        EXPECT_STREQ((info.*c.getter)(), c.expected);
    }
}

// The length of 10 covers exactly "/opt/orvia", so the stored data has no NUL and the X characters
// are never written. The getter has to add the terminator itself, or the text would run on into
// whatever follows in its buffer.
TEST_F(OrvInfoTest, TextStoredWithoutItsNulIsTerminated) {
    CRegOpe reg(HKEY_LOCAL_MACHINE);
    const char text[] = "/opt/orviaXXXX";
    reg.SetKeyValue(kProduct.c_str(), "DefaultDir", REG_SZ, reinterpret_cast<const BYTE*>(text), 10,
                    1);
    EXPECT_STREQ(info.GetInstPath(), "/opt/orvia");
}

// Three places can supply the OCR path. With the default OCR in use, the type library entry comes
// first if its file exists, then the App Paths entry. With it switched off, the user's own OCRPath
// is returned.
TEST_F(OrvInfoTest, NumbersAndTheOcrChoice) {
    fixtures::setDword(HKEY_LOCAL_MACHINE, kProduct, "ViewerType", 1);
    fixtures::setDword(HKEY_LOCAL_MACHINE, kProduct, "Language", 3);
    EXPECT_EQ(info.GetViewerType(), 1u);
    EXPECT_EQ(info.GetAppLanguage(), 3u);

    // The folder exists but ocr.exe is not created yet, which lets the test change the outcome
    // later without touching the registry.
    auto folder = orvia::testing::makeTempDirectory("ocr");
    std::string typeLibPath = (folder / "ocr.exe").string();
    fixtures::setString(HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Classes\\TypeLib\\{1E970520-488D-11D5-B55D-00A02442C845}"
                        "\\1.0\\0\\win32",
                        nullptr, typeLibPath);
    fixtures::setString(HKEY_LOCAL_MACHINE,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe",
                        nullptr, "/apps/readiris");
    fixtures::setString(HKEY_CURRENT_USER, kProduct, "OCRPath", "/home/ocr");

    // The type library points at a file that does not exist: the App Paths entry is taken.
    EXPECT_STREQ(info.GetOcrPath(), "/apps/readiris");
    // The content is irrelevant, because creating the file is the one change between the two
    // lookups.
    std::ofstream(typeLibPath) << "x";
    EXPECT_STREQ(info.GetOcrPath(), typeLibPath.c_str());
    EXPECT_STREQ(info.GetOcrPath(7), typeLibPath.c_str()); // unknown sources act as 0

    // A nonzero number such as 2 still counts as TRUE; 0 is what switches the default OCR off.
    fixtures::setDword(HKEY_CURRENT_USER, kProduct, "DefaultOCR", 2);
    EXPECT_TRUE(info.GetUseDefaultOCR());
    fixtures::setDword(HKEY_CURRENT_USER, kProduct, "DefaultOCR", 0);
    EXPECT_FALSE(info.GetUseDefaultOCR());
    EXPECT_STREQ(info.GetOcrPath(), "/home/ocr");
}

// A capability is found in two steps: the printer name leads to its driver name, and the driver
// name leads to the Device List entry. "Desk LN" gives "Arventa LN-200", whose entry has the
// network flag. "Other" has a driver without an entry and "Nobody" has no driver, so both answer
// 0.
TEST_F(OrvInfoTest, DeviceListEntryGivesTheCapabilitiesOfAPrinter) {
    fixtures::Capabilities fax;
    fax.pcFax = 1;
    fax.scan = 1;
    fixtures::addDevice("Arventa FX-100", "FX-1", fax);
    fixtures::Capabilities lan;
    lan.network = 1;
    lan.devconsole = 1;
    lan.bwContrast = 1;
    fixtures::addDevice("Arventa LN-200", "LN-2", lan);
    fixtures::addPrinter("Office FX", "Arventa FX-100");
    fixtures::addPrinter("Desk LN", "Arventa LN-200");
    fixtures::addPrinter("Other", "Some Driver");

    EXPECT_STREQ(info.GetDriverName("Desk LN"), "Arventa LN-200");
    EXPECT_STREQ(info.GetDriverName("Nobody"), "");

    struct Case {
        const char* printer;
        BOOL fax, network, devconsole, bwContrast, scan;
    } cases[] = {
        {"Office FX", 1, 0, 0, 0, 1},
        {"Desk LN", 0, 1, 1, 1, 0},
        {"Other", 0, 0, 0, 0, 0},
        {"Nobody", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(info.GetDevFaxInfo(c.printer), c.fax);
        EXPECT_EQ(info.GetDevNetworkInfo(c.printer), c.network);
        EXPECT_EQ(info.GetDevDevconsoleInfo(c.printer), c.devconsole);
        EXPECT_EQ(info.GetDevBwContrastInfo(c.printer), c.bwContrast);
        EXPECT_EQ(info.GetDevScanInfo(c.printer), c.scan);
        // The OCR answer is TRUE for every row, even for the unknown printer, so it does not
        // depend on a Device List entry.
        EXPECT_EQ(info.GetDevOcrInfo(c.printer), TRUE);
    }
}

// The entry "Half" has Scan set but no driver name, and an unknown printer also yields an empty
// driver name. Comparing the two empty texts as equal would give "Nobody" the ability to scan.
TEST_F(OrvInfoTest, UnknownPrinterMatchesNoEntryWithoutADriverName) {
    fixtures::setDword(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia\\Device List\\Half", "Scan",
                       1);
    EXPECT_EQ(info.GetDevScanInfo("Nobody"), FALSE);
}

TEST_F(OrvInfoTest, DriverNamesMatchExactlyCaseIncluded) {
    fixtures::Capabilities scan;
    scan.scan = 1;
    fixtures::addDevice("Arventa FX-100", "FX-1", scan);
    fixtures::addPrinter("Lower", "arventa fx-100");
    EXPECT_EQ(info.GetDevScanInfo("Lower"), FALSE);
}

// A model is supported when its name contains the search name of an entry: "Arventa CCC-300
// Series" contains "CCC-3". The second entry has an empty search name, which every text contains,
// so it must be skipped without ending the search before the third entry.
TEST_F(OrvInfoTest, SupportedModelsBySearchName) {
    fixtures::addDevice("A Driver", "AAA-1", {});
    fixtures::addDevice("B Driver", "", {});
    fixtures::addDevice("C Driver", "CCC-3", {});
    struct Case {
        const char* name;
        BOOL supported;
    } cases[] = {
        {"Arventa CCC-300 Series", TRUE}, // the third entry
        {"AAA-1", TRUE},
        {"aaa-1", FALSE}, // case-sensitive
        {"Unrelated", FALSE},
        {"", FALSE}, // an empty search name never matches
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.IsSupportedModel(c.name), c.supported);
    }
}

// All three objects are destroyed when the test ends, so information held through a shared owning
// pointer would be released more than once.
TEST_F(OrvInfoTest, CopiesDoNotShareHeldInformation) {
    fixtures::addPrinter("P", "D");
    COrvInfo copy(info);
    COrvInfo assigned;
    assigned = copy;
    EXPECT_STREQ(copy.GetDriverName("P"), "D");
    EXPECT_STREQ(assigned.GetDriverName("P"), "D");
}

} // namespace
