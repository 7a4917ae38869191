// The settings program's request, scan-support flags, target devices and save-folder rules.
#include "devicelink/testing/suite_printers.h"
#include "launcher/prefsapp/setting_request.h"
#include "launcher/prefsapp/setting_services.h"
#include "platform/base/errors.h"
#include "platform/base/known_folders.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

// Each row gives a command line and the request it must yield. `present` is true as soon as an
// option is there, even one without its value: "-tp" alone gives true with page 0. Options match
// in any case, and "-stp 3" sets the tab with page 2 but leaves it 0 with page 0.
TEST(SettingRequest, CommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        bool present;
        int page;
        int tab;
        std::string device;
    };
    const Case cases[] = {
        {"none", {"prefsapp"}, false, 0, 0, ""},
        {"launcher", {"prefsapp", "-drv", "Office MF 1"}, true, 0, 0, "Office MF 1"},
        {"push scan page", {"prefsapp", "-tp", "1"}, true, 1, 0, ""},
        {"tab ignored off the scan page", {"prefsapp", "-tp", "0", "-stp", "3"}, true, 0, 0, ""},
        {"scan tab", {"prefsapp", "-TP", "2", "-Stp", "3", "-DRV", "A"}, true, 2, 3, "A"},
        {"value missing", {"prefsapp", "-tp"}, true, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SETTINGREQUEST r;
        EXPECT_EQ(ParseCommandLine(c.argv, &r), c.present);
        EXPECT_EQ(r.page, c.page);
        EXPECT_EQ(r.tab, c.tab);
        EXPECT_EQ(std::string(r.device), c.device);
    }
    // An overlong name stays terminated and is cut at a whole character.
    SETTINGREQUEST r;
    std::string longName(258, 'x');
    longName += "\xc3\xa4\xc3\xa4";
    ParseCommandLine({"prefsapp", "-drv", longName}, &r);
    // 258 + 2 bytes would leave no room for the terminator: the first "\xc3\xa4" is dropped whole.
    EXPECT_EQ(std::string(r.device), std::string(258, 'x'));
}

TEST(SettingRequest, RecordFromAnotherProcessIsChecked) {
    SETTINGREQUEST sent{2, 4, "Office MF 1"};
    SETTINGREQUEST got{};
    EXPECT_TRUE(ReadSettingRequest(&sent, sizeof sent, &got));
    EXPECT_EQ(got.tab, 4);
    EXPECT_STREQ(got.device, "Office MF 1");
    // The size must cover the whole record; one byte less is refused.
    EXPECT_FALSE(ReadSettingRequest(&sent, sizeof sent - 1, &got));
    // Overwrites the terminator too. The record still has the right size, but its name no longer
    // ends inside the field, so it must be refused.
    std::memset(sent.device, 'x', sizeof sent.device);
    EXPECT_FALSE(ReadSettingRequest(&sent, sizeof sent, &got));
}

class SettingServices : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
};

