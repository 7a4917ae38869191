// modelprefs on a sysroot with two of the suite's printers (USB and network) and another
// vendor's: the Device List it writes, its .desktop links checked by desktop-file-validate, the
// update after a printer went, and the uninstall clean-up.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/sysroot.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "setup/modelprefs/model_prefs.h"
#include "setup/testing/spool_records.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvia::modelprefs;
using namespace orvia::setuptest;

namespace {

// Runs modelprefs against a made-up machine and checks what it leaves in the registry and on disk.
// The fixture builds the registry, spool records and ini files afresh for each test. A test then
// calls run() with a parsed command line, once or several times in a row, and reads the results
// back through small helpers. These helpers give 0 or an empty string when a key, value or file is
// absent, so a missing result shows up as a failed comparison and not as a crash. The closing wait
// is switched off in each run.
DWORD number(const std::string& key, const char* name) {
    HKEY k = nullptr;
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(k);
    }
    return value;
}

// An absent key or value reads as "", so an expected "" cannot tell a missing value from an empty
// one.
std::string text(const std::string& key, const char* name) {
    HKEY k = nullptr;
    char value[256] = {};
    // One byte less than the zeroed buffer: data that fills the size completely still ends in a
    // zero.
    DWORD size = sizeof value - 1, type = 0;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
        RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(k);
    }
    return value;
}

// A file that cannot be opened gives an empty string, so searches in it find nothing.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kList = "Software\\Arventa\\Orvia\\Device List";

// Two suite printers, one on a USB port and one on a TCP port, so that a single run shows both
// kinds of entry, and a foreign printer that must leave no trace.
class ModelPrefs : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: the registry key, the ini in the Windows directory and the spool
        // records below are all written into this sysroot.
        orvia::testing::useFreshSysroot();
        m_dir = orvia::testing::makeTempDirectory("modelprefs");
        m_folders.programFolder = m_dir / "program";
        m_folders.makerFolder = m_dir / "applications" / "Arventa";
        m_folders.installFolder = m_dir / "Orvia";
        // Ends in the same GUID as the Uninstall key created below. Only the path is set here; the
        // folder itself is not made.
        m_folders.uninstallFolder =
            m_dir / "InstallShield" / "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}";
        fs::create_directories(m_folders.programFolder);
        fs::create_directories(m_folders.installFolder);
        // PrinterDriverModelName must equal the driver names added below, as it ties a section to
        // a printer. Both models carry a network name, so its absence from the MF4250 entry comes
        // from the USB port and not from missing data.
        std::ofstream(m_folders.programFolder / "OrvModelInfo.ini")
            << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\nDEVLST_SearchName=MF4250\n"
               "DEVLST_ProductID=259\nDEVLST_NetworkName=MF4250 Net\nDEVLST_ScanSupport=1\n"
               "DEVLST_FolderName=MF4250\nSCANSETTTING_FILETYPE_PDF=1\n"
               "[MODEL2]\nPrinterDriverModelName=Orv MF4260\nDEVLST_SearchName=MF4260\n"
               "DEVLST_NetworkName=MF4260 Net\nDEVLST_FolderName=MF4260\n";
        std::ofstream(orvia::base::windowsDirectory() / "MeroMRTR7Q.ini")
            << "[Orvalis software]\nScanner and Applications=1\n";
        HKEY k = nullptr;
        RegCreateKey(HKEY_LOCAL_MACHINE,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                     "{9E4B2C71-36D8-4A5F-B0E2-5C7D18A3F694}",
                     &k);
        RegCloseKey(k);
        addPort(orvia::spool::kUsbPortMonitor, "USB001");
        addPort(orvia::spool::kTcpPortMonitor, "IP_10.0.0.5");
        addDriver("Orv MF4250");
        addDriver("Orv MF4260");
        // This driver has no section in OrvModelInfo.ini. Its printer shares USB001 with a suite
        // printer, so the port alone must not bring it into the list.
        addDriver("Other Laser");
        addPrinter("Front Desk", "USB001", "Orv MF4250");
        addPrinter("Upstairs", "IP_10.0.0.5", "Orv MF4260");
        addPrinter("Other", "USB001", "Other Laser");
    }
    fs::path series(const char* model) {
        return m_folders.makerFolder / (std::string(model) + " Series");
    }
    fs::path m_dir;
    Folders m_folders;
};

} // namespace

