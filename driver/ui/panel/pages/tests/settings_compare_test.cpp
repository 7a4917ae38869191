// Settings comparison with the resource module's texts: every described setting that changes
// gets its line, the sort values that mean the same compare equal, the layout and duplex texts,
// and what a profile carries into the working settings.
#include "driver/ui/panel/pages/settings_compare.h"

#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/tests/fake_model.h"
#include "driver/ui/panel/pages/profile_apply.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "platform/base/module.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace orvia::panel {
namespace {

// Checks how two settings structures are compared and how a profile is laid over the working
// settings. SetUp builds base, a plain valid structure, and strings, which fetches texts from the
// resource module; tests copy base, change a few fields and compare the copy with it.
// CompareSettings serves two purposes: with a null list its return value says whether the settings
// are equal, and with a list it collects the lines to show. Tests that need texts from the printer
// model fill a FakeModel and pass a UISESSION bound to it; the others pass a null session.
class Compare : public ::testing::Test {
protected:
    void SetUp() override {
        resources = LoadLibrary((orvia::testing::binDirectory() / "libdrvres64.so").c_str());
        ASSERT_NE(resources, nullptr);
        // The buffer starts zeroed, so an ID without a text yields an empty string. Texts longer
        // than 511 characters are cut. The lambda reads resources when it is called, so the module
        // must still be loaded then.
        strings = [this](unsigned id) {
            char buf[512] = {};
            LoadString(resources, id, buf, sizeof buf);
            return std::string(buf);
        };
        base.dm.dmSize = sizeof(DEVMODEW);
        base.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        base.dm.dmOrientation = 1;
        base.dm.dmPaperSize = 9;
        base.dm.dmCopies = 1;
        base.dm.dmDuplex = 1;
        // The margins in these tests fit 600 units to the inch: 600 is shown as 1.0 in. for the
        // booklet and, with wUnits 2, as 25 mm for duplex (25.4 without its fraction).
        base.dm.dmPrintQuality = 600;
        base.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        base.priv.wColorMode = 2;
        base.priv.wQuality = 2;
        base.priv.dwCaps2 = 0xFFFFFFFF; // every capability a line depends on
        base.priv.dwCaps1 = 8;
    }
    void TearDown() override {
        if (resources)
            FreeLibrary(resources);
    }
    // With a list the call is expected to return true even when the settings differ, so the result
    // here is no verdict on equality. Tests that need the verdict call again with a null list.
    std::vector<DifferenceLine> lines(const DRVDEVMODEW& cur, const DRVDEVMODEW& ref) {
        std::vector<DifferenceLine> out;
        EXPECT_TRUE(CompareSettings(strings, cur, ref, &out, nullptr));
        return out;
    }
    // Starts null because TearDown runs even when SetUp stopped at a failed ASSERT, and then there
    // may be nothing to free.
    HMODULE resources = nullptr;
    StringLoader strings;
    DRVDEVMODEW base{};
};

TEST_F(Compare, EveryDescribedChangeHasItsLine) {
    struct Case {
        const char* name;
        std::function<void(DRVDEVMODEW&)> change;
        const char* line;
    };
    // The value shown is not always the value stored: wSkipBlankPages 1 reads "Print Blank Pages
    // :Off", and wDensity 5 is shown as 2. The orientation line draws on two fields, dmOrientation
    // and wRotate180.
    const Case cases[] = {
        {"orientation", [](DRVDEVMODEW& d) { d.dm.dmOrientation = 2; }, "Orientation\t:Landscape"},
        {"reverse", [](DRVDEVMODEW& d) { d.priv.wRotate180 = 1; },
         "Orientation\t:Reverse Portrait"},
        {"copies", [](DRVDEVMODEW& d) { d.dm.dmCopies = 3; }, "Copies\t:3"},
        {"toner save", [](DRVDEVMODEW& d) { d.priv.wTonerSave = 1; }, "Toner Save\t:On"},
        {"fine patterns", [](DRVDEVMODEW& d) { d.priv.wFinePatterns = 1; },
         "Print Fine Patterns\t:On"},
        {"zoom",
         [](DRVDEVMODEW& d) {
             // All three fields go into one line: the layout value selects zoom, 150 gives the
             // percentage and anchor 4 the words in brackets.
             d.priv.wLayout = 16;
             d.priv.wZoom = 150;
             d.priv.wZoomAnchor = 4;
         },
         "Zoom\t:150%(Center-Middle)"},
        {"booklet",
         [](DRVDEVMODEW& d) {
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
             d.priv.wBookletMargin = 600;
         },
         "Booklet\t:Left Binding (1.0 in.)"},
        {"density", [](DRVDEVMODEW& d) { d.priv.wDensity = 5; }, "Density\t:2"},
        {"text as black", [](DRVDEVMODEW& d) { d.priv.wTextAsBlack = 1; },
         "Print Text as Black\t:On"},
        {"sort", [](DRVDEVMODEW& d) { d.priv.wSortMethod = 4; }, "Sort Method\t:Rotate"},
        {"blank pages", [](DRVDEVMODEW& d) { d.priv.wSkipBlankPages = 1; },
         "Print Blank Pages\t:Off"},
        {"prior check", [](DRVDEVMODEW& d) { d.priv.wPriorCheck = 1; },
         "Check Prior to Printing\t:On"},
        {"reverse order", [](DRVDEVMODEW& d) { d.priv.wReverseOrder = 1; },
         "Reverse Page Order\t:On"},
        {"mirror", [](DRVDEVMODEW& d) { d.priv.wMirror = 2; }, "Mirror Image Printing\t:On"},
        {"graphics", [](DRVDEVMODEW& d) { d.priv.wGraphicsMode = 1; }, "Graphics Mode\t:Raster"},
        {"colour", [](DRVDEVMODEW& d) { d.priv.wColorMode = 1; }, "Color Mode\t:Grayscale"},
        {"image reduction", [](DRVDEVMODEW& d) { d.priv.wImageReduction = 1; },
         "Image Reduction\t:On"},
        {"job type", [](DRVDEVMODEW& d) { d.priv.wJobType = 4; }, "Job Type\t:Memory Print"},
        {"quality", [](DRVDEVMODEW& d) { d.priv.wQuality = 3; }, "\t:1200dpi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy of base for each case, so that changes do not add up and a line can only come
        // from the case's own change.
        DRVDEVMODEW cur = base;
        c.change(cur);
        EXPECT_FALSE(CompareSettings(strings, cur, base, nullptr, nullptr));
        bool found = false;
        std::string all;
        for (const auto& l : lines(cur, base)) {
            all += l.text + "|";
            // Looks for a part of a line, so a change may bring further lines or longer texts
            // without failing. The collected texts are printed if none matches.
            found = found || l.text.find(c.line) != std::string::npos;
        }
        EXPECT_TRUE(found) << all;
    }
}

// The lines whose texts come from the model: covers, the finisher's output tray, punch and
// staple tables (the output unit's own first, then sub-item 0), halftone names, job-type IDs;
// and those named from the settings themselves: overlay, watermark, fonts, colour management.
TEST_F(Compare, ModelAndSettingsNamedLines) {
    orvia::testing::useFreshSysroot(); // no stored watermarks
    // The tables hold text IDs, which the resource module turns into words: 4001 reads "On", 4002
    // "Off" and 4751 "Left". "Staple :Off" for staple 3 therefore just proves that the text was
    // taken from the table's entry for code 3.
    test::FakeModel model;
    model.set(22, 0, 1, test::Bytes().u16(1));                             // media types exist
    model.set(57, 0, 2, test::Bytes().u32(0).u32(0).u32(2).u32(0).u32(0)); // front cover media
    model.set(27, 99, 2, test::Bytes().u16(3).u16(4001).pad(12));          // bin 3: tray 257
    model.set(27, 0, 10, test::Bytes().u16(0).u16(1).u16(4751).pad(26));   // punch code 1 -> 2
    model.set(27, 0, 5, test::Bytes().u16(0).u16(3).u16(4002).pad(18));    // staple 3
    model.set(47, 2, 3, test::Bytes().u16(0).u16(4001));                   // halftone 2
    model.set(73, 0, 2, test::Bytes().u8(2).pad(23));                      // mailbox ID required
    UISESSION session;
    session.binding = model.binding();
    // The context gets the address of the session's own binding, which is filled in first; both
    // stay together in session while the comparisons run.
    session.features = std::make_unique<FeatureContext>(FeatureContext{&session.binding});
    struct Case {
        const char* name;
        std::function<void(DRVDEVMODEW&)> change;
        const char* line;
    };
    // wFontMode feeds two different lines: 2 gives the TrueType line and 8 the device font line.
    const Case cases[] = {
        {"front cover",
         [](DRVDEVMODEW& d) {
             d.priv.wCoverFlags = 1;
             d.priv.wFrontCoverPrinted = 1;
         },
         "Front Cover Page\t:Printed"},
        {"output tray", [](DRVDEVMODEW& d) { d.priv.wOutputTray = 257; }, "Output Tray\t:On"},
        {"punch", [](DRVDEVMODEW& d) { d.priv.wPunch = 2; }, "Punch\t:Left"},
        {"staple", [](DRVDEVMODEW& d) { d.priv.wStaple = 3; }, "Staple\t:Off"},
        {"halftone", [](DRVDEVMODEW& d) { d.priv.wHalftone = 2; }, "Halftone\t:On"},
        {"mailbox with its ID",
         [](DRVDEVMODEW& d) {
             // The ID appears in brackets because the model's entry 73 asks for one with this job
             // type.
             d.priv.wJobType = 2;
             std::strcpy(d.priv.szJobId1, "1234");
         },
         "Job Type\t:Mailbox ( ID=1234 )"},
        {"overlay made",
         [](DRVDEVMODEW& d) {
             d.priv.dwOverlayFlags = 1;
             std::strcpy(d.priv.szOverlayFile, "Letterhead");
         },
         "\"Letterhead\""},
        {"watermark nobody stored",
         [](DRVDEVMODEW& d) {
             d.priv.dwWatermarkFlags = 2;
             // The name is written 68 elements into the Watermark block. The fresh root holds no
             // stored watermark of that name, and the line marks this with an asterisk after
             // "DRAFT".
             std::strcpy(reinterpret_cast<char*>(d.priv.Watermark + 68), "DRAFT");
         },
         "Watermark\t:DRAFT*"},
        {"bitmap fonts", [](DRVDEVMODEW& d) { d.priv.wFontMode = 2; }, "TrueType Fonts\t:Bitmap"},
        {"no device fonts", [](DRVDEVMODEW& d) { d.priv.wFontMode = 8; }, "Device Fonts\t:Not Use"},
        {"colour management", [](DRVDEVMODEW& d) { d.priv.wColorMatching = 1; },
         "Color Management\t:sRGB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DRVDEVMODEW cur = base;
        c.change(cur);
        EXPECT_FALSE(CompareSettings(strings, cur, base, nullptr, &session));
        std::vector<DifferenceLine> out;
        // The return value is dropped because a call with a list does not report equality; the
        // call above has checked that.
        CompareSettings(strings, cur, base, &out, &session);
        std::string all;
        for (const auto& l : out)
            all += l.text + "|";
        EXPECT_NE(all.find(c.line), std::string::npos) << all;
    }
    // A finisher code the tables do not know has no line, yet the settings differ.
    DRVDEVMODEW cur = base;
    cur.priv.wStaple = 5;
    std::vector<DifferenceLine> out;
    // An empty list is therefore no proof of equal settings; only the call with a null list tells.
    EXPECT_FALSE(CompareSettings(strings, cur, base, nullptr, &session));
    CompareSettings(strings, cur, base, &out, &session);
    EXPECT_TRUE(out.empty());
}

// The model's word decides both whether duplex is compared and how the margin is written. With
// word 1 the margin is given as a length; with 0x100 added it becomes "with Margin", or nothing
// when the margin is 0. With word 0 the settings compare equal although dmDuplex is 2 against 1.
TEST_F(Compare, DuplexLinesFollowTheModelsDuplexWord) {
    struct Case {
        std::uint32_t word;
        std::uint16_t margin;
        const char* line;
    };
    const Case cases[] = {
        {1, 600, "Duplex\t:Flip on Long Edge (25 mm)"},
        {1 | 0x100, 0, "Duplex\t:Flip on Long Edge"},
        {1 | 0x100, 600, "Duplex\t:Flip on Long Edge with Margin"},
        {0, 600, nullptr}, // a model without duplex does not compare it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        test::FakeModel model;
        model.set(25, 0, 1, test::Bytes().u32(c.word));
        UISESSION session;
        session.binding = model.binding();
        session.features = std::make_unique<FeatureContext>(FeatureContext{&session.binding});
        DRVDEVMODEW cur = base;
        cur.dm.dmDuplex = 2;
        cur.priv.wUnits = 2;
        cur.priv.wDuplexMargin = c.margin;
        std::vector<DifferenceLine> out;
        CompareSettings(strings, cur, base, &out, &session);
        if (!c.line) {
            // The list alone could not show this, since it may be empty for settings that differ,
            // so the verdict is asked for.
            EXPECT_TRUE(CompareSettings(strings, cur, base, nullptr, &session));
            continue;
        }
        ASSERT_FALSE(out.empty());
        // Only the first line is compared, so the duplex line has to come before any other.
        EXPECT_EQ(out[0].text, c.line);
    }
}

TEST_F(Compare, SettingsThatMeanTheSameCompareEqual) {
    EXPECT_TRUE(CompareSettings(strings, base, base, nullptr, nullptr));
    // Each odd sort value counts as the even one just below it: 1 as 0, 3 as 2, 5 as 4.
    for (auto [a, b] : {std::pair{1, 0}, std::pair{3, 2}, std::pair{5, 4}}) {
        DRVDEVMODEW cur = base, ref = base;
        cur.priv.wSortMethod = std::uint16_t(a);
        ref.priv.wSortMethod = std::uint16_t(b);
        EXPECT_TRUE(CompareSettings(strings, cur, ref, nullptr, nullptr)) << a;
    }
    // Details of a layout nobody uses, and a changed paper width, differ without a line.
    DRVDEVMODEW ref = base;
    // The layout is set in the reference, not in the current settings. Lines describe the current
    // side, which uses no layout here, so there is nothing to write although the verdict is
    // "different".
    ref.priv.wLayout = 1;
    ref.priv.wNupPages = 4;
    EXPECT_FALSE(CompareSettings(strings, base, ref, nullptr, nullptr));
    EXPECT_TRUE(lines(base, ref).empty());
    DRVDEVMODEW cur = base;
    cur.dm.dmPaperWidth = 2000;
    EXPECT_FALSE(CompareSettings(strings, cur, base, nullptr, nullptr));
    EXPECT_TRUE(lines(cur, base).empty());
}

TEST_F(Compare, AProfileCarriesItsFieldsIntoTheSettings) {
    DRVDEVMODEW profile = base, target = base;
    // The profile's values differ from the target's in the fields checked below, so what is found
    // in the target shows which side won.
    profile.dm.dmPaperSize = 1;
    profile.dm.dmOrientation = 2;
    profile.dm.dmCopies = 4;
    profile.priv.wStaple = 2;
    profile.priv.wOutputPaper = 5;
    std::strcpy(profile.priv.szJobName, "job");
    profile.priv.dwJobInfoFlags = 2;
    // Neither this 7 nor the profile's 5 may survive: with no layout in use the result is 0, and
    // the output size is copied from the target's own paper, 2100 by 2970.
    target.priv.wOutputPaper = 7;
    target.dm.dmPaperWidth = 2100;
    target.dm.dmPaperLength = 2970;
    PROFILEENTRY keepsPaper{};
    keepsPaper.options = kProfileKeepsPaper;
    // A null target is refused with false.
    EXPECT_FALSE(ApplyProfileSettings(&keepsPaper, profile, nullptr));
    ASSERT_TRUE(ApplyProfileSettings(&keepsPaper, profile, &target));
    // kProfileKeepsPaper holds back the orientation as well as the paper size: 9 and 1 stay, while
    // copies, staple and job name come from the profile.
    EXPECT_EQ(target.dm.dmPaperSize, 9);
    EXPECT_EQ(target.dm.dmOrientation, 1);
    EXPECT_EQ(target.dm.dmCopies, 4);
    EXPECT_EQ(target.priv.wStaple, 2);
    EXPECT_STREQ(target.priv.szJobName, "job");
    // Without a layout the output paper follows the paper.
    EXPECT_EQ(target.priv.wOutputPaper, 0);
    EXPECT_EQ(target.priv.wOutputPaperWidth, 2100);
    EXPECT_EQ(target.priv.wOutputPaperLength, 2970);
    // Without an entry there are no options to hold anything back, so the same profile now brings
    // paper 1 and orientation 2 into the target.
    ASSERT_TRUE(ApplyProfileSettings(nullptr, profile, &target));
    EXPECT_EQ(target.dm.dmPaperSize, 1);
    EXPECT_EQ(target.dm.dmOrientation, 2);
}

TEST_F(Compare, AProfileOfAnOlderRevisionIsBroughtUpToDate) {
    test::FakeModel model;
    // The length counts the closing zero: six characters and one more make 7, and the text below
    // needs 2 in the same way.
    model.set(11, 0, 1, test::Bytes().put("MF4250\0", 7));
    model.set(14, 0, 1, test::Bytes().put("S\0", 2));
    // The store is given the address of this binding, so it is a named variable that outlives the
    // store.
    const SpecBinding binding = model.binding();
    const auto folder = orvia::testing::makeTempDirectory("apply");
    CProfileStore store(&binding, (folder / "drvprof.DAT").string());
    DRVDEVMODEA stored{};
    stored.dm.dmSize = sizeof(DEVMODEA);
    stored.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    stored.dm.dmCopies = 2;
    stored.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    stored.priv.wLayout = 1;
    stored.priv.wNupPages = 2;
    stored.priv.wNupMode = 1;
    stored.priv.wColorMatching = 3;
    PROFILEENTRY entry{};
    std::strcpy(entry.name, "Two up");
    // The profile is saved by the current code, so applying it below must leave wNupMode at 1. The
    // same settings are later passed through ReviseProfileSettings directly, where the outcome
    // differs.
    ASSERT_TRUE(store.SaveProfile(&stored, &entry, false));

    DRVDEVMODEW working = base;
    ASSERT_TRUE(ApplyProfile(store, working, entry, nullptr));
    EXPECT_EQ(working.dm.dmCopies, 2);
    EXPECT_EQ(working.priv.wNupPages, 2);
    EXPECT_EQ(working.priv.wNupMode, 1) << "settings of this revision stay";

    // The same settings from a store an older driver wrote.
    DRVDEVMODEW older{};
    // The stored structure is the narrow-character form, while revising works on the wide one, so
    // it is converted first.
    WidenDriverDevmode(&stored.dm, sizeof stored, older);
    older.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    // Unlike the profile applied above, these settings lose their wNupMode of 1 and end with ICM
    // method and intent 2 and metafile spooling 1.
    ReviseProfileSettings(older, 0x20000 | 0x80000, nullptr);
    EXPECT_EQ(older.priv.wNupMode, 0);
    EXPECT_EQ(older.dm.dmICMMethod, 2u);
    EXPECT_EQ(older.dm.dmICMIntent, 2u);
    EXPECT_EQ(older.priv.wMetafileSpooling, 1);

    PROFILEENTRY missing{};
    std::strcpy(missing.name, "nobody");
    DRVDEVMODEW untouched = base;
    EXPECT_FALSE(ApplyProfile(store, untouched, missing, nullptr));
    // Comparing the whole structure catches a profile applied in part: a name not in the store
    // must fail before a single field of the working settings changes.
    EXPECT_EQ(std::memcmp(&untouched, &base, sizeof base), 0);
}

} // namespace
} // namespace orvia::panel
