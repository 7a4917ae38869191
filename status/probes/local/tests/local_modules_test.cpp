// The local modules and the message module against the spooler layer: a test writer publishes
// the port status mapping of USB printers, as the language monitor does, and each module's
// exports are called with a module object built from a configuration, as statapi builds it.
// The last tests go through statapi with the family's own model folder.
#include "platform/base/module.h"
#include "platform/kernel/file_mapping.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "status/markupcfg/markupcfg.h"
#include "status/portstatus/port_status.h"
#include "status/probes/items/status_entries.h"
#include "status/probes/testing/entry_fields.h"
#include "status/statapi/statapi.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace probetest;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// The status block the configuration below describes.
Bytes statusBlock() {
    // The offsets are the index values used in kConfiguration, so a byte moved here has to move
    // there too. The fields lie back to back up to byte 62, where the host name ends, and byte 63
    // stays 0.
    Bytes b(64, 0);
    b[0] = 3;                          // device state
    b[1] = 1;                          // printer state
    // Two-byte codes are stored high byte first: 0x0F * 256 + 0xA1 = 3840 + 161 = 4001.
    b[4] = 0x0F, b[5] = 0xA1;          // alert 4001 (alert 1 stays 0: no alert)
    b[6] = 0x07, b[7] = 0xD1;          // alert 2001, a power-save alert
    // The item for this byte has sbit 1 and ebit 2, so 0x02 decodes as (2 >> 1) & 3 = 1. The ADU
    // item reads the same bits, and its exchange turns that 1 into Installed.
    b[8] = 0x02;                       // bits 1-2: 1, a third tray
    // The high nibble of the status byte is set on purpose to prove the masking: bits 0-3 of 0xF2
    // give 2, which has the text Low, while the whole byte would be 242 and match no exchange.
    b[9] = 9, b[10] = 1, b[11] = 0xF2; // tray 1 size, media, status (bits 0-3: 2)
    b[12] = 4, b[13] = 9;              // trays 2 and 3 sizes
    // The byte has to be read as signed: the toner exchange is keyed on -1, and 255 would find no
    // text.
    b[14] = 0xFF;                      // black toner -1
    std::memcpy(&b[15], "V1.2", 4);
    // These two bytes are expected back as the hex text 01AB with a blank behind it, whereas the
    // four version bytes before them are taken as characters.
    b[19] = 0x01, b[20] = 0xAB;
    // The literal has 21 characters and 20 are copied, so the final e is lost and the field has no
    // terminator. The next message starts right behind it at 41, so a reader that ignored the
    // length would run on into Line two.
    std::memcpy(&b[21], "Ready to print please", 20);
    std::memcpy(&b[41], "Line two", 8);
    const BYTE mac[] = {0x00, 0x80, 0x77, 0x12, 0x34, 0x56};
    std::memcpy(&b[49], mac, 6);
    // Two items point at these eight bytes, the serial number and the job's host name, which is
    // why both queries expect host-pc1.
    std::memcpy(&b[55], "host-pc1", 8);
    return b;
}

