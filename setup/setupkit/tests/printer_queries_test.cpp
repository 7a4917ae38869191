// What the script asks of ports, printers, drivers and the model table, on a fresh sysroot's
// spooler records; and the renaming, default and file-list changes it asks for.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/spool/names.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/printer_queries.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/spool_lookup.h"
#include "setup/testing/spool_records.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
using namespace orvia::setupkit;
using namespace orvia::setuptest;

namespace {

// Asks the setup library about ports, printers, drivers and models on a temporary sysroot, and
// compares both the return codes and the buffers it fills. The fixture writes the starting records
// for each test; a test then adds its own ports, printers or registry values and calls the library
// again to see the answer change. Back and Front share one driver while Fax has another, which
// tells lookups by printer apart from lookups by driver. Message boxes end up in m_boxes, and the
// paths given to the library outlive a fixture object, so they are reset after each test.
void setValue(HKEY root, const std::string& key, const char* name, const std::string& value,
              DWORD type = REG_SZ) {
    HKEY k = nullptr;
    // A failed ASSERT returns from this helper only; the calling test carries on without the
    // value.
    ASSERT_EQ(RegCreateKey(root, key.c_str(), &k), ERROR_SUCCESS);
    // A REG_SZ size counts the terminating null, so USB001 is stored as 7 bytes. Other types are
    // stored exactly as given, so a REG_MULTI_SZ caller must supply its closing nulls itself.
    RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(value.data()),
                  DWORD(value.size() + (type == REG_SZ ? 1 : 0)));
    RegCloseKey(k);
}

class Queries : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = orvia::testing::makeTempDirectory("queries");
        // Comes before the records below, which have to land in the new sysroot.
        orvia::testing::useFreshSysroot();
        // Nothing creates this socket, so a CUPS client finds no server and the printers of the
        // host machine cannot affect the counts.
        setenv("CUPS_SERVER", (m_dir / "no-cups.sock").c_str(), 1);
        // Answering IDOK at once keeps a box from waiting for a user. The lambda holds this, so
        // TearDown has to take the hook away before the fixture is destroyed.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_boxes.push_back(r.text + " | " + r.caption);
            return IDOK;
        });
        fs::create_directories(driverFolder());
        addDriver("Orv MF4250", "", {"common.dll"});
        addDriver("Orv Fax", "", {"common.dll"});
        addPort(orvia::spool::kUsbPortMonitor, "USB001");
        addPort(orvia::spool::kTcpPortMonitor, "IP_10.0.0.5");
        addPrinter("Front", "USB001", "Orv MF4250");
        addPrinter("Back", "IP_10.0.0.5", "Orv MF4250");
        addPrinter("Fax", "USB001", "Orv Fax");
        m_modelType = m_dir / "ModelType.ini";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before its path is handed over below.
        std::ofstream(m_modelType) << "[MODEL1]\nSeriesProductIdStr=QV-MF42\n"
                                      "PrinterDriverModelName=Orv MF4250\nPID_NUM=0x0103\n"
                                      "NetworkName=MF4250 Net\nFaxSupport=0\n"
                                      "[MODEL2]\nSeriesProductIdStr=QV-LT914\n"
                                      "PrinterDriverModelName=Orv Fax\nPID_NUM=0x0200\n"
                                      "NetworkName=LT914 Net\nFaxSupport=1\n";
        setModelTypeIniPathForTests(m_modelType);
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        setModelTypeIniPathForTests({});
        Orv_SetAddDrvInfoIniPath("");
        unsetenv("CUPS_SERVER");
    }
    fs::path m_dir;
    fs::path m_modelType;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(Queries, PortsAreFoundByTrimmedNameAndByTheirPrinters) {
    // The call trims the caller's own buffer, so it needs a writable array: nine characters go in
    // and the six of USB001 come back.
    char port[MAX_PATH] = "USB001   ";
    EXPECT_EQ(Orv_IsExistLocalPort(port), 1);
    EXPECT_STREQ(port, "USB001");
    // Three blanks trim to nothing, which is answered as no port.
    char blank[MAX_PATH] = "   ";
    EXPECT_EQ(Orv_IsExistLocalPort(blank), 0);
    EXPECT_EQ(Orv_IsPortInstalled("usb001"), 1);
    EXPECT_EQ(Orv_IsPortInstalled("USB002"), 0);
    // Matches the port of printer Back without regard to case.
    EXPECT_EQ(Orv_IsPortUsing("ip_10.0.0.5"), 1);
    // The port now exists but no printer names it, so being in use depends on the printers and not
    // on the port record.
    addPort(orvia::spool::kUsbPortMonitor, "USB002");
    EXPECT_EQ(Orv_IsPortUsing("USB002"), 0);
    // Only the TCP port has such a key; USB001 is installed and still gives false. A name with a
    // path step in front is refused even though its last part is the port accepted above.
    EXPECT_TRUE(HasSuitePortKey("IP_10.0.0.5"));
    EXPECT_FALSE(HasSuitePortKey("USB001"));
    EXPECT_FALSE(HasSuitePortKey("..\\IP_10.0.0.5"));
    EXPECT_EQ(Orv_OrvLPRPort(nullptr), 0) << "no port monitor shows its own dialog here";
}