// The flags belong to the driver, not the printer: they are written under the driver's name and
// asked for by the printer's name. A flag that is not stored counts as supported, so
// GetFileTypeSupport gives four ones here although nothing was written for it.
TEST_F(SettingServices, ScanSupportFlagsOfTheDevicesDriver) {
    ASSERT_TRUE(devlink::testing::installUsbPrinter("dev1", "A1B2C3D4E5F6"));
    const std::string key = std::string("Software\\Arventa\\Orvia\\Device List\\") +
                            devlink::testing::kDriver + "\\ScanSettingsSupport";
    devlink::testing::setMachineNumber(key, "SCANTYPE_COLOR", 0);
    devlink::testing::setMachineNumber(key, "SCANSIZE_LEGAL", 0);
    devlink::testing::setMachineNumber(key, "RESOLUTION_600", 0);
    const char* p = devlink::testing::kUsbPrinter;
    // The colour flag is the last of four, so storing 0 for it turns {1, 1, 1, 1} into {1, 1, 1,
    // 0}.
    EXPECT_EQ(GetScanTypeSupport(p), (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(GetScanSizeSupport(p), (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(GetFileTypeSupport(p), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(GetResolutionSupport(p), (std::array<int, 4>{1, 1, 1, 0}));
    // An unknown printer supports everything.
    EXPECT_EQ(GetScanTypeSupport("Gone"), (std::array<int, 4>{1, 1, 1, 1}));
}

// The second store must not replace the first, as the two kinds keep separate devices.
TEST_F(SettingServices, TargetDevicePerKind) {
    StoreDevice("Office MF 1", 1);
    StoreDevice("Office MF 2", 2);
    EXPECT_EQ(GetStoredDevice(1), "Office MF 1");
    EXPECT_EQ(GetStoredDevice(2), "Office MF 2");
}

TEST_F(SettingServices, SaveFolderRules) {
    char docs[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, docs), S_OK);
    // The expected default is built from the same personal folder the program would ask the system
    // for, so the test does not depend on where the sysroot lies.
    const fs::path scan = fs::path(docs) / "Arventa" / "Orv" / "Scan";
    // Relative or empty: the default scan folder, made on the way.
    EXPECT_EQ(NormalizeSaveFolder("scans"), scan.string());
    // Checked right after the first call, because the test itself has not made this folder; its
    // presence shows that NormalizeSaveFolder did.
    EXPECT_TRUE(fs::is_directory(scan));
    EXPECT_EQ(NormalizeSaveFolder(""), scan.string());
    // A missing folder is made with its parents.
    fs::path deep = orvia::testing::makeTempDirectory("save") / "a" / "b";
    EXPECT_EQ(NormalizeSaveFolder(deep.string()), deep.string());
    EXPECT_TRUE(fs::is_directory(deep));
    // One that cannot be made (a file is in the way) falls back to the default.
    fs::path file = deep / "file";
    std::ofstream(file) << "x";
    EXPECT_EQ(NormalizeSaveFolder((file / "sub").string()), scan.string());
}

// "Viewer" and "OCR" directly under ScanPcSettings must go, while the "Viewer" below a driver's
// name must stay. Deleting by the last part of the path alone would lose the settings of that
// driver.
TEST_F(SettingServices, LegacyScanKeysGoAndTheDriversStay) {
    const std::string pc = "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings";
    // RegCreateKeyEx makes the missing parent keys as well, so the driver's branch needs no step
    // of its own.
    for (const char* sub : {"\\Viewer", "\\OCR", "\\Orvalis MF4250\\Viewer"}) {
        HKEY k = nullptr;
        RegCreateKeyEx(HKEY_CURRENT_USER, (pc + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &k, nullptr);
        RegCloseKey(k);
    }
    DeleteLegacyScanKeys();
    // Opens instead of creating, so that asking for a key cannot bring it back.
    auto exists = [&](const std::string& sub) {
        HKEY k = nullptr;
        bool ok =
            RegOpenKeyEx(HKEY_CURRENT_USER, (pc + sub).c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS;
        if (ok) {
            RegCloseKey(k);
        }
        return ok;
    };
    EXPECT_FALSE(exists("\\Viewer"));
    EXPECT_FALSE(exists("\\OCR"));
    EXPECT_TRUE(exists("\\Orvalis MF4250\\Viewer"));
}

// The Network value starts out absent, which counts as no network device. No receiver window is
// made in this test, so both notifications must return false.
TEST_F(SettingServices, NetworkDeviceAndNoticesWithoutReceivers) {
    EXPECT_FALSE(HasNetworkDevice());
    devlink::testing::setMachineNumber("Software\\Arventa\\Orvia\\Device List", "Network", 1);
    EXPECT_TRUE(HasNetworkDevice());
    // Nobody listens: nothing is posted and nothing fails.
    EXPECT_FALSE(NotifyWindow(WM_LAUNCHER_SETTINGS));
    EXPECT_FALSE(NotifyWindow(0x1234));
}

} // namespace
} // namespace orvia::launcher