// A byte element either locates bytes in the status block, counted from 0 behind the VSTATUS: tag,
// or carries a text, or both. Texts beginning with # are looked up in the language file. A keyword
// element then translates decoded values: paper code 9 becomes A4, and media code 1 becomes
// #PLAIN, which the language file turns into Plain paper. Several items share a byte, so changing
// one value in statusBlock can alter the expected result of more than one query.
const char* kConfiguration = R"(<localprobe>
<byte def="GETDEVSTATUS_DEVSTATUS" index="0" len="1"/>
<byte def="GETDEVSTATUS_PRNSTATUS" index="1" len="1"/>
<byte def="GETDEVSTATUS_ALERTCODE1" index="2" len="2"/>
<byte def="GETDEVSTATUS_ALERTCODE2" index="4" len="2"/>
<byte def="GETDEVSTATUS_ALERTCODE3" index="6" len="2"/>
<byte def="GETDEVOPTION_TRAY" index="8" len="1" sbit="1" ebit="2"/>
<byte def="GETDEVTRAY1_NAME">#TRAY1</byte>
<byte def="GETDEVTRAY1_SIZECODE" index="9" len="1"/>
<byte def="GETDEVTRAY1_MEDIATYPE" index="10" len="1"/>
<byte def="GETDEVTRAY1_STATUS" index="11" len="1" sbit="0" ebit="3"/>
<byte def="GETDEVTRAY2_NAME">#TRAY2</byte>
<byte def="GETDEVTRAY2_SIZECODE" index="12" len="1"/>
<byte def="GETDEVTRAY3_NAME">#TRAY3</byte>
<byte def="GETDEVTRAY3_SIZECODE" index="13" len="1"/>
<byte def="GETDEV_BLACK_TONER" index="14" len="1">#BLACK</byte>
<byte def="GETDEV_PCK_PERCENT" index="1" len="1">#DRUM</byte>
<byte def="GETDEVADU_PATHTYPE" index="8" len="1" sbit="1" ebit="2"/>
<byte def="GETDEVSERIAL_SERIAL" index="55" len="8"/>
<byte def="GETDEVVERSION_CONTROLLER" index="15" len="4">#CONTROLLER</byte>
<byte def="GETDEVVERSION_SUM" index="19" len="2">#CHECKSUM</byte>
<byte def="GETDEVDISPMSG1" index="21" len="20"/>
<byte def="GETDEVDISPMSG2" index="41" len="8"/>
<byte def="GETDEVINFO_MACADDRESS" index="49" len="6"/>
<byte def="GETDEVCURRENTJOBINFO_HOSTNAME" index="55" len="8"/>
<byte def="GETDEVOPTION1_VAL1">Cassette</byte>
<byte def="GETDEVOPTION1_VAL2"/>
<byte def="GETDEVOPTION1_VAL3">Lower</byte>
<keyword name="GETDEVSTATUSSIMPLE_ALERT"><exchange key1="3" key2="1">4</exchange></keyword>
<keyword name="GETDEVSTATUSSIMPLE_POWERSAVE"><exchange key1="2001"/></keyword>
<keyword name="GETDEVTONER_NAME"><exchange key1="1">Black</exchange></keyword>
<keyword name="GETDEVTONER_REMAIN"><exchange key1="-1" key2="0">Unknown</exchange>
  <exchange key1="0" key2="0">Empty</exchange></keyword>
<keyword name="GETDEVSUPPLIES_REMAIN"><exchange key1="1">Low</exchange></keyword>
<keyword name="GETDEVADU_INSTALL"><exchange key1="1">Installed</exchange></keyword>
<keyword name="GETDEVTRAY_PAPERCODE"><exchange key1="9">A4</exchange>
  <exchange key1="4">Letter</exchange></keyword>
<keyword name="GETDEVTRAY_MEDIACODE"><exchange key1="1">#PLAIN</exchange></keyword>
<keyword name="GETDEVTRAY_STATUS"><exchange key1="2">Low</exchange></keyword>
</localprobe>
)";

// #TRAY3 has no line here although the configuration uses it. The tray queries rely on that gap to
// show that a tray without a name text is skipped, so adding the line would change their counts.
const char* kLanguage = "[STRING]\n#TRAY1=Tray 1\n#TRAY2=Tray 2\n#BLACK=Black\n#DRUM=Drum\n"
                        "#PLAIN=Plain paper\n#CONTROLLER=Controller\n#CHECKSUM=Checksum\n";

