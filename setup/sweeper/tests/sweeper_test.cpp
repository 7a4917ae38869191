// sweeper on a sysroot where another vendor's records stand beside the suite's: the silent run
// leaves the registry as it was before the suite was installed; the interactive run also takes
// the user's keys and asks about the restart, which goes through the test's hook.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/setupkit/spool_lookup.h"
#include "setup/sweeper/cleanup.h"
#include "setup/sweeper/sweeper_dialog.h"
#include "setup/testing/spool_records.h"

#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::sweeper;
using namespace orvia::setuptest;

namespace {

// Runs the cleaning against an installation built for the purpose. The fixture records another
// vendor's printer and device, exports the machine registry, and only then adds the suite's
// records. The tests then run a silent cleaning, the dialog, and the dialog without a model file,
// and look at what is left in the registry, the spooler and the installer's folder. Message boxes
// and the restart arrive at hooks that the tests set and TearDown clears.
void addMonitor(const char* name) {
    MONITOR_INFO_2A m{const_cast<LPSTR>(name), nullptr, const_cast<LPSTR>("portwatch.DLL")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
}

void setText(HKEY root, const std::string& key, const char* name, const char* value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKey(root, key.c_str(), &k), ERROR_SUCCESS);
    // The size of REG_SZ data includes the closing zero byte, so the text "1" is stored as 2
    // bytes.
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                  DWORD(std::strlen(value) + 1));
    RegCloseKey(k);
}

// Any failure to open the key counts as absent, not just a missing key.
bool keyExists(HKEY root, const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(k);
    return true;
}

