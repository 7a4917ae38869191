// Removing printers, drivers and the suite's ports: what goes, and what another printer or
// driver still uses and so stays.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/printer_removal.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"
#include "setup/testing/spool_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvia::setupkit;

namespace {

using orvia::setuptest::addPrinter;
using orvia::setuptest::driverFolder;

// A driver with its own two files and the shared unidrv.dll.
void addUnidrvDriver(const std::string& name, const std::string& own, const char* monitor) {
    // The record below names its files without a folder, so they are put in the driver folder
    // first. The shared file is simply written again, with the same content, for the second
    // driver.
    for (const std::string& f : {own + ".so", own + ".dat", std::string("unidrv.dll")}) {
        std::ofstream(driverFolder() / f) << f;
    }
    // The structure takes writable pointers and copies nothing itself, so these strings need to
    // live until AddPrinterDriver returns.
    std::string ownSo = own + ".so", ownDat = own + ".dat";
    // The written null and the literal's own one together form the double null that ends a list of
    // files.
    char files[] = "unidrv.dll\0";
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = ownSo.data();
    d.pConfigFile = ownSo.data();
    d.pDataFile = ownDat.data();
    d.pDependentFiles = files;
    d.pMonitorName = const_cast<LPSTR>(monitor);
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
}

std::vector<std::string> printerNames() {
    std::vector<std::string> names;
    // Kept in a variable because the loop runs over a part of the result, which must outlive the
    // loop.
    auto printers = localPrinters();
    for (const auto& p : printers.value()) {
        names.push_back(p.name);
    }
    // Sorted so that the expected lists do not depend on the order in which the spooler reports
    // printers.
    std::sort(names.begin(), names.end());
    return names;
}

// Any failure to open the key counts as absent, not only a missing key.
bool keyExists(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(k);
    return true;
}

// Two drivers share unidrv.dll, and two of the three printers share one driver, its monitor and a
// print processor. Removing them one at a time therefore shows the moment at which each shared
// item loses its last user.
class Removal : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("removal");
        orvia::testing::useFreshSysroot();
        setenv("CUPS_SERVER", (m_dir / "no-cups.sock").c_str(), 1);
        // The boxes are collected so that a test can require a removal to finish without showing
        // one.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
        fs::create_directories(driverFolder());
        // The monitor and the print processor are registered before the driver and the printers
        // that name them.
        MONITOR_INFO_2A m{const_cast<LPSTR>("Orv Monitor"), nullptr,
                          const_cast<LPSTR>("portwatch.DLL")};
        ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&m)));
        ASSERT_TRUE(AddPrintProcessor(nullptr, nullptr, const_cast<LPSTR>("orvproc.DLL"),
                                      const_cast<LPSTR>("OrvProc")));
        addUnidrvDriver("Orv MF4250", "mf4250", "Orv Monitor");
        addUnidrvDriver("Orv Fax", "orvfax", "");
        PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
        AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port),
                  const_cast<LPSTR>(orvia::spool::kUsbPortMonitor));
        addPrinter("Front", "USB001", "Orv MF4250", "OrvProc");
        addPrinter("Back", "USB001", "Orv MF4250", "OrvProc");
        addPrinter("Fax", "USB001", "Orv Fax");
        // The list is only written here. A test that needs it passes the path to
        // Orv_SetAddDrvInfoIniPath itself, so the behaviour without a list can be tested as well.
        m_list = m_dir / "AddDrvInfoI.ini";
        std::ofstream(m_list) << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\n"
                                 "[MODEL2]\nPrinterDriverModelName=Orv Fax\n";
        Orv_SetAddDrvInfoIniPath("");
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        unsetenv("CUPS_SERVER");
        Orv_SetAddDrvInfoIniPath("");
    }
    fs::path m_dir;
    fs::path m_list;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(Removal, ASelectedPrinterGoesAndItsDriverOnlyWithTheLastPrinter) {
    // An unknown printer also gives 1, so the result alone does not prove that anything was
    // removed; the count shows that all three are still there.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Nobody", "Orv MF4250"), 1);
    EXPECT_EQ(printerNames().size(), 3u);
    // Not the driver's first printer: it goes; the driver stays for the other.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "back", "orv mf4250"), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Fax", "Front"}));
    EXPECT_TRUE(driverInstalled("Orv MF4250", "Windows x64"));
    // Front still needs the driver, and the driver names this monitor, so both stay.
    EXPECT_TRUE(keyExists(std::string(orvia::spool::kMonitorsKey) + "\\Orv Monitor"));
    // The last one: driver, monitor and print processor go with it.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Front", "Orv MF4250"), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Fax"}));
    EXPECT_FALSE(driverInstalled("Orv MF4250", "Windows x64"));
    EXPECT_FALSE(keyExists(std::string(orvia::spool::kMonitorsKey) + "\\Orv Monitor"));
    EXPECT_FALSE(keyExists(std::string(orvia::spool::kPrintersKey) + "\\Front"));
    DWORD needed = 0, returned = 0;
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size. One processor is left once OrvProc has gone.
    EnumPrintProcessors(nullptr, nullptr, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    EnumPrintProcessors(nullptr, nullptr, 1, buffer.data(), needed, &needed, &returned);
    EXPECT_EQ(returned, 1u);
    EXPECT_TRUE(m_boxes.empty());

    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Fax", ""), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the code after it open.
    EXPECT_EQ(m_boxes[0].rfind("Required ptszDeviceName (0x", 0), 0u);
}

TEST_F(Removal, DriversNeedTheModelListAndKeepWhatOtherDriversShare) {
    // Before the script names the model list, nothing happens.
    EXPECT_EQ(Orv_RemovePrinterDriver("Orv Fax"), 0);
    // The printers are counted after both refused calls, so neither may have removed one on the
    // way to returning 0.
    EXPECT_EQ(Orv_UninstallAllPrinter(nullptr), 0);
    EXPECT_EQ(printerNames().size(), 3u);

    // From here on the same call that returned 0 above does its work.
    ASSERT_EQ(Orv_SetAddDrvInfoIniPath(m_list.c_str()), 1);
    // Removing the driver takes its printer Fax along, then the two files that no other driver
    // names.
    EXPECT_EQ(Orv_RemovePrinterDriver("Orv Fax"), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Back", "Front"}));
    EXPECT_FALSE(driverInstalled("Orv Fax", "Windows x64"));
    EXPECT_FALSE(fs::exists(driverFolder() / "orvfax.so"));
    EXPECT_FALSE(fs::exists(driverFolder() / "orvfax.dat"));
    EXPECT_TRUE(fs::exists(driverFolder() / "unidrv.dll")) << "the other driver uses it";
    EXPECT_TRUE(fs::exists(driverFolder() / "mf4250.so"));

    // Every driver of the list: the printers, then the drivers and their files.
    EXPECT_EQ(Orv_RemovePrinterDriver(nullptr), 1);
    EXPECT_TRUE(printerNames().empty());
    EXPECT_FALSE(driverInstalled("Orv MF4250", "Windows x64"));
    // The shared file goes now, because the last driver that listed it has been removed.
    EXPECT_FALSE(fs::exists(driverFolder() / "unidrv.dll"));
    EXPECT_FALSE(fs::exists(driverFolder() / "mf4250.so"));
    EXPECT_FALSE(keyExists(std::string(orvia::spool::kMonitorsKey) + "\\Orv Monitor"));
    EXPECT_EQ(Orv_RemovePrinterDriver(nullptr), 0) << "nothing left to remove";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Removal, AllPrintersOfTheListedDriversAndTheFaxDriver) {
    ASSERT_EQ(Orv_SetAddDrvInfoIniPath(m_list.c_str()), 1);
    // The argument narrows the removal to printers of this driver, so Back and Front stay.
    EXPECT_EQ(Orv_UninstallAllPrinter("Orv Fax"), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Back", "Front"}));
    // The driver is still installed but has no printers left, which gives 0 here. Removing
    // printers this way never takes the driver with them, as the next check shows.
    EXPECT_EQ(Orv_UninstallAllPrinter("Orv Fax"), 0);
    EXPECT_TRUE(driverInstalled("Orv Fax", "Windows x64"));
    // No printer left: the fax driver itself goes.
    EXPECT_EQ(Orv_UninstallFaxDriver(nullptr, "Orv Fax"), 1);
    EXPECT_FALSE(driverInstalled("Orv Fax", "Windows x64"));
    EXPECT_EQ(Orv_UninstallFaxDriver(nullptr, "Orv Fax"), 0);
    // The exact name: another spelling removes nothing.
    EXPECT_EQ(Orv_UninstallFaxDriver(nullptr, "orv mf4250"), 0);
    // This driver still has Back and Front, and both go with it, so no printer is left at the end.
    EXPECT_EQ(Orv_UninstallFaxDriver(nullptr, "Orv MF4250"), 1);
    EXPECT_TRUE(printerNames().empty());
}

TEST_F(Removal, OnlyTheSuitesUnusedNetworkPortsGo) {
    const std::string ports =
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
    // One port and what should become of it. A null mac means that the value is not written at
    // all, and stays is the expected outcome.
    struct Port {
        const char* name;
        const char* mac;
        bool used;
        bool stays;
    };
    const Port cases[] = {
        {"IP_10.0.0.1", "00:11:22:33:44:55", false, false},
        {"IP_10.0.0.2", "00:11:22:33:44:66", true, true},
        {"IP_10.0.0.3", nullptr, false, true},
        {"IP_10.0.0.4", "", false, true},
        {"IP_10.0.0.5", "00:11:22:33:44:77", false, false},
    };
    for (const Port& p : cases) {
        PORT_INFO_1A info{const_cast<LPSTR>(p.name)};
        ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&info),
                              const_cast<LPSTR>(orvia::spool::kTcpPortMonitor)));
        if (p.mac) {
            HKEY k = nullptr;
            // The key is opened and not created, so it relies on AddPortEx having made it.
            RegOpenKeyEx(HKEY_LOCAL_MACHINE, (ports + p.name).c_str(), 0, KEY_ALL_ACCESS, &k);
            // The size leaves out the terminating null, 17 bytes for the first address, so a
            // reader cannot count on finding one in the data.
            RegSetValueEx(k, "Orv MACAddress", 0, REG_SZ, reinterpret_cast<const BYTE*>(p.mac),
                          DWORD(std::strlen(p.mac)));
            RegCloseKey(k);
        }
        if (p.used) {
            // The printer name is fixed, which works while a single row is marked used; a second
            // such row would need a name of its own.
            addPrinter("On the network", p.name, "Orv Fax");
        }
    }
    // The result is 1 even though some ports are kept.
    EXPECT_EQ(Orv_DeleteAllOrvPort(), 1);
    for (const Port& p : cases) {
        // Adds the port name to a failure message, since all rows share one check.
        SCOPED_TRACE(p.name);
        EXPECT_EQ(portListed(p.name), p.stays);
    }
}