// The device's answer as the monitor publishes it: a length that counts itself, then the text.
Bytes content(const std::string& model, const Bytes& block, bool withStatus = true) {
    // VSTATUS has to be the last field, because the raw block follows the tag directly and may
    // hold any byte, zeros and semicolons included. Without status the text ends after CMD, which
    // gives a reader a valid answer with no block in it.
    std::string text = "MFG:Arventa;MDL:" + model + ";CMD:GDI;";
    if (withStatus) {
        text += "VSTATUS:";
    }
    // The two length bytes are reserved first so that out.size() already includes them when the
    // length is written at the end.
    Bytes out{0, 0};
    out.insert(out.end(), text.begin(), text.end());
    if (withStatus) {
        out.insert(out.end(), block.begin(), block.end());
    }
    // The length is stored high byte first. For the model Orvalis MF4250 with the 64-byte block it
    // is 2 + 47 + 64 = 113, so the bytes are 0 and 113; without status it is 2 + 39 = 41.
    out[0] = BYTE(out.size() >> 8);
    out[1] = BYTE(out.size());
    return out;
}

void addPrinter(const std::string& name, const std::string& driver, const std::string& port,
                const char* monitor = "Mon") {
    // The driver and the port are registered before the printer because the printer record refers
    // to both by name. The monitor belongs to the driver, not to the printer, and together with
    // the port it forms the mapping name the tests publish under: Mon and USB001 give MonUSB001.
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(driver.c_str());
    d.pMonitorName = const_cast<LPSTR>(monitor);
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d));
    PORT_INFO_1A p{const_cast<LPSTR>(port.c_str())};
    // The results of the driver and port calls are not checked, since tests register the same
    // driver name for several printers; what counts is that the printer can be added.
    AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>("USB Monitor"));
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<LPSTR>(name.c_str());
    info.pPortName = const_cast<LPSTR>(port.c_str());
    info.pDriverName = const_cast<LPSTR>(driver.c_str());
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    // A fatal assertion in a helper leaves the helper only. The calling test is marked as failed
    // but runs on without this printer.
    ASSERT_NE(h, nullptr) << name;
    ClosePrinter(h);
}

// A module object as statapi makes it, over a configuration written for the test.
struct TestModule {
    // Builds the object in dependency order: the files are written, the document is opened from
    // them, and the module is pointed at the members. The module holds raw pointers into this
    // object's strings and vector, so a TestModule must stay in place and outlive the calls that
    // use it.
    TestModule(const std::string& xml, const char* imageFolder = nullptr) {
        folder = orvia::testing::makeTempDirectory("local");
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before MARKUPCFG_Open reads it.
        std::ofstream(folder / "config.xml") << xml;
        std::ofstream(folder / "lang.ini") << kLanguage;
        document = MARKUPCFG_Open((folder / "config.xml").string().c_str());
        language = (folder / "lang.ini").string();
        module.document = document;
        module.language = language.data();
        image = imageFolder != nullptr ? imageFolder : "";
        // A null image folder stays null in the module instead of becoming an empty string, so the
        // two cases remain distinguishable to the callee.
        module.imageFolder = imageFolder != nullptr ? image.data() : nullptr;
        // The member strings already have their values here, because default member initializers
        // run before the constructor body. The search test depends on the alternative name: its
        // printers' drivers are named after it.
        support = {{nullptr, model.data(), alternative.data(), sysid.data(), display.data()}};
        module.support = &support[0];
    }
    // The document is owned here and module.document is a borrowed copy of the pointer, so a
    // copied TestModule would free the same document twice.
    ~TestModule() { MARKUPCFG_Free(document); }
    fs::path folder;
    MARKUP_DOCUMENT* document;
    std::string language, image;
    std::string model = "Orvalis MF4250", alternative = "Orvalis MF4250 Series",
                sysid = "1.3.6.1.4.1.3471.1.4250", display = "Orvalis MF4250";
    std::vector<STATAPI_SUPPORT> support;
    STATAPI_MODULE module{};
};

