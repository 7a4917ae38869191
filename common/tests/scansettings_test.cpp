// Scan settings per destination: built-in and INI defaults, the paper-size and colour limits,
// what is stored on first read.
#include "common/OrvCfgInfo.h"

#include "fixtures.h"
#include "platform/testing/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Tests how COrvCfgInfo works out the scan settings for a destination and a printer. Values stored
// in HKEY_CURRENT_USER below this key, by driver name and then destination, win over defaults, and
// the defaults come from the locale's country, the INI in the install folder, the printer's colour
// capability and built-in numbers. The fixture gives a test a fresh system root with one
// monochrome and one colour printer, and fields() turns a record into a vector so that whole
// records can be compared.
const std::string kScanPcKey = "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings";

// The expected vectors rely on this order: in {0, 3, 0, 1, 200, 3, 3} the paper size is the third
// number and the resolution, 200, the fifth.
std::vector<int> fields(const tagSCANSETTINGS& s) {
    return {s.ShowTwainUI, s.ScanMode,   s.PaperSize, s.FileType,
            s.Resolution,  s.Brightness, s.Contrast};
}

class ScanSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first, because the install folder, printers and devices that follow are set
        // up for this root.
        orvia::testing::useFreshSysroot();
        install = fixtures::setInstallFolder();
        fixtures::addPrinter("Mono", "Mono Driver");
        fixtures::addPrinter("Color", "Color Driver");
        fixtures::Capabilities mono;
        mono.scanColor = 0;
        fixtures::addDevice("Mono Driver", "MONO", mono);
        fixtures::Capabilities color;
        color.scanColor = 1;
        fixtures::addDevice("Color Driver", "COLOR", color);
        // Paper size depends on the country, so a fixed locale keeps the expected 0 independent of
        // the machine's own settings.
        setLocale("de_DE.UTF-8");
    }
    // The environment belongs to the process and outlives the fixture, so the variable is removed
    // for whatever runs next.
    void TearDown() override { unsetenv("LC_ALL"); }
    // The last argument, 1, replaces an existing value; without it a test could not change the
    // locale SetUp chose.
    static void setLocale(const char* name) { setenv("LC_ALL", name, 1); }

    std::filesystem::path install;
    COrvCfgInfo cfg;
};

TEST_F(ScanSettingsTest, BuiltInDefaultsPerDestination) {
    struct Case {
        TYPE_PAGESEND destination;
        const char* key;
        std::vector<int> expected; // record order
    } cases[] = {
        {PAGESEND_VIEWER, "Viewer", {0, 3, 0, 2, 300, 3, 3}},
        {PAGESEND_FILE, "File", {0, 3, 0, 2, 300, 3, 3}},
        {PAGESEND_EMAIL, "E-mail", {0, 3, 0, 1, 200, 3, 3}},
        {PAGESEND_OCR, "OCR", {0, 0, 0, 0, 300, 3, 3}},
        {PAGESEND_CUSTOM, "Custom", {0, 3, 0, 2, 300, 3, 3}},
    };
    // The destinations have separate keys, so every pass is a first read. The registry path uses
    // the driver name "Color Driver", not the printer name passed to the call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(fields(cfg.GetScanSettings(c.destination, "Color")), c.expected);
        // The first read stores all seven values.
        std::string key = kScanPcKey + "\\Color Driver\\" + c.key;
        EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, key, "Resolution"), c.expected[4]);
        // Literals suffice for these two, since all five rows expect 0 and 3.
        EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, key, "ShowTwainUI"), 0);
        EXPECT_EQ(fixtures::dword(HKEY_CURRENT_USER, key, "Contrast"), 3);
    }
}

TEST_F(ScanSettingsTest, PaperSizeFollowsTheCountryWhateverTheIniSays) {
    // No row below expects 2, so a paper size taken from the INI would fail in every one of them.
    fixtures::writeDefaultsIni(install, "INITVAL_SCANVIEWER_SIZE=2\r\n");
    struct Case {
        const char* locale;
        int paper;
    } cases[] = {
        {"en_US.UTF-8", 1}, {"de_DE.UTF-8", 0}, {"fr_CA.UTF-8", 1}, {"es_MX.UTF-8", 1},
        {"es_GT.UTF-8", 1}, {"ja_JP.UTF-8", 0}, {"C", 1},           {"xx_ZZ.UTF-8", 1},
    };
    // One cfg object serves all rows, so the locale has to be read at each call. The country
    // decides, not the language: fr_CA gives 1. A locale without a country ("C") or with an
    // unknown one (ZZ) also gives 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setLocale(c.locale);
        EXPECT_EQ(cfg.GetDefaultScanSettingData(PAGESEND_VIEWER, VALTYPE_PAPERSIZE, nullptr),
                  c.paper);
    }
}

