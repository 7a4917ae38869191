// The printer and port answers through the spooler layer: the full port name, the stored
// devmode in both directions (a short foreign one is read only as far as it goes), the local
// printer test and the address behind a TCP/IP port.
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/tests/fake_model.h"
#include "driver/ui/panel/core/tests/installed_driver.h"
#include "driver/ui/panel/core/user_paper.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/spool/names.h"

#include <cstring>

namespace orvia::panel {
namespace {

using test::InstalledDriver;

// Returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper, and the
// calling test goes on.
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
    // A char16_t literal because the name is held in 16-bit units, unlike wchar_t on Linux. The
    // copy takes 14 bytes, six letters and the terminator.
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
    // This call only asks for the size; it is expected to fail, so its result is not asserted.
    GetPrinter(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinter(printer, 2, info.data(), needed, &needed));
    // Only the devmode pointer is exchanged, so SetPrinter gets the printer's other settings back
    // as they were read. The narrow devmode must stay alive until that call returns.
    reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode = narrow.get();
    ASSERT_TRUE(SetPrinter(printer, 2, info.data(), 0));
    DRVDEVMODEW foreign{};
    // The 0xAB fill proves that the private part is cleared: the zero signature and staple value
    // below can't be leftovers of the caller's memory.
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
    // The address has to be in the port's registry key before the first query, which reads it from
    // there.
    setPortValue("IP_127.0.0.1", "IPAddress", "127.0.0.1");
    char ip[128] = "untouched";
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_127.0.0.1", ip, sizeof ip), 1);
    EXPECT_STREQ(ip, "127.0.0.1");
    // An unknown port must also clear the buffer, which still holds the address of the previous
    // call.
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_10.0.0.9", ip, sizeof ip), 0);
    EXPECT_STREQ(ip, "");
    // The port-query module the model names (module type 27) finds the same address.
    auto spec = LoadedSpec::ForPrinter(printer);
    char via[128] = "untouched";
    EXPECT_EQ(GetPrinterIPAddress(spec->Binding(), (folder / "rendercore64.DLL").string(),
                                  "IP_127.0.0.1", via, sizeof via),
              1);
    EXPECT_STREQ(via, "127.0.0.1");
    // A buffer too small for the address: nothing read, the buffer zeroed.
    char small[4] = "abc";
    EXPECT_EQ(QueryPortIPAddress(nullptr, "IP_127.0.0.1", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

// An output paper over the limits takes the printer's stored one, else the model's default.
TEST_F(InstalledDriver, OutputPaperOverTheLimitIsReplaced) {
    test::FakeModel m;
    auto paper = [](std::uint16_t id, std::uint16_t w600, std::uint16_t l600) {
        // A 160-byte paper record: the id at offset 0, the width at 12 and the length at 14.
        return test::Bytes().u16(id).pad(10).u16(w600).u16(l600).pad(144);
    };
    m.set(20, 9, 4, paper(9, 4960, 7016));
    m.set(20, 1, 4, paper(1, 5100, 6600));
    m.set(20, 5, 4, paper(5, 5100, 8400)); // over the limit
    m.set(20, 0, 1, test::Bytes().u16(1).u16(9));
    // The limits are 5102 wide and 7795 long. Papers 9 (4960 by 7016) and 1 (5100 by 6600) fit;
    // paper 5 passes on width but not on length, 8400.
    m.set(21, 0, 1, test::Bytes().pad(8).u16(5102).u16(7795).pad(120));
    auto b = m.binding();
    CUserPaper users;
    USERPAPERENTRY card{};
    std::strcpy(card.name, "Card");
    users.Add(&card); // id 456

    struct Stored {
        std::uint16_t output, paper; // 0: no stored devmode change
        DWORD fields;
        bool custom;
    };
    // An output paper of 0 means the output has the size of the paper itself. In the third row
    // paper 5 is therefore the one measured, and since the stored output is 0 as well, the stored
    // paper 1 replaces it. Where nothing stored can be used, units 3 give paper 9 and units 0 give
    // paper 1.
    struct Case {
        const char* what;
        Stored stored;
        std::uint16_t output, paper, units;
        std::uint16_t wantOutput, wantWidth;
        bool wantCustom;
    } cases[] = {
        {"within the limits: unchanged", {9, 9, 0, true}, 0, 9, 0, 0, 0, false},
        {"the stored output paper", {9, 1, 0, true}, 5, 9, 0, 9, 2100, true},
        {"the stored paper with its size", {0, 1, DM_PAPERWIDTH, false}, 0, 5, 0, 1, 2159, true},
        {"stored over the limit: metric default", {5, 5, 0, false}, 5, 9, 3, 9, 0, false},
        {"stored over the limit: inch default", {0, 5, 0, false}, 5, 9, 0, 1, 0, false},
        {"stored user paper still listed", {456, 9, 0, true}, 5, 9, 0, 456, 2100, true},
        {"stored user paper gone", {457, 9, 0, true}, 5, 9, 3, 9, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DRVDEVMODEW stored{};
        stored.dm.dmSpecVersion = DM_SPECVERSION;
        stored.dm.dmSize = sizeof(DEVMODEW);
        stored.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        stored.dm.dmFields = DM_PAPERSIZE | c.stored.fields;
        stored.dm.dmPaperSize = short(c.stored.paper);
        // The public width 2159 and the private 2100 differ on purpose, so the expected width
        // shows which stored size was taken.
        stored.dm.dmPaperWidth = 2159;
        stored.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        stored.priv.wOutputPaper = c.stored.output;
        stored.priv.wOutputPaperWidth = 2100;
        stored.priv.dwCaps1 = c.stored.custom ? 0x40 : 0;
        // The printer's devmode must be in place before the revision, which falls back on it.
        ASSERT_TRUE(SetPrinterDevmode(printer, &stored));
        DRVDEVMODEW dm{};
        dm.dm.dmPaperSize = short(c.paper);
        dm.priv.wOutputPaper = c.output;
        dm.priv.wUnits = c.units;
        // An unrelated bit, set beforehand to show that changing the custom-size bit 0x40 leaves
        // the rest of the word alone.
        dm.priv.dwCaps1 = 0x1;
        ReviseOutputPaperSize(printer, &b, &users, dm);
        EXPECT_EQ(dm.priv.wOutputPaper, c.wantOutput);
        EXPECT_EQ(dm.priv.wOutputPaperWidth, c.wantWidth);
        EXPECT_EQ((dm.priv.dwCaps1 & 0x40) != 0, c.wantCustom);
        EXPECT_TRUE(dm.priv.dwCaps1 & 0x1);
    }
}

} // namespace
} // namespace orvia::panel