class LocalModules : public ::testing::Test {
protected:
    // Leaves each test with one working printer, Office, whose mapping is already published. Tests
    // add their own printers beside it and have to choose other port names.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        addPrinter("Office", "Orvalis MF4250 Series PCL", "USB001");
        publish("MonUSB001", content("Orvalis MF4250", statusBlock()));
    }
    void publish(const std::string& name, const Bytes& bytes) {
        // The writer is kept in the fixture because a named mapping lasts only while something
        // holds it open. Destroyed at the end of this function, it could take the published status
        // with it before a module reads it.
        m_writers.push_back(std::make_unique<orvia::portstatus::StatusMapping>());
        ASSERT_TRUE(m_writers.back()->publish(name, bytes)) << name;
    }
    // The library is not freed, so the returned pointer stays valid for the rest of the test. A
    // library that fails to load is reported and gives null; an export that is not found is left
    // for the caller to notice.
    static STATAPISRV_PROC proc(const char* library, const char* name) {
        HMODULE h = LoadLibrary(library);
        EXPECT_NE(h, nullptr) << library;
        return h ? orvia::base::procAs<STATAPISRV_PROC>(h, name) : nullptr;
    }
    static STATAPI_DEVICE office(DWORD transport = STATAPI_TRANSPORT_USB) {
        // Value initialization zeroes the fields not set below, so a module sees empty strings and
        // zeros there. Each call returns a new record, which keeps changes a module makes to one
        // from reaching the next case.
        STATAPI_DEVICE d{};
        std::strcpy(d.model, "Orvalis MF4250");
        std::strcpy(d.printerName, "Office");
        d.transport = transport;
        return d;
    }
    std::vector<std::unique_ptr<orvia::portstatus::StatusMapping>> m_writers;
};

// One call and what it must leave behind. The size is that of the export's own record type, and an
// entry lists the expected fields as offset and value, so a change in a record's layout shows up
// as a wrong offset here.
struct QueryCase {
    const char* library;
    const char* name;
    std::size_t size;
    int capacity;
    int result;
    // This is the count the module reports, which is not bound by the capacity in the same way for
    // all queries: GetDevInfo with no room reports 1, while GetDevTray with room for one reports 1
    // although two trays are present.
    int count;
    std::vector<Entry> entries;
};

// The device comes by value because the exports take it as a writable pointer.
void expectEntries(const QueryCase& c, const STATAPI_MODULE& module, STATAPI_DEVICE device) {
    SCOPED_TRACE(std::string(c.library) + " " + c.name);
    auto fn = orvia::base::procAs<STATAPISRV_PROC>(LoadLibrary(c.library), c.name);
    ASSERT_NE(fn, nullptr);
    // One record more than the capacity is allocated as a guard, which also gives a capacity of 0
    // a real buffer. The 0xAB fill makes bytes that the module failed to write stand out.
    std::vector<BYTE> out((static_cast<std::size_t>(c.capacity) + 1) * c.size, 0xAB);
    // Starting from -1 tells a count that was never written from a real count of 0.
    int count = -1;
    EXPECT_EQ(fn(&device, nullptr, nullptr, out.data(), c.capacity, &count,
                 const_cast<STATAPI_MODULE*>(&module)),
              c.result);
    EXPECT_EQ(count, c.count);
    for (int i = 0; i < c.capacity; ++i) {
        const Entry none;
        // Slots up to the capacity but beyond the expected entries are compared too, against an
        // Entry without fields. With room for three trays and two reported, the third record is
        // checked this way.
        const Entry& e = static_cast<std::size_t>(i) < c.entries.size() ? c.entries[i] : none;
        const std::string diff = differences(out.data() + i * c.size, bytesOf(e, c.size));
        EXPECT_TRUE(diff.empty()) << "entry " << i << diff;
    }
    // The first byte of the guard record must still hold the fill. For capacity 3 that is the byte
    // at 3 * size, right behind the last slot the module may use.
    EXPECT_EQ(out[static_cast<std::size_t>(c.capacity) * c.size], 0xAB) << "past capacity";
}

