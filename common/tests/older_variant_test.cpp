// The older revision of the installation and settings classes.
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"

#include "fixtures.h"
#include "platform/testing/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(OlderVariantTest, SupportedModelsNeedAThreeDigitNumber) {
    orvia::testing::useFreshSysroot();
    // The prefix must be followed by exactly three digits: "MX-123 Series" passes because a blank
    // ends the number, "MX-1234" fails on its fourth digit, and digits ahead of the prefix do not
    // count.
    fixtures::addDevice("D", "MX-", {});
    COrvInfo info;
    EXPECT_TRUE(info.IsSupportedModel("Arventa MX-123"));
    EXPECT_TRUE(info.IsSupportedModel("Arventa MX-123 Series"));
    EXPECT_FALSE(info.IsSupportedModel("Arventa MX-1234"));
    EXPECT_FALSE(info.IsSupportedModel("Arventa MX-12"));
    EXPECT_FALSE(info.IsSupportedModel("123MX-"));
}

TEST(OlderVariantTest, StoredFolderIsNotMadeAgainAndColourIsNotLimited) {
    orvia::testing::useFreshSysroot();
    fixtures::setInstallFolder();
    fixtures::addPrinter("Mono", "Mono Driver");
    fixtures::Capabilities mono;
    mono.scanColor = 0;
    fixtures::addDevice("Mono Driver", "MONO", mono);
    COrvCfgInfo cfg;
    // Names a folder that is not created, so the getter must return the stored path as it stands
    // and leave the disk alone.
    std::string gone = orvia::testing::makeTempDirectory("older").string() + "/gone";
    ASSERT_TRUE(cfg.SetSaveFolder(SHEET_SCANPC, gone.c_str()));
    char folder[260];
    DWORD size = sizeof folder;
    ASSERT_TRUE(cfg.GetSaveFolder(SHEET_SCANPC, folder, &size));
    EXPECT_EQ(std::string(folder), gone);
    EXPECT_FALSE(std::filesystem::exists(gone));
    // The device reports no colour scanning, yet the default mode comes back as 3 and is not
    // lowered to suit it.
    EXPECT_EQ(cfg.GetDefaultScanSettingData(PAGESEND_VIEWER, VALTYPE_SCANMODE, "Mono"), 3);
    EXPECT_EQ(cfg.GetDefaultScanSettingData(PAGESEND_VIEWER, VALTYPE_FILETYPE, "Mono"), 2);
}

} // namespace
