// notetext: alert entries explained by a message catalogue, and the family's own catalogue and
// local configuration reached through statapi.
#include "platform/base/module.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"
#include "status/markupcfg/markupcfg.h"
#include "status/portstatus/port_status.h"
#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// The first alertcode entry, with value #, explains failed queries. Code 808 appears twice: with
// group and index for one place, and without them for the rest. The second spells VALUE in
// capitals, so attribute names must match regardless of case. An option turns the request's keys
// into a picture suffix, and a file element replaces the combination of image key and suffix by a
// name of its own.
const char* kCatalogue = R"(<messages>
<alertcode value="#"><stat>No answer</stat><rcvr>Check the cable</rcvr><imageKey>offline</imageKey></alertcode>
<alertcode value="808" group="8" index="1"><stat>Paper jam</stat><rcvr>Open the cover</rcvr><imageKey>jam</imageKey></alertcode>
<alertcode VALUE="808"><stat>Paper jam somewhere</stat><rcvr>Look inside</rcvr><imageKey>jam</imageKey></alertcode>
<alertcode value="90*"><stat>Ready</stat><imageKey>ready</imageKey></alertcode>
<option>NoAttributes</option>
<option key1="Cass*" key2="*">_tray</option>
<option key2="4294967295" key3="1.3.6" key4="10.0.0.1">_all</option>
<file imageKey="jam" option="_tray">jam_cassette</file>
</messages>
)";

STATAPI_STATUS alert(LONG code, LONG group, LONG index, bool failed = false) {
    STATAPI_STATUS s{};
    // Both failure fields are set together, and the code stays whatever the caller passes. The
    // test uses 0 there, so the entry for # has to be chosen by the failure and not by the code.
    s.queryFailed = failed ? 1 : 0;
    s.queryFailure = failed ? 1 : 0;
    s.code = code;
    s.group = group;
    s.index = index;
    return s;
}

STATAPI_OPTION option(BYTE kind, const std::vector<BYTE>& value) {
    STATAPI_OPTION o{};
    o.valid = 1;
    o.kind = kind;
    // The value is copied without a terminator and its length is kept separately, so it must fit
    // into o.value. Kinds 1 to 5 decide how the bytes are read: the test passes numbers, text,
    // word lists and address bytes through the same field.
    std::memcpy(o.value, value.data(), value.size());
    o.length = static_cast<DWORD>(value.size());
    return o;
}

std::vector<BYTE> word(std::int32_t v) {
    std::vector<BYTE> b(4);
    // Copies the number in the machine's own byte order, so -1 becomes four 0xFF bytes.
    std::memcpy(b.data(), &v, 4);
    return b;
}

using GetMsgFn = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*, STATAPI_MODULE*);

// Holds the three texts of a message as strings, so one comparison covers them and a mismatch
// shows them together.
struct Message {
    std::string status, recovery, picture;
    bool operator==(const Message&) const = default;
};

// googletest finds this operator through the type's namespace and prints readable texts for a
// failed EXPECT_EQ instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << "{" << m.status << "|" << m.recovery << "|" << m.picture << "}";
}