TEST_F(LocalModules, QueriesDecodeThePublishedStatusBlock) {
    TestModule m(kConfiguration);
    // Size code 9 is expected both as a number and as the text A4. Media code 1 takes two steps,
    // through the exchange to #PLAIN and through the language file to Plain paper, and status 2
    // becomes Low.
    const Entry tray1 = {u8(4, 1),   text(5, "Tray 1"),        u8(552, 1),   i32(556, 9),
                         u8(560, 1), text(561, "A4"),          u8(817, 1),   i32(820, 1),
                         u8(824, 1), text(825, "Plain paper"), i32(1364, 1), text(1368, "Low")};
    // No media or status item is configured for tray 2, so those fields are missing here although
    // the module and the block are the same.
    const Entry tray2 = {u8(4, 1),    text(5, "Tray 2"), u8(552, 1),
                         i32(556, 4), u8(560, 1),        text(561, "Letter")};
    // The table shows where the two modules differ on one block: localprobe cuts the first display
    // message to 16 characters and localprobe2 passes 20, and localprobe reports one toner where
    // localprobe2 reports four. In the status case the zero alert yields no entry, so three
    // configured codes give two. The option list ends at its empty second value, so Lower in the
    // third place is not reported.
    const QueryCase cases[] = {
        {"localprobe.dll",
         "STATAPISRV_GetDevStatus",
         sizeof(STATAPI_STATUS),
         4,
         0,
         2,
         {{u8(28, 1), i32(32, 4001), u8(36, 1), i32(40, 6)}, {u8(28, 1), i32(32, 2001)}}},
        // the third tray's name has no text: it is not reported
        {"localprobe.dll", "STATAPISRV_GetDevTray", sizeof(STATAPI_TRAY), 3, 0, 2, {tray1, tray2}},
        {"localprobe.dll", "STATAPISRV_GetDevTray", sizeof(STATAPI_TRAY), 1, 0, 1, {tray1}},
        {"localprobe.dll",
         "STATAPISRV_GetDevVersion",
         sizeof(STATAPI_VERSION),
         2,
         0,
         2,
         {{u8(4, 1), text(12, "Controller"), u8(268, 1), text(269, "V1.2")},
          {u8(4, 1), text(12, "Checksum"), u8(268, 1), text(269, "01AB ")}}},
        {"localprobe.dll",
         "STATAPISRV_GetDevDispMsg",
         sizeof(STATAPI_TEXT),
         2,
         0,
         2,
         {{u8(4, 1), text(5, "Ready to print p")}, {u8(4, 1), text(5, "Line two")}}},
        {"localprobe2.dll",
         "STATAPISRV_GetDevDispMsg",
         sizeof(STATAPI_TEXT),
         2,
         0,
         2,
         {{u8(4, 1), text(5, "Ready to print pleas")}, {u8(4, 1), text(5, "Line two")}}},
        {"localprobe.dll",
         "STATAPISRV_GetDevInfo",
         sizeof(STATAPI_INFO),
         1,
         0,
         1,
         {{u8(518, 1), raw(519, {0x00, 0x80, 0x77, 0x12, 0x34, 0x56})}}},
        // asked without room, the entry is still counted: the caller learns the size it needs
        {"localprobe.dll", "STATAPISRV_GetDevInfo", sizeof(STATAPI_INFO), 0, 0, 1, {}},
        {"localprobe.dll",
         "STATAPISRV_GetDevToner",
         sizeof(STATAPI_TONER),
         1,
         0,
         1,
         {{u8(28, 1), i32(32, -1), u8(573, 1), text(574, "Black"), u8(830, 1), i32(832, -1),
           text(836, "Unknown")}}},
        // only black is configured; an absent colour is reported as its 0 maps to a text
        {"localprobe2.dll",
         "STATAPISRV_GetDevToner",
         sizeof(STATAPI_TONER),
         4,
         0,
         4,
         {{u8(28, 1), i32(32, -1), u8(573, 1), text(574, "Black"), u8(830, 1), i32(832, -1),
           text(836, "Unknown")},
          {u8(830, 1), text(836, "Empty")},
          {u8(830, 1), text(836, "Empty")},
          {u8(830, 1), text(836, "Empty")}}},
        {"localprobe.dll",
         "STATAPISRV_GetDevOption1",
         sizeof(STATAPI_OPTION),
         3,
         0,
         1,
         {{u8(4, 1), u8(5, 3), text(6, "Cassette"), i32(264, 8)}}},
        {"localprobe.dll",
         "STATAPISRV_GetCurrentJobInfo",
         sizeof(STATAPI_CURRENTJOB),
         1,
         0,
         1,
         {{u8(165, 1), text(166, "host-pc1"), i32(232, 8)}}},
        {"localprobe2.dll",
         "STATAPISRV_GetDevADU",
         sizeof(STATAPI_TEXTVALUE),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 1), text(12, "Installed")}}},
        {"localprobe2.dll",
         "STATAPISRV_GetDevSerial",
         sizeof(STATAPI_TEXT),
         1,
         0,
         1,
         {{u8(4, 1), text(5, "host-pc1")}}},
        // three supplies even when only one is configured
        {"localprobe2.dll",
         "STATAPISRV_GetDevSupplies",
         sizeof(STATAPI_SUPPLIES),
         3,
         0,
         3,
         {{u8(12, 1), text(13, "Drum"), u8(548, 1), i32(552, 1), text(556, "Low")},
          {u8(12, 1), u8(548, 1)},
          {u8(12, 1), u8(548, 1)}}},
        // localprobe2 knows two trays at most; every present one is reported
        {"localprobe2.dll", "STATAPISRV_GetDevTray", sizeof(STATAPI_TRAY), 3, 0, 2, {tray1, tray2}},
    };
    // The same module object serves the whole table, so a query that altered its configuration
    // would disturb the cases after it.
    for (const QueryCase& c : cases) {
        expectEntries(c, m.module, office());
    }
}