TEST_F(ModelPrefs, TheInstalledPrintersGetTheirEntriesAndValidLinks) {
    run(parseCommandLine({"-drv", "Front Desk"}), m_folders, false);
    // Comparing the whole vector checks the order and also that Other Laser was left out.
    EXPECT_EQ(deviceListEntries(), (std::vector<std::string>{"Orv MF4250", "Orv MF4260"}));
    EXPECT_EQ(number(kList + "\\Orv MF4250", "Product ID"), 259u) << "a USB port";
    EXPECT_EQ(text(kList + "\\Orv MF4250", "Network Name"), "");
    EXPECT_EQ(text(kList + "\\Orv MF4260", "Network Name"), "MF4260 Net");
    EXPECT_EQ(number(kList, "USB"), 1u);
    EXPECT_EQ(number(kList, "Network"), 1u);
    EXPECT_EQ(number(kList + "\\Orv MF4250\\ScanSettingsSupport", "FILETYPE_PDF"), 1u);

    fs::path launcher = series("MF4250") / "Orvalis.desktop";
    ASSERT_TRUE(fs::exists(launcher));
    std::string entry = fileText(launcher);
    // Each argument has its own quotes, so a printer name with a space, such as Front Desk, stays
    // one argument.
    EXPECT_NE(entry.find("Exec=\"" + (m_folders.installFolder / "hubstart").string() +
                         "\" \"-drv\" \"Front Desk\""),
              std::string::npos)
        << entry;
    EXPECT_FALSE(fs::exists(series("MF4250") / "IP Address Checker.desktop"))
        << "no network name for a USB device";
    EXPECT_TRUE(fs::exists(series("MF4260") / "IP Address Checker.desktop"));
    EXPECT_TRUE(fs::exists(series("MF4260") / "Uninstall.desktop"));
    EXPECT_TRUE(fs::exists(series("MF4260") / "Help.desktop"));
    std::vector<std::string> argv{"desktop-file-validate"};
    for (const auto& f : fs::recursive_directory_iterator(m_folders.makerFolder)) {
        if (f.path().extension() == ".desktop") {
            argv.push_back(f.path().string());
        }
    }
    // The first element is the validator's own name, so more than 10 means at least ten links.
    // Without this check an empty folder would have nothing to validate.
    ASSERT_GT(argv.size(), 10u);
    auto validated = orvia::testing::runProgram(argv);
    EXPECT_EQ(validated.exitCode, 0) << validated.output;
    // Output is checked besides the exit code, so a mere warning or hint fails the test too.
    EXPECT_EQ(validated.output, "") << validated.output;
    EXPECT_NE(fileText(m_folders.installFolder / "ORVHistory.ini")
                  .find("[DriverFilesVersion - Orv MF4250]"),
              std::string::npos);
}

TEST_F(ModelPrefs, APrinterThatWentLosesItsFolderAndUninstallingRemovesEverything) {
    run(parseCommandLine({}), m_folders, false);
    // Asserted before the printer goes, because the later absence of the folder proves something
    // only if this run had made it.
    ASSERT_TRUE(fs::is_directory(series("MF4260")));
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter("Upstairs", &h, nullptr));
    DeletePrinter(h);
    // Deleting the printer does not release the handle; it still has to be closed.
    ClosePrinter(h);
    // The printer of this link stays installed, so the next run has to restore the link while it
    // removes the other model's folder.
    fs::remove(series("MF4250") / "Scan.desktop");
    run(parseCommandLine({}), m_folders, false);
    EXPECT_FALSE(fs::exists(series("MF4260")));
    EXPECT_TRUE(fs::exists(series("MF4250") / "Scan.desktop")) << "a missing link comes back";
    EXPECT_EQ(deviceListEntries(), (std::vector<std::string>{"Orv MF4250"}));

    run(parseCommandLine({"-UNINST", "-INSTOI"}), m_folders, false);
    EXPECT_TRUE(deviceListEntries().empty());
    EXPECT_FALSE(fs::exists(m_folders.makerFolder));
}

TEST_F(ModelPrefs, ManualsGetLinksOnlyForDocumentsThatExist) {
    fs::path doc = m_dir / "MF4250 Guide.pdf";
    std::ofstream(doc) << "%PDF-1.4\n";
    HKEY k = nullptr;
    RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\Arventa\\OrviaOI", &k);
    // The length of a REG_SZ value counts the terminating zero, hence the + 1.
    RegSetValueEx(k, "MF4250 Guide", 0, REG_SZ, reinterpret_cast<const BYTE*>(doc.c_str()),
                  DWORD(doc.string().size() + 1));
    // An array and not a pointer, so that sizeof below gives the whole text with its terminating
    // zero.
    const char missing[] = "/nonexistent/MF4250 Missing.pdf";
    RegSetValueEx(k, "MF4250 Missing", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing),
                  sizeof missing);
    RegCloseKey(k);
    run(parseCommandLine({"-INSTOI"}), m_folders, false);
    // The registry value's name becomes the link's file name, and the model at its start matches
    // the series folder it lands in.
    fs::path link = series("MF4250") / "Operating Instructions" / "MF4250 Guide.desktop";
    ASSERT_TRUE(fs::exists(link));
    EXPECT_NE(fileText(link).find("Type=Link\n"), std::string::npos);
    EXPECT_FALSE(
        fs::exists(series("MF4250") / "Operating Instructions" / "MF4250 Missing.desktop"));
    EXPECT_EQ(orvia::testing::runProgram({"desktop-file-validate", link.string()}).exitCode, 0);
    EXPECT_TRUE(deviceListEntries().empty()) << "manuals only";

    // A -drv with nothing after it must neither read past the arguments nor change the mode.
    CommandLine c = parseCommandLine({"-drv"});
    EXPECT_EQ(c.printer, "");
    EXPECT_EQ(c.mode, Mode::Install);
}
