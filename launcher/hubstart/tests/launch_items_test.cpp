// Launch items of a fresh installation: which items a device shows, the command line each
// started program receives (a recorder program checks its argv), the message for a missing
// program, and the device choice through devpicker.
#include "devicelink/testing/suite_printers.h"
#include "launcher/hubstart/device_choice.h"
#include "launcher/hubstart/launch_items.h"
#include "launcher/hubstart/launcher_settings.h"
#include "launcher/hubstart/tests/launch_fixture.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace orvia::launcher {
namespace {

class LaunchItems : public test::LaunchFixture {
protected:
    // A started program runs on its own, so its record may appear later. The wait ends when the
    // file exists or after 500 rounds of 10 ms, about five seconds; without a file the result is
    // empty.
    std::vector<std::string> waitForRecord() {
        for (int i = 0; i < 500 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return takeRecord();
    }

    // CItemLauncher appends program names directly, so the folder must end in a backslash.
    std::string folder() const { return install.string() + "\\"; }
};

TEST_F(LaunchItems, StartedProgramsReadTheDeviceFromTheirArguments) {
    struct Case {
        int item;
        const char* program;
        std::vector<std::string> argv;
    };
    // A name with blanks stays one argument.
    const std::string device = "Office MF 1";
    // The programs are installed without ".exe", while the launcher asks for names such as
    // "capturer.exe"; the lookup has to find them all the same. The expected argv leaves out the
    // quotes, which just hold the device name together.
    const Case cases[] = {
        {0, "capturer", {"-D" + device}},  {2, "devconsole", {"-drv", device}},
        {4, "prefsapp", {"-drv", device}}, {6, "watchpick", {"-drv", device}},
        {8, "siteopen", {"-drv", device}},
    };
    CItemLauncher launcher(folder(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        installProgram(c.program);
        EXPECT_TRUE(launcher.LaunchItem(nullptr, c.item, 0, device));
        // Reading the record also removes it, so the next round waits for its own program's file.
        EXPECT_EQ(waitForRecord(), c.argv);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LaunchItems, ProgramsFromTheRegistryStartWithoutArguments) {
    fs::path fax = installProgram("telesend");
    // The fax program's path comes from this registry value and not from the install folder. Item
    // 1 has no parameters, so the device name must not reach the program.
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "EXECFILE", fax.string());
    CItemLauncher launcher(folder(), nullptr);
    EXPECT_TRUE(launcher.LaunchItem(nullptr, 1, 0, "Office MF 1"));
    EXPECT_EQ(waitForRecord(), std::vector<std::string>{});
}

TEST_F(LaunchItems, MissingProgramGivesTheMessage) {
    // A relative path in the registry names no installed program, even when one of that name
    // is in the current folder or on PATH.
    devlink::testing::setMachineText("Software\\Arventa\\Orvia", "VIEWEREXE", "sh");
    CItemLauncher launcher(folder(), nullptr);
    struct Case {
        int item;
        int alternate;
        const char* message;
    };
    // Nothing is installed, so every start must fail. Item 7 has its own message, {6, 1} asks for
    // the child's program, and {3, 1} names an item without a child action.
    const Case cases[] = {
        {2, 0, "Orvalis: The specified file is not found."},
        {5, 0, "Orvalis: The specified file is not found."},
        {7, 0, "Orvalis: OCR software has not been installed."},
        {9, 0, "Orvalis: The specified file is not found."},
        {6, 1, "Orvalis: The specified file is not found."},
        {3, 1, "Orvalis: The specified file is not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Emptied for each case, so the comparison below also proves that exactly one message was
        // shown.
        boxes.clear();
        EXPECT_FALSE(launcher.LaunchItem(nullptr, c.item, c.alternate, "Office MF 1"));
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(LaunchItems, OpenFolderChildOpensTheScanFolder) {
    fs::path scans = orvia::testing::makeTempDirectory("scans");
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Settings\\ScanPcSettings", 0,
                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::string text = scans.string();
    // The size counts the terminating zero, as is usual for REG_SZ data.
    RegSetValueEx(key, "SaveFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD(text.size() + 1));
    RegCloseKey(key);
    CItemLauncher launcher(folder(), nullptr);
    EXPECT_TRUE(launcher.LaunchItem(nullptr, 0, 1, "Office MF 1"));
    // The folder reaches the shell opener hook, which records it and reports success, so no
    // message follows.
    EXPECT_EQ(opened, std::vector<std::string>{scans.string()});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LaunchItems, ShownItemsFollowTheDevice) {
    CItemLauncher launcher(folder(), nullptr);
    // Reduces the rows to their item numbers, which shows both the choice and the order of the
    // items.
    auto numbers = [](const std::vector<LAUNCH_ITEM>& items) {
        std::vector<int> n;
        for (const auto& i : items) {
            n.push_back(i.item);
        }
        return n;
    };
    // No device: every item of both pages.
    launcher.BuildItemTables("");
    EXPECT_EQ(numbers(launcher.mainItems()), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(numbers(launcher.utilityItems()), (std::vector<int>{5, 6, 7, 8, 9}));

    // A network-capable scanner on a USB port: siteopen stays hidden even when installed; the
    // Device Monitor follows statlist in the monitor's folder, not watchpick.
    installProgram("siteopen");
    fs::path monitor = orvia::testing::makeTempDirectory("monitor");
    devlink::testing::setMachineText("SOFTWARE\\Arventa\\Device Monitor", "Program",
                                     (monitor / "statwatch.exe").string());
    // The fields are fax, network, remote, scan and lanPort in this order, so just network and
    // scan are set. Passing the features in avoids any query for the device.
    DeviceFeatures usbScanner{false, true, false, true, false};
    launcher.BuildItemTables("Office MF 1", usbScanner);
    EXPECT_EQ(numbers(launcher.mainItems()), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(launcher.mainCount(), 3);
    // siteopen is installed, but the device has no LAN port; the monitor's folder exists without
    // statlist; the remaining utilities have no program.
    EXPECT_EQ(numbers(launcher.utilityItems()), std::vector<int>{});

    fs::copy_file(orvia::testing::binDirectory() / "launch_recorder", monitor / "statlist");
    // Everything but scan is set, so item 0 leaves the main page and items 1 and 2 join it. With
    // statlist now present and a LAN port, items 6 and 8 appear.
    DeviceFeatures lan{true, true, true, false, true};
    launcher.BuildItemTables("Office MF 1", lan);
    EXPECT_EQ(numbers(launcher.mainItems()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(numbers(launcher.utilityItems()), (std::vector<int>{6, 8}));
    // A fatal check, because the next line reads through the pointer.
    ASSERT_TRUE(launcher.utilityItems()[0].child != nullptr);
    EXPECT_EQ(launcher.utilityItems()[0].child->commandId, 516);

    // The Device List child starts statlist without arguments.
    EXPECT_TRUE(launcher.LaunchItem(nullptr, 6, 1, "Office MF 1"));
    EXPECT_EQ(waitForRecord(), std::vector<std::string>{});
}

TEST_F(LaunchItems, OneInstalledPrinterIsAlwaysTheDevice) {
    ASSERT_TRUE(devlink::testing::installUsbPrinter("dev1", "A1B2C3D4E5F6"));
    // Scan and Devconsole are switched on for the model, with no fax value written; the item
    // tables further down depend on this.
    const std::string list = "Software\\Arventa\\Orvia\\Device List\\MF4250";
    devlink::testing::setMachineNumber(list, "Scan", 1);
    devlink::testing::setMachineNumber(list, "Devconsole", 1);
    // Neither the stored name nor the command line's belongs to an installed printer, so a choice
    // that used one of them would show up in the result.
    SetDeviceName("Gone Printer");
    // Starts at a wrong number, so the check for 1 proves that the call wrote it.
    unsigned count = 99;
    DeviceChoiceInput input{"", "Another Gone Printer"};
    EXPECT_EQ(ChooseLauncherDevice(input, &count), devlink::testing::kUsbPrinter);
    EXPECT_EQ(count, 1u);
    std::string driver;
    EXPECT_TRUE(QueryPrinterDriver(devlink::testing::kUsbPrinter, &driver));
    EXPECT_EQ(driver, devlink::testing::kDriver);
    // A printer that cannot be opened gives false, and the driver name from the call before is
    // left alone.
    EXPECT_FALSE(QueryPrinterDriver("Gone Printer", &driver));

    // The fresh installation's main page for its one USB device: scan, remote control,
    // utilities and settings.
    CItemLauncher launcher(folder(), nullptr);
    // This overload asks the device for its features, unlike the one used with made-up features.
    // Scan and remote control give items 0 and 2, and items 3 and 4 are always there: four in all,
    // with item 2 at index 1.
    launcher.BuildItemTables(devlink::testing::kUsbPrinter);
    EXPECT_EQ(launcher.mainCount(), 4);
    EXPECT_EQ(launcher.mainItems()[1].item, 2);
    EXPECT_FALSE(IsLanDevice(devlink::testing::kUsbPrinter));
    // No box also means that devpicker was loaded, since IsLanDevice would have shown a load error
    // otherwise.
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace orvia::launcher