TEST(MessageModule, AlertsExplainedByTheCatalogue) {
    const fs::path folder = orvia::testing::makeTempDirectory("messages");
    std::ofstream(folder / "messages.xml") << kCatalogue;
    MARKUP_DOCUMENT* document = MARKUPCFG_Open((folder / "messages.xml").string().c_str());
    ASSERT_NE(document, nullptr);
    std::string images = "/opt/images";
    STATAPI_MODULE module{};
    module.document = document;
    module.imageFolder = images.data();
    auto getMsg = orvia::base::procAs<GetMsgFn>(LoadLibrary("notetext.dll"), "STATAPISRV_GetMsg");
    ASSERT_NE(getMsg, nullptr);

    // The order is that of the expected messages in each case. The second alert matches 808 with
    // group 8 and index 1, the third falls back to the general 808, 9001 matches 90*, and 555
    // matches nothing but still takes up a slot.
    const STATAPI_STATUS alerts[] = {alert(0, 0, 0, true), alert(808, 8, 1), alert(808, 6, 2),
                                     alert(9001, 0, 0), alert(555, 1, 1)};
    const STATAPI_OPTION cassette[] = {option(3, {'C', 'a', 's', 's', 'e', 't', 't', 'e'})};
    const STATAPI_OPTION lower[] = {option(3, {'L', 'o', 'w', 'e', 'r'})};
    // The same kind of word is read in two ways: kind 1 as signed, kind 2 as unsigned. The -1 of
    // kind 2 therefore becomes 4294967295, the key2 of the option _all, and the -5 beside it does
    // not prevent the match.
    const STATAPI_OPTION numbers[] = {option(1, word(-5)), option(2, word(-1))};
    // Collects 1, 3 and 6 as three 4-byte words, 12 bytes in total, which the module has to join
    // to the text 1.3.6.
    std::vector<BYTE> arcs = word(1);
    for (int arc : {3, 6}) {
        auto w = word(arc);
        arcs.insert(arcs.end(), w.begin(), w.end());
    }
    const STATAPI_OPTION oid[] = {option(4, arcs)};
    const STATAPI_OPTION address[] = {option(5, {10, 0, 0, 1})};

    struct Case {
        const char* name;
        STATAPI_MSGREQUEST request;
        const char* imageFolder;
        std::vector<Message> messages;
    };
    // A picture is folder, image key, option suffix and .jpg: offline with _tray gives
    // offline_tray.jpg. Jam with _tray is caught by the file element and becomes jam_cassette.jpg,
    // while jam with _all has no such element and keeps the composed name. Without keys no suffix
    // is added, not even from the option that has no attributes, and a null folder becomes a dot.
    const Case cases[] = {
        {"a cassette key picks the tray option",
         {0, alerts, {{1, cassette}, {0, nullptr}, {0, nullptr}, {0, nullptr}}},
         "/opt/images",
         {{"No answer", "Check the cable", "/opt/images/offline_tray.jpg"},
          {"Paper jam", "Open the cover", "/opt/images/jam_cassette.jpg"},
          {"Paper jam somewhere", "Look inside", "/opt/images/jam_cassette.jpg"},
          {"Ready", "", "/opt/images/ready_tray.jpg"},
          {}}},
        {"keys of every kind",
         {0, alerts, {{1, lower}, {2, numbers}, {1, oid}, {1, address}}},
         "/opt/images",
         {{"No answer", "Check the cable", "/opt/images/offline_all.jpg"},
          {"Paper jam", "Open the cover", "/opt/images/jam_all.jpg"},
          {"Paper jam somewhere", "Look inside", "/opt/images/jam_all.jpg"},
          {"Ready", "", "/opt/images/ready_all.jpg"},
          {}}},
        {"no keys and no image folder",
         {0, alerts, {}},
         nullptr,
         {{"No answer", "Check the cable", "./offline.jpg"},
          {"Paper jam", "Open the cover", "./jam.jpg"},
          {"Paper jam somewhere", "Look inside", "./jam.jpg"},
          {"Ready", "", "./ready.jpg"},
          {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module.imageFolder = c.imageFolder != nullptr ? images.data() : nullptr;
        STATAPI_DEVICE device{};
        device.transport = STATAPI_TRANSPORT_MSG;
        // Six records for a capacity of five: the last is a guard that must keep its 0xAB fill.
        std::vector<STATAPI_MESSAGE> out(6);
        std::memset(out.data(), 0xAB, out.size() * sizeof(STATAPI_MESSAGE));
        int count = -1;
        // The third argument carries the number of alerts as a pointer-sized integer, not an
        // address. It has to equal the length of the alerts array, here 5.
        ASSERT_EQ(getMsg(&device, const_cast<STATAPI_MSGREQUEST*>(&c.request),
                         reinterpret_cast<void*>(std::intptr_t{5}), out.data(), 5, &count, &module),
                  0);
        // The unexplained alert is counted as well, so messages and alerts stay paired by index.
        ASSERT_EQ(count, 5);
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const Message got{out[i].status, out[i].recovery, out[i].picture};
            EXPECT_EQ(got, c.messages[i]) << i;
            // Joining the first and last byte with OR checks both ends of the reserved field at
            // once: the result is 0 only if both were cleared from the fill.
            EXPECT_EQ(out[i].reserved1[0] | out[i].reserved1[255], 0);
        }
        // The cast is needed where char is signed: the stored byte then reads as -85 and would not
        // equal the plain integer 171.
        EXPECT_EQ(out[5].status[0], char(0xAB)) << "past capacity";
    }

    STATAPI_MSGREQUEST request{0, alerts, {}};
    STATAPI_DEVICE network{};
    network.transport = STATAPI_TRANSPORT_SNMP;
    STATAPI_MESSAGE out[1];
    int count = -1;
    // The catalogue and the request are valid here, so the refusal comes from the SNMP transport
    // alone, and the count is reset to 0.
    EXPECT_EQ(getMsg(&network, &request, reinterpret_cast<void*>(std::intptr_t{5}), out, 1, &count,
                     &module),
              STATAPI_ERR_TRANSPORT);
    EXPECT_EQ(count, 0);
    STATAPI_DEVICE device{};
    device.transport = STATAPI_TRANSPORT_MSG;
    // A null buffer with capacity 0 is a valid way to ask for the number of messages.
    EXPECT_EQ(getMsg(&device, &request, reinterpret_cast<void*>(std::intptr_t{5}), nullptr, 0,
                     &count, &module),
              0);
    EXPECT_EQ(count, 5) << "counted without room";
    EXPECT_EQ(getMsg(&device, nullptr, nullptr, out, 1, &count, &module), STATAPI_ERR_PARAMETER);
    // A module object whose document is null cannot explain anything, and the call is refused just
    // like one without a request.
    STATAPI_MODULE noCatalogue{};
    EXPECT_EQ(getMsg(&device, &request, nullptr, out, 1, &count, &noCatalogue),
              STATAPI_ERR_PARAMETER);
    // The document is freed after the last call because module.document points at it throughout
    // the test.
    MARKUPCFG_Free(document);
}

using InitFn = int (*)(STATAPI_DEVICE*);
using ForwardFn = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*);
using SearchFn = int (*)(STATAPI_DEVICE*, void*, void*, STATAPI_DEVICE*, int, int*);

// The family's folder as installed beside statapi: its local configuration decodes a USB
// printer's published status, and its catalogue explains the states.
TEST(FamilyFolder, LocalStatusAndMessagesThroughStatapi) {
    orvia::testing::useFreshSysroot();
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>("Orvalis MF4250 Series PCL");
    d.pMonitorName = const_cast<LPSTR>("Mon");
    // The driver and the port have to exist before AddPrinter, which refers to both by name. The
    // monitor name Mon and the port USB001 determine the mapping name published below.
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
    AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port), const_cast<LPSTR>("USB Monitor"));
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>("Office");
    p.pPortName = const_cast<LPSTR>("USB001");
    p.pDriverName = d.pName;
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    // A paper jam (808) in tray 1 with A4 plain paper; the block as the family lays it out.
    std::vector<BYTE> block(166, 0);
    block[165] = 5;                     // device state: error
    block[1] = 4;                       // printer state
    // High byte first: 0x03 * 256 + 0x28 = 768 + 40 = 808.
    block[21] = 0x03, block[22] = 0x28; // alert code 808
    block[2] = 0;                       // no third tray
    block[3] = 9, block[4] = 1;         // tray 1: A4, plain
    block[5] = 4, block[6] = 1;         // tray 2: Letter, plain
    block[7] = 60;                      // black toner 60 %
    std::string text = "MFG:Arventa;MDL:Orvalis MF4250;VSTATUS:";
    std::vector<BYTE> content{0, 0};
    content.insert(content.end(), text.begin(), text.end());
    content.insert(content.end(), block.begin(), block.end());
    // Writing the low byte is enough for this size: 2 + 39 + 166 = 207, and the high byte stays 0.
    // A block 49 bytes longer would reach 256 and need both bytes.
    content[1] = BYTE(content.size());
    // The writer stays in scope to the end of the test, since the status and tray queries read the
    // mapping it holds.
    orvia::portstatus::StatusMapping writer;
    ASSERT_TRUE(writer.publish("MonUSB001", content));

    HMODULE statapi = LoadLibrary("statapi.dll");
    ASSERT_NE(statapi, nullptr);
    // The exports are fetched by ordinal, which MAKEINTRESOURCE packs into the name argument.
    // Ordinal 1 is called before the others and must return 0.
    ASSERT_EQ(orvia::base::procAs<InitFn>(statapi, MAKEINTRESOURCE(1))(nullptr), 0);
    auto search = orvia::base::procAs<SearchFn>(statapi, MAKEINTRESOURCE(8));
    STATAPI_DEVICE filter{};
    filter.transport = STATAPI_TRANSPORT_USB;
    STATAPI_DEVICE found[2];
    int count = -1;
    ASSERT_EQ(search(&filter, nullptr, nullptr, found, 2, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(found[0].model, "Orvalis MF4250");
    EXPECT_STREQ(found[0].printerName, "Office");

    // Later queries use the record the search returned, as a copy, because its transport is
    // changed further down.
    STATAPI_DEVICE device = found[0];
    STATAPI_STATUS status[4];
    ASSERT_EQ(orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(9))(&device, nullptr, nullptr,
                                                                          status, 4, &count),
              0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(status[0].code, 808);
    EXPECT_EQ(status[0].status, 5);
    STATAPI_TRAY trays[3];
    ASSERT_EQ(orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(12))(
                  &device, nullptr, nullptr, trays, 3, &count),
              0);
    // Three records are offered and two come back, since the block's tray option byte is 0.
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(trays[0].name, "Cassette 1");
    EXPECT_STREQ(trays[0].paper, "A4");
    EXPECT_STREQ(trays[1].paper, "Letter");
    EXPECT_STREQ(trays[1].mediaName, "Plain paper");

    // The monitor asks for messages with the record's transport set to MSG.
    device.transport = STATAPI_TRANSPORT_MSG;
    // The request points at the status array filled by the earlier query, so that query has to
    // succeed first. The 1 passed below is the number of its entries to explain.
    STATAPI_MSGREQUEST request{0, status, {}};
    STATAPI_MESSAGE message[1];
    ASSERT_EQ(orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(37))(
                  &device, &request, reinterpret_cast<void*>(std::intptr_t{1}), message, 1, &count),
              0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(message[0].status, "Paper jam");
    EXPECT_STREQ(message[0].recovery, "Open the front cover and remove the jammed paper.");
    // Just the file name and its folder are compared, because the leading part of the path depends
    // on where the family's folder is installed.
    const std::string picture = message[0].picture;
    EXPECT_EQ(fs::path(picture).filename(), "jam.jpg");
    EXPECT_EQ(fs::path(picture).parent_path().filename(), "image");
    // Ordinal 2 is called while the library is still loaded; after FreeLibrary its address may no
    // longer be valid.
    orvia::base::procAs<int (*)()>(statapi, MAKEINTRESOURCE(2))();
    FreeLibrary(statapi);
}

} // namespace