TEST_F(Removal, APrinterWithAQueuedJobGoesWithItsJob) {
    // A job that cannot go out: its device is not there, so the spooler keeps trying.
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                   orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001").c_str(), 0,
                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    const char* nowhere = "/nonexistent/usb-device";
    RegSetValueEx(k, "Device Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(nowhere),
                  DWORD(std::strlen(nowhere)));
    RegCloseKey(k);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter("Back", &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("waiting"), nullptr, const_cast<LPSTR>("RAW")};
    // Returns the job number, and 0 when the document could not be started.
    DWORD job = StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    char data[] = "page data";
    ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
    ASSERT_TRUE(EndDocPrinter(printer));
    DWORD needed = 0, returned = 0;
    // Without a buffer the call can only report the size it needs; more than 0 bytes means at
    // least one job is listed.
    EnumJobs(printer, 0, 8, 1, nullptr, 0, &needed, &returned);
    EXPECT_GT(needed, 0u) << "the job is queued";
    // Closed before the removal, so that the test holds no handle on the printer and only the job
    // remains.
    ClosePrinter(printer);

    // A waiting job neither stops the removal nor brings up a box. Front still uses the driver, so
    // only the printer goes.
    EXPECT_EQ(Orv_UninstallSelectedPrinter(nullptr, "Back", "Orv MF4250"), 1);
    EXPECT_EQ(printerNames(), (std::vector<std::string>{"Fax", "Front"}));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Removal, SharedFilesAndMonitorsAreSeenAsUsed) {
    const fs::path dir = driverFolder();
    // The second argument is the driver to leave out of the search. Orv MF4250 also lists
    // unidrv.dll, so the file counts as used, in either spelling.
    EXPECT_TRUE(IsFileUsedByOtherDriver((dir / "unidrv.dll").string(), "Orv Fax"));
    EXPECT_TRUE(IsFileUsedByOtherDriver((dir / "UNIDRV.DLL").string(), "Orv Fax"));
    // Only Orv Fax itself names this file, so leaving that driver out finds no user. Asked on
    // behalf of Orv MF4250 below, the same file is in use.
    EXPECT_FALSE(IsFileUsedByOtherDriver((dir / "orvfax.so").string(), "Orv Fax"));
    EXPECT_TRUE(IsFileUsedByOtherDriver((dir / "orvfax.so").string(), "Orv MF4250"));
    // Orv MF4250 names this monitor, and the match ignores case.
    EXPECT_TRUE(IsMonitorUsedByDriver("orv monitor"));
    EXPECT_FALSE(IsMonitorUsedByDriver("Other Monitor"));

    char system[MAX_PATH] = {};
    GetSystemDirectory(system, sizeof system);
    // The module is written into this folder below, and a stream does not create missing folders.
    fs::create_directories(system);
    // The monitor is registered, but a path is returned only once its file exists; the same
    // question succeeds after the file is written.
    EXPECT_TRUE(GetMonitorDllPath("Orv Monitor").empty()) << "no module file";
    std::ofstream(fs::path(system) / "portwatch.DLL") << "module";
    EXPECT_EQ(GetMonitorDllPath("orv monitor"), fs::path(system) / "portwatch.DLL");
    // A record naming a file elsewhere leads nowhere.
    HKEY k = nullptr;
    // The record is written straight to the registry, without AddMonitor, so that its Driver value
    // can hold steps to a parent folder.
    RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                   (std::string(orvia::spool::kMonitorsKey) + "\\Sneaky").c_str(), 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &k, nullptr);
    const char* evil = "..\\..\\etc\\passwd";
    RegSetValueEx(k, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(evil),
                  DWORD(std::strlen(evil)));
    RegCloseKey(k);
    EXPECT_TRUE(GetMonitorDllPath("Sneaky").empty());
}