const char* kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class Sweeper : public ::testing::Test {
protected:
    // The order carries the test: fresh sysroot, the other vendor's records, the export, then the
    // suite's records. A suite record made before the export would become part of the expected
    // result.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        m_dir = orvia::testing::makeTempDirectory("sweeper");
        // Points CUPS clients at a socket path that nothing here creates, so the machine's own
        // print service stays out of the test.
        setenv("CUPS_SERVER", (m_dir / "no-cups.sock").c_str(), 1);
        // What was there before the suite: another vendor's printer, device and log-on entry.
        addPort(orvia::spool::kUsbPortMonitor, "USB001");
        // Monitor, driver and printer are added in this order because the driver names the monitor
        // and the printer names the driver.
        addMonitor("Other LanMon");
        addDriver("Other Laser", "Other LanMon");
        addPrinter("Other", "USB001", "Other Laser");
        setText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_04B8&PID_0005",
                "HardwareID", "USB\\VID_04B8&PID_0005");
        setText(HKEY_LOCAL_MACHINE, kRun, "Other Tray", "/opt/other/tray");
        // A sibling of the suite's Software\Arventa\Orvia: cleaning has to stop at Orvia and leave
        // the Arventa key standing.
        setText(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Other", "Kept", "1");
        // The system's own keys the suite's records go below.
        for (const char* key :
             {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
              "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
              "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\"
              "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
              "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT"}) {
            // These parents must exist before the export. If they first appeared along with the
            // suite's records, a parent left empty by the cleaning would show up as a difference.
            HKEY k = nullptr;
            RegCreateKey(HKEY_LOCAL_MACHINE, key, &k);
            RegCloseKey(k);
        }
        // Covers the machine's keys only; the user's keys are checked separately with keyExists.
        m_before = orvia::base::registryExport("HKEY_LOCAL_MACHINE");

        // The suite's installation.
        addMonitor("Orv MF4250 LanMon");
        addDriver("Orv MF4250", "Orv MF4250 LanMon");
        addDriver("Orv MF4260", "");
        addMonitor("Arventa Orvia FAX LanMon");
        addDriver("Arventa Orvia FAX", "Arventa Orvia FAX LanMon");
        // All four printers share USB001 with the other vendor's printer, so the port can't tell
        // whose they are; the driver name does. Two of them use one driver, so removing a single
        // printer per model would not be enough.
        addPrinter("Front", "USB001", "Orv MF4250");
        addPrinter("Back", "USB001", "Orv MF4250");
        addPrinter("Upstairs", "USB001", "Orv MF4260");
        addPrinter("PC-FAX", "USB001", "Arventa Orvia FAX");
        const std::string usb = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2F6B&PID_1501";
        setText(HKEY_LOCAL_MACHINE, usb + "\\1-3", "HardwareID", "USB\\VID_2F6B&PID_1501");
        // The interface keys are siblings of the device key, with &MI_00 and &MI_01 added to its
        // name, so deleting the device key and its subkeys does not reach them.
        setText(HKEY_LOCAL_MACHINE, usb + "&MI_00\\1-3:1.0", "HardwareID", "x");
        setText(HKEY_LOCAL_MACHINE, usb + "&MI_01\\1-3:1.1", "HardwareID", "x");
        setText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\ArventaMF4250\\7&1",
                "x", "y");
        // The key name spells the device path with # where the DeviceInstance value has a
        // backslash, so the same device appears in two spellings.
        setText(HKEY_LOCAL_MACHINE,
                "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\"
                "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}\\##?#USB#VID_2F6B&PID_1501&MI_00#1-3#{x}",
                "DeviceInstance", "USB\\VID_2F6B&PID_1501&MI_00\\1-3");
        setText(HKEY_LOCAL_MACHINE,
                "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-"
                "08002BE2092F}\\0000",
                "DriverDesc", "Arventa Orvia Scan");
        setText(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia\\Device List\\Orv MF4250", "Scan",
                "1");
        setText(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia\\Launcher", "LAUNCHTYPE", "1");
        // Shares the Run key with "Other Tray", so only this value may go, not the key.
        setText(HKEY_LOCAL_MACHINE, kRun, "Arventa LPD Manager for Orvalis", "/opt/lpdadmin");
        setText(HKEY_LOCAL_MACHINE,
                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\hubstart.exe", "", "x");
        // The folder carries the GUID that MODEL1 gives as Installer_GUID in the model file below.
        m_cache = orvia::base::programDirectory() / "InstallShield Installation Information" /
                  "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}";
        fs::create_directories(m_cache);
        for (const char* f : {"data1.cab", "Setup.ini", "keep.txt"}) {
            std::ofstream(m_cache / f) << "x";
        }
        // The program's folder is one level below Tools, where the model file is written, so
        // finding that file requires a look in the parent folder.
        m_program = m_dir / "Tools" / "Uninstall";
        fs::create_directories(m_program);
        // MODEL1 fills every entry, while MODEL2 has just a name and a driver. MODEL4 stands
        // behind the empty name that ends the list and points at the other vendor's driver: a
        // reader that went on past MODEL3 would put "Other Laser" up for removal.
        std::ofstream(m_dir / "Tools" / "OrvModelInfo.ini")
            << "[MODEL1]\nModelName=MF4250\nREG_PidVid=VID_2F6B&PID_1501\n"
               "REG_PrintDevDesc=ArventaMF4250\nDEVLST_PtrDrvModelName=Orv MF4250\n"
               "LanMonName2K=Orv MF4250 LanMon\n"
               "Installer_GUID={9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}\n"
               "[MODEL2]\nModelName=MF4260\nDEVLST_PtrDrvModelName=Orv MF4260\n"
               "[MODEL3]\nModelName=\n[MODEL4]\nModelName=Never\nDEVLST_PtrDrvModelName=Other "
               "Laser\n";
    }
    // The hooks hold references to locals of the test body, which has returned by now, so they
    // must not stay set for the next test.
    void TearDown() override {
        unsetenv("CUPS_SERVER");
        setRebootHook(nullptr);
        orvia::mfc::setMessageBoxHook(nullptr);
    }
    fs::path m_dir, m_program, m_cache;
    std::string m_before;
};