TEST_F(Queries, ALocalPortValueGoesOnlyWhenItIsThere) {
    setValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports",
             "COM3:", "");
    EXPECT_EQ(Orv_DeleteLocalPort("COM3"), 0) << "the exact name only";
    // The first deletion removes the value, so the repeated call finds nothing and returns 0.
    EXPECT_EQ(Orv_DeleteLocalPort("COM3:"), 1);
    EXPECT_EQ(Orv_DeleteLocalPort("COM3:"), 0);
}

TEST_F(Queries, TheDeviceListNamesAPortOfTheFirstKeyOfTheModel) {
    const std::string list = kDeviceListPath;
    setValue(HKEY_LOCAL_MACHINE, list + "\\Orv MF4250", "Port 0", "USB001");
    setValue(HKEY_LOCAL_MACHINE, list + "\\Orv MF4250", "Port 1", "IP_10.0.0.5");
    // Values are read from Port 0 upwards until one is missing: 0 and 1 are found, 2 is not, so
    // Port 3 is never looked at.
    setValue(HKEY_LOCAL_MACHINE, list + "\\Orv MF4250", "Port 3", "IP_10.0.0.9");
    EXPECT_TRUE(IsDeviceInDeviceList("MF4250", "10.0.0.5"));
    EXPECT_FALSE(IsDeviceInDeviceList("MF4250", "10.0.0.9")) << "numbering stops at a gap";
    EXPECT_FALSE(IsDeviceInDeviceList("LT914", "USB001"));
}

TEST_F(Queries, PrintersAreFoundByNameOrDriver) {
    // Starting at -1 shows that the call really wrote the 0 expected for network.
    int count = -1, network = -1;
    char printer[MAX_PATH] = "back";
    char driver[MAX_PATH] = "";
    EXPECT_EQ(Orv_IsPrinterInstalled(&count, printer, driver, &network), 1);
    // Counts all the installed printers, not just the one that matched.
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(driver, "Orv MF4250");
    EXPECT_EQ(network, 0);

    // No printer has this name, so the driver decides, and the name buffer is overwritten with the
    // printer found. It must therefore have room for any printer name. The count and network
    // pointers may be null.
    char none[MAX_PATH] = "Nobody";
    char faxDriver[MAX_PATH] = "orv fax";
    EXPECT_EQ(Orv_IsPrinterInstalled(nullptr, none, faxDriver, nullptr), 1);
    EXPECT_STREQ(none, "Fax");

    char name[MAX_PATH] = {};
    // Two printers use this driver, and Back is returned although Front was added first.
    EXPECT_EQ(Orv_GetPrinterNameFromDriverName(name, "ORV MF4250"), 1);
    EXPECT_STREQ(name, "Back") << "the spooler's order";
    EXPECT_EQ(Orv_IsPrintDriverInstalled("Orv Fax", nullptr), 1);
    EXPECT_EQ(Orv_IsPrintDriverInstalled("orv fax", nullptr), 0) << "exact name";

    // The old text must be replaced, not appended to. Each name is followed by a carriage return,
    // the last one too.
    char list[kPrinterListBuffer] = "stale";
    EXPECT_EQ(Orv_GetPrinterListUsingDriver("Orv MF4250", list), 1);
    EXPECT_STREQ(list, "Back\rFront\r");
    // Unlike the lookup by driver name above, which accepts ORV MF4250, this one compares case. A
    // miss also clears the list left by the call before.
    EXPECT_EQ(Orv_GetPrinterListUsingDriver("orv mf4250", list), 0) << "with case";
    EXPECT_STREQ(list, "");
}

TEST_F(Queries, TheNewPrinterIsTheOneTheRecordedListDoesNotName) {
    const char* key = "Software\\Arventa\\Setup\\Printers";
    // Records Back and Front under the key. This has to happen before the new printer is added,
    // since the later call reports a printer of the driver that the record lacks; until Upstairs
    // exists there is none and it returns 0.
    EXPECT_EQ(Orv_CreateUsingPrinterListReg("Orv MF4250", key), 1);
    char name[MAX_PATH] = {};
    EXPECT_EQ(Orv_GetNewCreatePrinterName(name, "Orv MF4250", key), 0);
    addPrinter("Upstairs", "USB001", "Orv MF4250");
    EXPECT_EQ(Orv_GetNewCreatePrinterName(name, "Orv MF4250", key), 1);
    EXPECT_STREQ(name, "Upstairs");
}