TEST_F(LocalModules, FailuresAndRefusals) {
    TestModule m(kConfiguration);
    // A printer without a mapping, and one whose status text has no status block.
    addPrinter("Silent", "Orvalis MF4250 Series PCL", "USB005");
    addPrinter("NoBlock", "Orvalis MF4250 Series PCL", "USB006");
    // This publishes a well-formed answer without the VSTATUS tag. The mapping can be opened, so
    // the failure has to come from the missing block and differ from that of Silent, which has no
    // mapping at all.
    publish("MonUSB006", content("Orvalis MF4250", {}, false));
    auto status = proc("localprobe.dll", "STATAPISRV_GetDevStatus");
    struct Case {
        const char* printer;
        DWORD transport;
        int result;
        Entry entry;
    };
    // A failed read still fills one record: a flag at 4, the value 1 at 8, and -1 at 40, where a
    // successful read of this block holds 6. A refused transport, in contrast, is expected to
    // leave an empty record.
    const Entry failed = {u8(4, 1), i32(8, 1), i32(40, -1)};
    // The SNMP case shows that localprobe answers such a record from the printer's mapping as
    // well. With room for one entry it delivers the first alert, 4001.
    const Case cases[] = {
        {"Silent", STATAPI_TRANSPORT_USB, STATAPI_ERR_NOANSWER, failed},
        {"NoBlock", STATAPI_TRANSPORT_USB, STATAPI_ERR_NOTFOUND, failed},
        {"Office", STATAPI_TRANSPORT_MSG, STATAPI_ERR_TRANSPORT, {}},
        {"Office", STATAPI_TRANSPORT_SNMP, 0, {u8(28, 1), i32(32, 4001), u8(36, 1), i32(40, 6)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        STATAPI_DEVICE d = office(c.transport);
        std::strcpy(d.printerName, c.printer);
        STATAPI_STATUS out[1];
        int count = -1;
        EXPECT_EQ(status(&d, nullptr, nullptr, out, 1, &count, &m.module), c.result);
        // The array starts uninitialized and is compared over its full size, so the module has to
        // write the whole record even when it returns an error.
        EXPECT_EQ(differences(reinterpret_cast<BYTE*>(out), bytesOf(c.entry, sizeof out)), "");
    }
    // localprobe2 serves USB records only.
    STATAPI_DEVICE lpt = office(STATAPI_TRANSPORT_LPT);
    int count = -1;
    STATAPI_TEXT text[1];
    EXPECT_EQ(proc("localprobe2.dll", "STATAPISRV_GetDevSerial")(&lpt, nullptr, nullptr, text, 1,
                                                                 &count, &m.module),
              STATAPI_ERR_TRANSPORT);
    // The null module object is what makes this a parameter error. A null buffer with capacity 0
    // is accepted, as the last call of this test shows by returning a different code.
    EXPECT_EQ(status(&lpt, nullptr, nullptr, nullptr, 0, &count, nullptr), STATAPI_ERR_PARAMETER);

    // An item that reaches past the status text copied, and one past the allowed position.
    for (const char* item : {R"(<byte def="GETDEVINFO_MACADDRESS" index="60" len="6"/>)",
                             R"(<byte def="GETDEVINFO_MACADDRESS" index="256" len="1"/>)",
                             R"(<byte def="GETDEVINFO_MACADDRESS" index="1" len="-1"/>)"}) {
        // With index 60 and length 6 the item needs bytes up to 65 of a block that ends at 63. The
        // last variant has a negative length. An item that is present but unusable gives
        // STATAPI_ERR_NOITEMS, while a configuration without the item gives STATAPI_ERR_NOVALUE
        // below.
        TestModule bad(std::string("<localprobe>") + item + "</localprobe>");
        STATAPI_INFO info[1];
        STATAPI_DEVICE d = office();
        EXPECT_EQ(proc("localprobe.dll", "STATAPISRV_GetDevInfo")(&d, nullptr, nullptr, info, 1,
                                                                  &count, &bad.module),
                  STATAPI_ERR_NOITEMS)
            << item;
        EXPECT_EQ(count, 0);
    }
    TestModule empty("<localprobe/>");
    STATAPI_DEVICE d = office();
    EXPECT_EQ(proc("localprobe.dll", "STATAPISRV_GetDevInfo")(&d, nullptr, nullptr, nullptr, 0,
                                                              &count, &empty.module),
              STATAPI_ERR_NOVALUE);
}

// A printer whose mapping does not exist yet: the module has the printer's monitor read the
// device once, through the spooler, and reads what the monitor then publishes; later calls read
// the mapping as it stands. The test monitor counts the requests in the controller version.
TEST_F(LocalModules, AMissingMappingIsAskedForOnceThenRead) {
    TestModule m(kConfiguration);
    // The monitor is registered before addPrinter, whose driver record refers to it by this name.
    MONITOR_INFO_2A monitor{const_cast<LPSTR>("Refresh Monitor"), nullptr,
                            const_cast<LPSTR>("refreshmon")};
    ASSERT_TRUE(AddMonitor(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    // The driver needs a name of its own: SetUp has registered the PCL driver with the monitor
    // Mon, and the monitor is found through the driver.
    addPrinter("Fresh", "Orvalis MF4250 Series Fresh", "USB007", "Refresh Monitor");
    // The spooler opens the printer's port through its monitor with the first job.
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinter("Fresh", &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("Opens the port"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_NE(StartDocPrinter(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    char data[16] = {};
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer, data, sizeof data, &written));
    ASSERT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    bool printed = false;
    // The spooler prints the job on its own time, so the log is polled: up to 3000 rounds with 20
    // ms pauses, about a minute, before the test gives up.
    for (int i = 0; i < 3000 && !printed; ++i) {
        for (const auto& e : orvia::spool::readJobLog()) {
            printed = printed || (e.document == "Opens the port" && e.outcome == "printed");
        }
        if (!printed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(printed);
    // Checked after printing and before the first query, so a mapping found later can only stem
    // from the module's request and not from the job.
    ASSERT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "Refresh MonitorUSB007"), nullptr)
        << "the monitor publishes only when asked";

    auto version = proc("localprobe.dll", "STATAPISRV_GetDevVersion");
    ASSERT_NE(version, nullptr);
    STATAPI_DEVICE d = office();
    std::strcpy(d.printerName, "Fresh");
    // Both rounds must read RQ01. If the second call asked the monitor again, the request counter
    // would have moved on and the text would differ.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        std::vector<BYTE> out(2 * 784, 0);
        int count = -1;
        EXPECT_EQ(version(&d, nullptr, nullptr, out.data(), 2, &count, &m.module), 0);
        EXPECT_EQ(count, 2);
        // Offset 269 is the version text of the first entry, the same place where the query table
        // expects V1.2.
        EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 269), "RQ01");
    }
    EXPECT_TRUE(orvia::spool::stopSpooler());
}

TEST_F(LocalModules, SearchFindsOnlyUsbPrintersOfTheFamily) {
    TestModule m(kConfiguration);
    // Each printer misses one condition: Parallel is not on a USB port, Prefix has a device whose
    // model is just the beginning of the family's, and Foreign has another driver although its
    // device reports the right model. Strict uses the bare alternative name as its driver name.
    addPrinter("Parallel", "Orvalis MF4250 Series PCL", "LPT1");
    addPrinter("Prefix", "Orvalis MF4250 Series PCL", "USB002");
    addPrinter("Foreign", "Foreign Laser", "USB003");
    addPrinter("Strict", "Orvalis MF4250 Series", "USB004");
    // The printers to be rejected get a readable mapping too, so that none of them is left out
    // merely because its status could not be read.
    publish("MonLPT1", content("Orvalis MF4250", statusBlock()));
    publish("MonUSB002", content("Orvalis MF425", statusBlock()));
    publish("MonUSB003", content("Orvalis MF4250", statusBlock()));
    publish("MonUSB004", content("Orvalis MF4250", statusBlock()));
    struct Case {
        const char* library;
        int capacity;
        std::vector<std::string> printers;
    };
    // With no room the search reports no printers, unlike GetDevInfo, which counts its entry even
    // then.
    const Case cases[] = {{"localprobe.dll", 4, {"Office", "Strict"}},
                          {"localprobe.dll", 1, {"Office"}},
                          {"localprobe.dll", 0, {}},
                          // the strict family needs a blank after the model in the driver name
                          {"directprobe.dll", 4, {"Office"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + std::to_string(c.capacity));
        auto search = proc(c.library, "STATAPISRV_SearchDevice");
        STATAPI_DEVICE filter{};
        std::vector<STATAPI_DEVICE> out(4);
        int count = -1;
        // The buffer holds four records whatever the capacity, which matches the largest capacity
        // in the table. The assertion ends the test on an error code, before the records are
        // looked at.
        ASSERT_EQ(search(&filter, nullptr, nullptr, out.data(), c.capacity, &count, &m.module), 0);
        std::vector<std::string> found;
        for (int i = 0; i < count; ++i) {
            found.push_back(out[static_cast<std::size_t>(i)].printerName);
            EXPECT_STREQ(out[static_cast<std::size_t>(i)].model, "Orvalis MF4250");
            EXPECT_EQ(out[static_cast<std::size_t>(i)].foundBy, STATAPI_TRANSPORT_USB);
            EXPECT_EQ(out[static_cast<std::size_t>(i)].transport, STATAPI_TRANSPORT_USB);
        }
        // The vectors are compared in order, so Office has to come before Strict, as they were
        // registered.
        EXPECT_EQ(found, c.printers);
        // Without this guard the capacity 0 case would compare the names of a record that was
        // never filled.
        if (!found.empty()) {
            EXPECT_STREQ(out[0].driverName, "Orvalis MF4250 Series PCL");
            EXPECT_STREQ(out[0].portName, "USB001");
        }
    }
}

} // namespace