// Names come in the order localPrinters gives them, and the tests compare that order too. The
// result is kept in a named local so that it outlives the loop over its value.
std::vector<std::string> printerNames() {
    std::vector<std::string> names;
    auto printers = orvia::setupkit::localPrinters();
    for (const auto& p : printers.value()) {
        names.push_back(p.name);
    }
    return names;
}

} // namespace

TEST_F(Sweeper, ASilentRunLeavesTheSysrootAsBeforeTheInstallation) {
    fs::path file = modelFile(m_program);
    ASSERT_EQ(file, m_dir / "Tools" / "OrvModelInfo.ini") << "the parent folder's";
    auto models = readModels(file);
    ASSERT_EQ(models.size(), 2u) << "an empty ModelName ends the list";
    EXPECT_EQ(CleanUp(models, false), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Other"}));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia")) << "silent: kept";
    EXPECT_FALSE(fs::exists(m_cache / "data1.cab"));
    EXPECT_FALSE(fs::exists(m_cache / "Setup.ini"));
    EXPECT_TRUE(fs::exists(m_cache / "keep.txt")) << "only the installer's own files";
    // Comparing the whole export catches both kinds of error: a suite record left behind and
    // another vendor's record lost.
    EXPECT_EQ(orvia::base::registryExport("HKEY_LOCAL_MACHINE"), m_before);
    // With no models and a sysroot already cleaned the result is 0, where the first run gave 1.
    EXPECT_EQ(CleanUp({}, false), 0);
}

TEST_F(Sweeper, TheDialogCleansTheUsersKeysTooAndAsksAboutTheRestart) {
    // This file lies in the program's own folder and is used instead of the parent's. It lists
    // MF4250 alone, which is why "Upstairs", on the MF4260 driver, survives.
    std::ofstream(m_program / "OrvModelInfo.ini") << "[MODEL1]\nModelName=MF4250\n"
                                                     "DEVLST_PtrDrvModelName=Orv MF4250\n";
    std::vector<std::string> boxes;
    // Answering IDYES to the restart question is what leads to the reboot hook, counted below.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text + " | " + r.caption);
        return IDYES;
    });
    int reboots = 0;
    setRebootHook([&] {
        ++reboots;
        return true;
    });
    orvia::mfc::ensureMfc();
    QTimer poll;
    poll.setInterval(20);
    // runInteractive does not return until the dialog has ended, so the button has to be pressed
    // from inside its event loop. The timer looks for the window every 20 ms until it is there.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        HWND found = nullptr;
        EnumWindows(
            [](HWND hwnd, LPARAM out) -> BOOL {
                // The dialog is recognised by having both control 1000 and an IDOK button; FALSE
                // then ends the enumeration.
                if (GetDlgItem(hwnd, 1000) && GetDlgItem(hwnd, IDOK)) {
                    *reinterpret_cast<HWND*>(out) = hwnd;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found) {
            // Stopped before the press: SendMessage returns only after the command is handled, and
            // a tick during that time could press the button again.
            poll.stop();
            SendMessage(found, WM_COMMAND, IDOK, 0);
        }
    });
    poll.start();
    runInteractive(m_program);
    poll.stop();
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Other", "Upstairs"}))
        << "this folder's model file names one model; the fax printer always goes";
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Arventa\\Orvia"));
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Finished correctly.\nDo you want to restart your computer now? | "
                         "sweeper for Orvalis"}));
    EXPECT_EQ(reboots, 1);
}

// Neither the program's folder nor its parent has a model file now. No timer presses a button
// here, so the run must end by itself after the message; the 5 printers are "Other" and the
// suite's four.
TEST_F(Sweeper, WithoutAModelFileTheDialogSaysSoAndEnds) {
    fs::remove(m_dir / "Tools" / "OrvModelInfo.ini");
    std::vector<std::string> boxes;
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text + " | " + r.caption);
        return IDOK;
    });
    runInteractive(m_program);
    EXPECT_EQ(boxes, (std::vector<std::string>{"OrvModelInfo.ini file not found. | sweeper.exe"}));
    EXPECT_EQ(printerNames().size(), 5u);
}