TEST_F(ScanSettingsTest, IniDefaultsByDestinationKey) {
    fixtures::writeDefaultsIni(install, "INITVAL_SCANVIEWER_RESO=600\r\n"
                                        "INITVAL_SCANEMAIL_FILE=3\r\n"
                                        "INITVAL_SCANOCR_TWAIN=1\r\n"
                                        "INITVAL_SCANFILE_CONTRASRT=5\r\n"
                                        "INITVAL_SCANFILE_BRIGHT=abc\r\n");
    // PAGESEND_CUSTOM reads the SCANVIEWER lines and so gets 600, while PAGESEND_FILE has no RESO
    // line and keeps the built-in 300. Text that is no number counts as 0, not as a missing line:
    // "abc" gives brightness 0 instead of 3. The contrast key is matched with the spelling used
    // above.
    struct Case {
        TYPE_PAGESEND destination;
        SCANSETTINGS_VALTYPE value;
        int expected;
    } cases[] = {
        {PAGESEND_VIEWER, VALTYPE_RESOLUTION, 600}, {PAGESEND_CUSTOM, VALTYPE_RESOLUTION, 600},
        {PAGESEND_FILE, VALTYPE_RESOLUTION, 300},   {PAGESEND_EMAIL, VALTYPE_FILETYPE, 3},
        {PAGESEND_OCR, VALTYPE_SHOWTWAINUI, 1},     {PAGESEND_FILE, VALTYPE_CONTRAST, 5},
        {PAGESEND_FILE, VALTYPE_BRIGHTNESS, 0},     {PAGESEND_VIEWER, VALTYPE_CONTRAST, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.destination << "/" << c.value);
        EXPECT_EQ(cfg.GetDefaultScanSettingData(c.destination, c.value, "Color"), c.expected);
    }
}

TEST_F(ScanSettingsTest, ColourLimitsApplyToDefaultsOnly) {
    // Without colour, scan mode 3 drops to 2 and file type 2 to 0, while lower defaults such as
    // the e-mail file type 1 stay. No printer, or an unknown one, is treated as able to scan
    // colour.
    struct Case {
        const char* printer;
        TYPE_PAGESEND destination;
        int scanMode, fileType;
    } cases[] = {
        {"Mono", PAGESEND_VIEWER, 2, 0},  {"Mono", PAGESEND_EMAIL, 2, 1},
        {"Mono", PAGESEND_OCR, 0, 0},     {"Color", PAGESEND_VIEWER, 3, 2},
        {nullptr, PAGESEND_VIEWER, 3, 2}, {"Unknown", PAGESEND_VIEWER, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer ? c.printer : "(none)");
        EXPECT_EQ(cfg.GetDefaultScanSettingData(c.destination, VALTYPE_SCANMODE, c.printer),
                  c.scanMode);
        EXPECT_EQ(cfg.GetDefaultScanSettingData(c.destination, VALTYPE_FILETYPE, c.printer),
                  c.fileType);
    }
    // Only ScanMode is stored, so one record mixes both sources: the stored 3 is kept, and the
    // absent FileType falls back to the limited default 0.
    fixtures::setDword(HKEY_CURRENT_USER, kScanPcKey + "\\Mono Driver\\Viewer", "ScanMode", 3);
    tagSCANSETTINGS s = cfg.GetScanSettings(PAGESEND_VIEWER, "Mono");
    EXPECT_EQ(s.ScanMode, 3); // stored values are not limited
    EXPECT_EQ(s.FileType, 0);
}

TEST_F(ScanSettingsTest, WithoutAPrinterOnlyDefaultsAndNothingStored) {
    // Differs from the fixture's locale, so the third field becomes 1.
    setLocale("en_US.UTF-8");
    EXPECT_EQ(fields(cfg.GetScanSettings(PAGESEND_VIEWER, nullptr)),
              (std::vector<int>{0, 3, 1, 2, 300, 3, 3}));
    EXPECT_EQ(fixtures::text(HKEY_CURRENT_USER, kScanPcKey, "x"), "<missing>");
    CRegOpe reg;
    DWORD subKeys = 0;
    // Asks for the key itself, because a missing value "x" would not show whether the key had been
    // created.
    EXPECT_FALSE(reg.QueryInfoKey(kScanPcKey.c_str(), &subKeys, nullptr, nullptr, nullptr));
}

TEST_F(ScanSettingsTest, SetOverwritesAllSeven) {
    // Every number differs from the built-in default for PAGESEND_FILE, so a field that was not
    // written would show up in the comparison.
    tagSCANSETTINGS s{1, 2, 1, 3, 600, 5, 4};
    EXPECT_FALSE(cfg.SetScanSettings(s, PAGESEND_FILE, nullptr));
    ASSERT_TRUE(cfg.SetScanSettings(s, PAGESEND_FILE, "Color"));
    EXPECT_EQ(fields(cfg.GetScanSettings(PAGESEND_FILE, "Color")), fields(s));
    EXPECT_EQ(fields(cfg.GetScanSettings(PAGESEND_VIEWER, "Color")),
              (std::vector<int>{0, 3, 0, 2, 300, 3, 3}));
}

} // namespace