TEST_F(Queries, QueuedJobsAreSeenPerDriverText) {
    EXPECT_EQ(Orv_CheckRemainPrinterJobs(""), 1);
    HKEY k = nullptr;
    RegCreateKey(HKEY_LOCAL_MACHINE,
                 orvia::spool::portKey(orvia::spool::kUsbPortMonitor, "USB001").c_str(), &k);
    // With no device at this path the job cannot be sent, so it is still queued when the checks
    // run.
    const char* nowhere = "/nonexistent/usb-device";
    RegSetValueEx(k, "Device Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(nowhere),
                  DWORD(std::strlen(nowhere) + 1));
    RegCloseKey(k);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter("Fax", &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("waiting"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_NE(StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD written = 0;
    char data[] = "page";
    ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
    // Ends the document but leaves the handle open, because the purge at the end needs it.
    ASSERT_TRUE(EndDocPrinter(printer));
    // Here 1 means no job is waiting and 0 means one is. The only job belongs to printer Fax with
    // driver Orv Fax, so the text MF4250 gets 1 and Fax gets 0.
    EXPECT_EQ(Orv_CheckRemainPrinterJobs("MF4250"), 1);
    EXPECT_EQ(Orv_CheckRemainPrinterJobs("Fax"), 0);
    EXPECT_EQ(Orv_CheckRemainPrinterJobs(""), 0);
    // A printer with a job keeps its name.
    EXPECT_EQ(Orv_RenamePrinter("Fax", "Fax Two"), 0);
    // Empties the queue only after the rename check, which depends on the job still being there.
    ASSERT_TRUE(SetPrinter(printer, 0, nullptr, PRINTER_CONTROL_PURGE));
    ClosePrinter(printer);
}

TEST_F(Queries, RenamingMovesTheWholeRecordAndTheDefault) {
    // Back is made the default first, so that the rename has a default to carry over.
    ASSERT_EQ(Orv_SetPrinterDefault("Back"), 1);
    EXPECT_EQ(Orv_SetPrinterDefault(""), 0);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinter("Back", &h, nullptr));
    char value[] = "kept";
    // A value of the printer's own, read back under the new name to show that more than the name
    // and port moves.
    ASSERT_EQ(SetPrinterData(h, const_cast<LPSTR>("Tray"), REG_SZ, reinterpret_cast<LPBYTE>(value),
                             sizeof value),
              DWORD(ERROR_SUCCESS));
    ClosePrinter(h);

    // Both refused renames must leave Back as it was, since the third call renames it from the
    // same old name.
    EXPECT_EQ(Orv_RenamePrinter("Back", "Front"), 0) << "a name that is taken";
    EXPECT_EQ(Orv_RenamePrinter("Back", "Upstairs/2"), 0) << "not a printer name";
    EXPECT_EQ(Orv_RenamePrinter("Back", "Upstairs"), 1);
    EXPECT_FALSE(printerNamed("Back"));
    auto moved = printerNamed("Upstairs");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->port, "IP_10.0.0.5");
    char def[MAX_PATH] = {};
    DWORD size = sizeof def;
    ASSERT_TRUE(GetDefaultPrinter(def, &size));
    EXPECT_STREQ(def, "Upstairs");
    ASSERT_TRUE(OpenPrinter("Upstairs", &h, nullptr));
    char back[16] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterData(h, const_cast<LPSTR>("Tray"), &type, reinterpret_cast<LPBYTE>(back),
                             sizeof back, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_STREQ(back, "kept");
    ClosePrinter(h);
    // The new name differs from the current one only in case, so the check for a taken name must
    // not count the printer itself.
    EXPECT_EQ(Orv_RenamePrinter("upstairs", "UPSTAIRS"), 1) << "spelling only";
    EXPECT_TRUE(printerNamed("UPSTAIRS"));
}

TEST_F(Queries, DriverFilesAndTheirListEntries) {
    char list[kPrinterListBuffer] = {};
    EXPECT_EQ(Orv_GetDriverFiles("Front", list), 1);
    std::string files = list;
    EXPECT_NE(files.find("common.dll;"), std::string::npos);
    EXPECT_TRUE(m_boxes.empty());
    // An unknown printer returns 0 and shows exactly one box; the successful call before it showed
    // none.
    EXPECT_EQ(Orv_GetDriverFiles("Nobody", list), 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Failed GetDrvFiles | Setup"}));

    const std::string key = "Software\\Arventa\\Setup\\Files";
    // The length is given because the text contains nulls and would otherwise end at a.dll: 6 + 10
    // + 6 = 22 bytes. The null added below closes the list, making 23.
    const std::string multi("a.dll\0short.dll\0c.dll\0", 22);
    setValue(HKEY_LOCAL_MACHINE, key, "Dependent Files", multi + std::string(1, '\0'),
             REG_MULTI_SZ);
    // The new name comes before the old one in the arguments, and the old one is matched without
    // case. The entry grows from 9 to 22 characters, so the data after it must shift by 13 bytes.
    EXPECT_EQ(Orv_ChangePtrDrvDependFiles(key.c_str(), "Dependent Files", "a-much-longer-name.dll",
                                          "SHORT.DLL"),
              1);
    // An entry that is not listed returns 0, and the data read below shows that nothing was added.
    EXPECT_EQ(Orv_ChangePtrDrvDependFiles(key.c_str(), "Dependent Files", "x.dll", "none.dll"), 0);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, key.c_str(), &k), ERROR_SUCCESS);
    char data[128] = {};
    DWORD type = 0, size = sizeof data;
    ASSERT_EQ(
        RegQueryValueEx(k, "Dependent Files", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
        ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
    // Compared by length so that the nulls count too: 6 + 23 + 6 bytes and the closing null make
    // 36.
    EXPECT_EQ(std::string(data, size), std::string("a.dll\0a-much-longer-name.dll\0c.dll\0\0", 36));
}

TEST_F(Queries, FaxModelsComeFromEachModelFile) {
    fs::path addDrv = m_dir / "AddDrvInfoI.ini";
    std::ofstream(addDrv) << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\nFaxSupport=0\n"
                             "[MODEL2]\nPrinterDriverModelName=orv fax\nFaxSupport=1\n";
    char name[MAX_PATH] = {};
    EXPECT_EQ(Orv_IsFaxSupportPrinterInstalled(1, name), 0) << "no list set yet";
    Orv_SetAddDrvInfoIniPath(addDrv.c_str());
    // The list spells the driver orv fax while it is installed as Orv Fax, so case is ignored. The
    // buffer receives the printer's name, not the driver's.
    EXPECT_EQ(Orv_IsFaxSupportPrinterInstalled(1, name), 1);
    EXPECT_STREQ(name, "Fax");
    EXPECT_EQ(Orv_IsFaxSupportPrinter("fax"), 1);
    EXPECT_EQ(Orv_IsFaxSupportPrinter("Front"), 0);

    // This variant takes its file as an argument and goes by DEVLST_PcFaxSupport, so the list set
    // above plays no part.
    fs::path info = m_dir / "OrvModelInfo.ini";
    std::ofstream(info) << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\nDEVLST_PcFaxSupport=1\n";
    EXPECT_EQ(Orv_IsFaxSupportPrinterInstalled2(info.c_str()), 1);
    // Opening the file again truncates it. MODEL1 has no support and MODEL2 is missing, so MODEL3
    // is never reached although its driver is installed and supported.
    std::ofstream(info) << "[MODEL1]\nPrinterDriverModelName=Orv MF4250\nDEVLST_PcFaxSupport=0\n"
                           "[MODEL3]\nPrinterDriverModelName=Orv Fax\nDEVLST_PcFaxSupport=1\n";
    EXPECT_EQ(Orv_IsFaxSupportPrinterInstalled2(info.c_str()), 0) << "the models stop at a gap";
}

TEST_F(Queries, DeviceInformationSplitsIntoModelAndPort) {
    struct Case {
        const char* info;
        int result;
        const char* driver;
        const char* network;
        const char* product;
        const char* port;
        const char* series;
    } cases[] = {
        {"qv-mf428\nIP_10.0.0.5", 1, "Orv MF4250", "MF4250 Net", "", "IP_10.0.0.5", "QV-MF42"},
        {"QV-MF421\nUSB001", 1, "Orv MF4250", "", "0x0103", "USB001", "QV-MF42"},
        {"QV-LT9140\nUSBPT1", 1, "Orv Fax", "", "0x0200", "USBPT1", "QV-LT914"},
        {"QV-LT9141\nUSB001", 0, "", "", "", "", ""},
        {"QV-MF421\nIP_10.9.9.9", 1, "Orv MF4250", "", "", "IP_10.9.9.9", "QV-MF42"},
        {"QV-MF421", 0, "Orv MF4250", "", "", "", "QV-MF42"},
        {"QV-MF425\nUSB001", 0, "", "", "", "", ""},
        {"", 0, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // No row expects x, so an output the call leaves untouched fails its comparison.
        char driver[256] = "x", network[256] = "x", product[256] = "x", port[MAX_PATH] = "",
             series[256] = "x";
        EXPECT_EQ(Orv_StrGetInfoTokens(c.info, driver, network, product, port, series), c.result)
            << c.info;
        EXPECT_STREQ(driver, c.driver) << c.info;
        EXPECT_STREQ(network, c.network) << c.info;
        EXPECT_STREQ(product, c.product) << c.info;
        EXPECT_STREQ(port, c.port) << c.info;
        EXPECT_STREQ(series, c.series) << c.info;
    }
}
