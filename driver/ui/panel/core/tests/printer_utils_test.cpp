// The printer and port answers through the spooler layer: the full port name, the stored
// devmode in both directions (a short foreign one is read only as far as it goes), the local
// printer test and the address behind a TCP/IP port.
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/tests/installed_driver.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"

#include <cstring>

namespace orvia::panel {
namespace {

using test::InstalledDriver;

void setPortValue(const std::string& port, const char* name, const std::string& text) {
    HKEY k = nullptr;
    const std::string key = orvia::spool::portKey(orvia::spool::kTcpPortMonitor, port);
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD(text.size() + 1));
    RegCloseKey(k);
}

TEST_F(InstalledDriver, PortNameAndLocalPrinter) {
    std::string port;
    ASSERT_TRUE(GetFullPortName(printer, port));
    EXPECT_EQ(port, "FILE:"); // a local printer: no server part
    EXPECT_TRUE(IsLocalPrinter(printer));
}

TEST_F(InstalledDriver, DevmodeRoundTripAndAShortForeignOne) {
    DRVDEVMODEW dm{};
    dm.dm.dmSpecVersion = DM_SPECVERSION;
    dm.dm.dmSize = sizeof(DEVMODEW);
    dm.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    dm.dm.dmFields = DM_PAPERSIZE | DM_DUPLEX;
    dm.dm.dmPaperSize = 9;
    dm.dm.dmDuplex = 3;
    const char16_t name[] = u"Office";
    std::memcpy(dm.dm.dmDeviceName, name, sizeof name);
    dm.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    dm.priv.wStaple = 5;
    std::strcpy(dm.priv.szJobName, "report");
    ASSERT_TRUE(SetPrinterDevmode(printer, &dm));
    DRVDEVMODEW back{};
    ASSERT_TRUE(GetPrinterDevmode(printer, &back));
    EXPECT_EQ(back.dm.dmPaperSize, 9);
    EXPECT_EQ(back.dm.dmDuplex, 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back.dm.dmDeviceName)), u"Office");
    EXPECT_EQ(back.priv.wStaple, 5);
    EXPECT_STREQ(back.priv.szJobName, "report");

    // Another driver's devmode without a private part: the public part only.
    auto narrow = std::make_unique<DEVMODEA>();
    std::memset(narrow.get(), 0, sizeof *narrow);
    narrow->dmSpecVersion = DM_SPECVERSION;
    narrow->dmSize = sizeof(DEVMODEA);
    narrow->dmDriverExtra = 0;
    narrow->dmFields = DM_PAPERSIZE;
    narrow->dmPaperSize = 1;
    DWORD needed = 0;
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinter(printer, 2, info.data(), needed, &needed));
    reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = narrow.get();
    ASSERT_TRUE(SetPrinter(printer, 2, info.data(), 0));
    DRVDEVMODEW foreign{};
    std::memset(&foreign, 0xAB, sizeof foreign);
    ASSERT_TRUE(GetPrinterDevmode(printer, &foreign));
    EXPECT_EQ(foreign.dm.dmPaperSize, 1);
    EXPECT_EQ(foreign.dm.dmDriverExtra, 0);
    EXPECT_EQ(foreign.priv.dwSignature, 0u);
    EXPECT_EQ(foreign.priv.wStaple, 0);
}

TEST_F(InstalledDriver, AddressBehindATcpPort) {
    PORT_INFO_1A p{const_cast<LPSTR>("IP_127.0.0.1")};
    ASSERT_TRUE(AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p),
                          const_cast<LPSTR>(orvia::spool::kTcpPortMonitor)));
    setPortValue("IP_127.0.0.1", "IPAddress", "127.0.0.1");
    char ip[128] = "untouched";
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_127.0.0.1", ip, sizeof ip), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_10.0.0.9", ip, sizeof ip), 0);
    EXPECT_STREQ(ip, "");
    // The model names no port-query module (module type 27): nothing, the buffer untouched.
    auto spec = LoadedSpec::ForPrinter(printer);
    char via[128] = "untouched";
    EXPECT_EQ(GetPrinterIPAddress(spec->Binding(), (folder / "rendercore64.DLL").string(),
                                  "IP_127.0.0.1", via, sizeof via),
              0);
    EXPECT_STREQ(via, "untouched");
    // A buffer too small for the address: nothing read, the buffer zeroed.
    char small[4] = "abc";
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_127.0.0.1", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

} // namespace
} // namespace orvia::panel
