// The device list's rules without a window: the monitor's arguments and the "-REGIST" start,
// settings in the profile, the address list's Add rules, the address field's typing and the
// seconds clamps, and the rows' cells and order.
#include "monitor/statlist/address_field.h"
#include "monitor/statlist/address_list.h"
#include "monitor/statlist/device_rows.h"
#include "monitor/statlist/monitor_start.h"
#include "monitor/statlist/search_options.h"
#include "monitor/statlist/tests/dotted_address.h"

#include "platform/base/profile.h"
#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::monitor::statlist;
namespace fs = std::filesystem;

namespace {

using statlisttest::address;

// A device found over SNMP. Everything not set here is zero, so printer and port names are empty;
// the texts are copied without a length check and must fit their fields.
STATAPI_DEVICE networkDevice(const char* model, const char* ip, const char* oid) {
    STATAPI_DEVICE d{};
    std::strcpy(d.model, model);
    std::strcpy(d.sysObjectID, oid);
    d.foundBy = d.transport = STATAPI_TRANSPORT_SNMP;
    d.ipAddress = address(ip);
    return d;
}

// A device on a local port, without an address. The cases below use interface 8 for USB, 4 for a
// printer port and 1 as a value the monitor has no switch for.
STATAPI_DEVICE portDevice(DWORD iface, const char* model, const char* printer, const char* port) {
    STATAPI_DEVICE d{};
    std::strcpy(d.model, model);
    std::strcpy(d.printerName, printer);
    std::strcpy(d.portName, port);
    d.foundBy = d.transport = iface;
    return d;
}

using Args = std::vector<std::string>;

// Each expected string is one whole argument. The quotes around model and printer name are part of
// the text handed over, not shell quoting, so a blank inside a name splits nothing.
TEST(MonitorArguments, OneSwitchWithItsValuePerArgument) {
    struct Case {
        const char* name;
        STATAPI_DEVICE device;
        Args expected;
    };
    // The high octets lie above 127, where a signed byte would print as a negative number. An
    // empty object ID still yields a bare "-ID", whereas an unknown interface yields no arguments
    // at all.
    const Case cases[] = {
        {"network",
         networkDevice("M", "192.168.1.20", "1.3.6.1.4.1.9"),
         {"-MODEL\"M\"", "-IP192.168.1.20", "-IFSNMP", "-ID1.3.6.1.4.1.9"}},
        {"high octets",
         networkDevice("MF 4250", "255.254.0.200", ""),
         {"-MODEL\"MF 4250\"", "-IP255.254.0.200", "-IFSNMP", "-ID"}},
        {"USB",
         portDevice(8, "Orvalis MF", "Office MF", "USB001"),
         {"-MODEL\"Orvalis MF\"", "-IFUSB", "-DRV\"Office MF\"", "-PORTUSB001"}},
        {"printer port",
         portDevice(4, "Orvalis MF", "Desk", "LPT1:"),
         {"-MODEL\"Orvalis MF\"", "-IFLPT", "-DRV\"Desk\"", "-PORTLPT1:"}},
        {"a model that carries a switch stays one argument",
         networkDevice("X\" -IP1.2.3.4", "10.0.0.1", "1"),
         {"-MODEL\"X\" -IP1.2.3.4\"", "-IP10.0.0.1", "-IFSNMP", "-ID1"}},
        {"unknown interface", portDevice(1, "M", "P", "Q"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitorArguments(c.device), c.expected);
    }
}

// The switch is found as a substring of any argument, and its case matters.
TEST(MonitorArguments, RegistSwitchAnywhere) {
    EXPECT_TRUE(hasRegistSwitch({"-REGIST"}));
    EXPECT_TRUE(hasRegistSwitch({"x", "a-REGISTb"}));
    EXPECT_FALSE(hasRegistSwitch({"-regist"}));
    EXPECT_FALSE(hasRegistSwitch({}));
}

class ProfileTest : public ::testing::Test {
protected:
    // Gives each test an empty profile, so that no test reads values another one saved.
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    const std::string kCompany = "Arventa";
};

// Four entries are stored and two monitors start. Device1 has an unknown interface and Device2
// holds 5 bytes where a whole record is needed; both are passed over without ending the loop, so
// Device3 still gets its monitor.
TEST_F(ProfileTest, RegistStartsOneMonitorPerWatchedDeviceInOrder) {
    StatlistProfile profile(kCompany);
    const auto& shared = profile.shared();
    const STATAPI_DEVICE first = networkDevice("MF 4250", "10.0.0.7", "1.3.6.1.4.1.3471.1.4250");
    const STATAPI_DEVICE odd = portDevice(1, "Odd", "P", "Q");
    const STATAPI_DEVICE second = portDevice(8, "MF 300", "Office", "USB002");
    ASSERT_TRUE(shared.writeBinary("Watch", "Device0", &first, sizeof first));
    ASSERT_TRUE(shared.writeBinary("Watch", "Device1", &odd, sizeof odd));
    ASSERT_TRUE(shared.writeBinary("Watch", "Device2", "short", 5));
    ASSERT_TRUE(shared.writeBinary("Watch", "Device3", &second, sizeof second));
    ASSERT_TRUE(shared.writeInt("Watch", "Num", 4));

    std::vector<Args> started;
    const fs::path program = "/opt/suite/statwatch";
    // The starter only records what it is given, so no process runs; the two calls it accepts make
    // up the returned count.
    const int count = startWatchedMonitors(shared, program, [&](const fs::path& p, const Args& a) {
        EXPECT_EQ(p, program);
        started.push_back(a);
        return true;
    });
    EXPECT_EQ(count, 2);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], monitorArguments(first));
    EXPECT_EQ(started[1], monitorArguments(second));

    // The four records are still in the profile, so this shows that Num alone decides how many are
    // read.
    ASSERT_TRUE(shared.writeInt("Watch", "Num", 0));
    EXPECT_EQ(startWatchedMonitors(shared, program, [](auto&, auto&) { return true; }), 0);
}

TEST_F(ProfileTest, SetupFileAndSearchOptions) {
    const fs::path folder = orvia::testing::makeTempDirectory("statlist");
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // readSetupFile opens it.
    std::ofstream(folder / "Statlist.ini")
        << "[Main]\nLanguage=Statlist_en.ini\nManufacturer=Orvalis\nCompany=Arventa\n"
           "MutexName=StatlistWindow\nBroadCast=0\n";
    const SetupFile setup = readSetupFile(folder);
    ASSERT_TRUE(setup.ok);
    EXPECT_EQ(setup.manufacturer, "Orvalis");
    // The setup file gives a bare file name, which is resolved against the folder the setup file
    // was read from.
    EXPECT_EQ(setup.languageIni(), folder / "Statlist_en.ini");
    EXPECT_EQ(setup.statwatchProgram(), folder / "statwatch");

    StatlistProfile profile(setup.company);
    SEARCH_OPTIONS stored;
    stored.broadCast = 1;
    stored.retry = 4;
    stored.timeOut = 9;
    stored.filter = 1;
    std::strcpy(stored.community, "public");
    ASSERT_TRUE(profile.saveSearchOptions(stored, {"10.0.0.1", "10.0.0.5,10.0.0.9", "10.0.1.1"}));
    SEARCH_OPTIONS loaded = profile.loadSearchOptions(setup);
    EXPECT_EQ(loaded.broadCast, 0) << "the setup file turns the broadcast off at every start";
    // The retry count is not carried over: 4 was in the saved options and 0 comes back, unlike the
    // timeout and the filter.
    EXPECT_EQ(loaded.retry, 0);
    EXPECT_EQ(loaded.timeOut, 9);
    EXPECT_EQ(loaded.filter, 1);
    EXPECT_STREQ(loaded.community, "public");

    // Saving a shorter list leaves the higher values in place, and the count stops the read.
    ASSERT_TRUE(profile.saveSearchOptions(stored, {"10.0.2.1"}));
    EXPECT_EQ(profile.loadIpList(), (std::vector<std::string>{"10.0.2.1"}));
    // The keys count from 0, so IPList2 is the third entry of the first save, still there after
    // the one-entry save.
    EXPECT_EQ(profile.shared().readString("SearchOption", "IPList2", ""), "10.0.1.1");

    // An empty entry ends the list.
    ASSERT_TRUE(profile.saveSearchOptions(stored, {"10.0.0.1", "", "10.0.0.3"}));
    EXPECT_EQ(profile.loadIpList(), (std::vector<std::string>{"10.0.0.1"}));

    // A community that does not fit is left empty.
    std::strcpy(stored.community, "");
    ASSERT_TRUE(profile.saveSearchOptions(stored, {}));
    // An empty community that was saved comes back empty; the default "zadado" is for a profile in
    // which nothing was saved.
    EXPECT_STREQ(profile.loadSearchOptions(setup).community, "");

    // Opening the stream again truncates the file, so the MutexName line from above is gone.
    std::ofstream(folder / "Statlist.ini") << "[Main]\nCompany=Arventa\n";
    EXPECT_FALSE(readSetupFile(folder).ok) << "no mutex name, no start";
}

// Nothing has been saved and the setup file object is untouched, so the values read first are the
// built-in defaults.
TEST_F(ProfileTest, DefaultsAndMonitorSetting) {
    StatlistProfile profile(kCompany);
    SetupFile setup;
    const SEARCH_OPTIONS o = profile.loadSearchOptions(setup);
    EXPECT_EQ(o.broadCast, 1);
    EXPECT_EQ(o.timeOut, 3);
    EXPECT_STREQ(o.community, "zadado");
    MONITOR_SETTING s = profile.loadMonitorSetting();
    EXPECT_EQ(s.errorPopup, 1);
    EXPECT_EQ(s.errorBeep, 0);
    EXPECT_EQ(s.simpleView, 1);
    EXPECT_EQ(s.updatetime, 10);
    s.updatetime = 25;
    s.errorBeep = 1;
    ASSERT_TRUE(profile.saveMonitorSetting(s));
    // Read by its key and with a fallback of 0, so a value stored under another name or section
    // would show.
    EXPECT_EQ(profile.shared().readInt("Setting", "Updatetime", 0), 25);
    EXPECT_EQ(profile.loadMonitorSetting().errorBeep, 1);
}

// An address as the field reports it: count is the number of octets that hold text, so a count of
// 0 stands for an empty field whatever the octets say.
TypedAddress typed(std::array<BYTE, 4> octets, int count = 4) {
    return {count, octets};
}

TEST(AddressList, AddRules) {
    struct Case {
        const char* name;
        std::vector<IpRow> before;
        bool range;
        TypedAddress start, end;
        AddResult expected;
    };
    // 25 ranges of 10 addresses each make 250, five short of the limit of 255 for the whole list.
    std::vector<IpRow> listed250;
    for (int i = 0; i < 25; ++i) {
        const std::string base = "10.1." + std::to_string(i) + ".";
        listed250.push_back({base + "1", base + "10"});
    }
    // Ranges count both ends: .1 to .255 is 255 addresses and fits, .0 to .255 is 256 and does
    // not. An end below the start gets the same answer as a range that is too large. Only an
    // identical entry counts as already listed; a single address inside a listed range is added.
    // The total may reach 255 exactly, so 250 and 5 pass while 250 and 6 do not.
    const Case cases[] = {
        {"255 addresses",
         {},
         true,
         typed({192, 168, 0, 1}),
         typed({192, 168, 0, 255}),
         AddResult::Added},
        {"256 addresses",
         {},
         true,
         typed({192, 168, 0, 0}),
         typed({192, 168, 0, 255}),
         AddResult::RangeTooLarge},
        {"end below start",
         {},
         true,
         typed({10, 0, 0, 9}),
         typed({10, 0, 0, 2}),
         AddResult::RangeTooLarge},
        {"start equals end",
         {},
         true,
         typed({10, 0, 0, 9}),
         typed({10, 0, 0, 9}),
         AddResult::Added},
        {"empty end field", {}, true, typed({10, 0, 0, 9}), typed({}, 0), AddResult::NothingTyped},
        {"single inside a listed range",
         {{"10.0.0.1", "10.0.0.10"}},
         false,
         typed({10, 0, 0, 5}),
         {},
         AddResult::Added},
        {"same range again, other case",
         {{"10.0.0.1", "10.0.0.10"}},
         true,
         typed({10, 0, 0, 1}),
         typed({10, 0, 0, 10}),
         AddResult::AlreadyListed},
        {"250 listed, 6 more", listed250, true, typed({10, 2, 0, 1}), typed({10, 2, 0, 6}),
         AddResult::TooManyInAll},
        {"250 listed, 5 more", listed250, true, typed({10, 2, 0, 1}), typed({10, 2, 0, 5}),
         AddResult::Added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IpRow> rows = c.before;
        // A single entry is built from the start field alone; the end of such a case is never
        // looked at.
        const AddResult r = c.range ? addRange(rows, c.start, c.end) : addSingle(rows, c.start);
        EXPECT_EQ(r, c.expected);
        // A refused entry must leave the list as it was, and an accepted one adds exactly one row,
        // however many addresses it covers.
        EXPECT_EQ(rows.size(), c.before.size() + (r == AddResult::Added ? 1 : 0));
    }
    std::vector<IpRow> rows;
    TypedAddress partial{3, {10, 0, 0, 0}};
    ASSERT_EQ(addRange(rows, partial, typed({10, 0, 0, 4})), AddResult::Added);
    EXPECT_EQ(rows.back().entryText(), "10.0.0.0,10.0.0.4") << "an empty octet is 0";
    EXPECT_EQ(rows.back().addressCount(), 5u);
}

TEST(AddressList, SearchAddressesStopAt255) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"a full range leaves the next entry out",
         {"10.0.0.1,10.0.0.255", "10.0.1.1"},
         255,
         "10.0.0.1",
         "10.0.0.255"},
        {"end below start asks upward", {"10.0.0.9,10.0.0.1"}, 255, "10.0.0.9", "10.0.1.7"},
        {"single and range", {"10.0.5.5", "10.0.0.1,10.0.0.3"}, 4, "10.0.5.5", "10.0.0.3"},
        {"empty octets read as 0", {"10.0..7"}, 1, "10.0.0.7", "10.0.0.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DWORD> a = searchAddresses(c.entries);
        // Has to stop the test on a wrong count, since front() and back() below are undefined on
        // an empty vector.
        ASSERT_EQ(a.size(), c.count);
        EXPECT_EQ(dottedText(a.front()), c.first);
        EXPECT_EQ(dottedText(a.back()), c.last);
    }
}

// Keys of a typing script: one character each, with '<' '>' '^' '$' '~' for Left, Right, Home,
// End and Backspace.
void play(AddressFieldModel& f, const std::string& script) {
    for (char c : script) {
        switch (c) {
        case '<':
            f.key(FieldKey::Left);
            break;
        case '>':
            f.key(FieldKey::Right);
            break;
        case '^':
            f.key(FieldKey::Home);
            break;
        case '$':
            f.key(FieldKey::End);
            break;
        case '~':
            f.key(FieldKey::Back);
            break;
        // Everything else is typed as it stands, also blanks and letters, because dropping them is
        // the field's job.
        default:
            f.type(c);
        }
    }
}

TEST(AddressField, TypingRules) {
    struct Case {
        const char* name;
        std::string script;
        std::array<std::string, 4> texts;
        int focus;
    };
    // A third digit moves the focus on only if the octet stays within 255: 192 moves on, while 300
    // and 256 are set to 255 and keep the focus. In "1.2.3<<<" the first Left passes the 3, the
    // second crosses to the end of the octet before, and the third passes the 2, so the focus ends
    // on octet 1. Home goes to the first octet, which is why the 9 lands in front of the 1.
    const Case cases[] = {
        {"third digit moves on, the dot then finds an empty octet", "192.", {"192", "", "", ""}, 1},
        {"a whole address", "192.168.0.12", {"192", "168", "0", "12"}, 3},
        {"300 shows 255 and stays", "300", {"255", "", "", ""}, 0},
        {"256 in the second octet", "10.256", {"10", "255", "", ""}, 1},
        {"letters and blanks dropped", "1a b2", {"12", "", "", ""}, 0},
        {"dot in an empty octet dropped", ".5", {"5", "", "", ""}, 0},
        {"the last octet takes three digits, no more", "1.2.3.1234", {"1", "2", "3", "123"}, 3},
        {"456 in the last octet is 255", "1.2.3.456", {"1", "2", "3", "255"}, 3},
        {"left at the start of an octet", "1.2.3<<<", {"1", "2", "3", ""}, 1},
        {"right at the end of the last octet stays", "1.2.3.4>>", {"1", "2", "3", "4"}, 3},
        {"home then typing at the start", "1.2$^9", {"91", "2", "", ""}, 0},
        {"backspace", "12~3", {"13", "", "", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each case, so that neither text nor focus carries over.
        AddressFieldModel f;
        play(f, c.script);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.text(i), c.texts[std::size_t(i)]) << "octet " << i;
        }
        EXPECT_EQ(f.focused(), c.focus);
    }
}

// Pasted text goes into the focused octet only. The dot in "1.2" is dropped rather than moving on,
// giving 12; of the five nines one still fits, giving 129, and the rest do not spill into the next
// octet.
TEST(AddressField, PasteAndQuery) {
    AddressFieldModel f;
    f.paste("1.2");
    EXPECT_EQ(f.text(0), "12");
    f.paste("99999");
    EXPECT_EQ(f.text(0), "129");
    std::array<BYTE, 4> octets{};
    // The result is the number of octets that hold text, not whether the address is complete; the
    // empty ones are read as 0.
    EXPECT_EQ(f.query(octets), 1);
    EXPECT_EQ(octets, (std::array<BYTE, 4>{129, 0, 0, 0}));

    AddressFieldModel ten;
    play(ten, "10");
    EXPECT_EQ(ten.query(octets), 1);
    EXPECT_EQ(octets, (std::array<BYTE, 4>{10, 0, 0, 0}));
    AddressFieldModel none;
    EXPECT_EQ(none.query(octets), 0);
}

// The corrected text and the stored value follow separate rules. shown is what the edit should be
// changed to, or nullopt if it can stay as typed; stored is the number kept from the same raw
// text.
TEST(AddressField, SecondsClamps) {
    struct Case {
        const char* text;
        int highest;
        std::optional<std::string> shown;
        int stored;
        int fallback;
    };
    // Text out of range is not stored as its corrected form: 75 is shown as 60 but stored as the
    // fallback 3. 07 is in range, so only its text changes, to 7. 65537 is shown as 1, not as 60,
    // and is stored as the fallback too.
    const Case cases[] = {
        {"", 60, "1", 3, 3},      {"0", 60, "1", 3, 3},
        {"75", 60, "60", 3, 3},   {"60", 60, std::nullopt, 60, 3},
        {"07", 60, "7", 7, 3},    {"1", 60, std::nullopt, 1, 3},
        {"99", 60, "60", 10, 10}, {"65537", 60, "1", 10, 10},
        {"x", 60, "1", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clampedSecondsText(c.text, c.highest), c.shown);
        EXPECT_EQ(secondsValue(c.text, c.highest, c.fallback), c.stored);
    }
    EXPECT_TRUE(digitEditAccepts('7'));
    // Backspace arrives as a character as well; refusing it would leave no way to delete with that
    // key.
    EXPECT_TRUE(digitEditAccepts('\b'));
    EXPECT_FALSE(digitEditAccepts('-'));
    EXPECT_FALSE(digitEditAccepts('a'));
}

const RowTexts kTexts{"Ready",   "Warning",    "Error",      "Unknown",
                      "Network", "Power Save", "No Response"};

// The record is cleared as a whole first, so all texts and status entries that are not set here
// are empty or 0.
SEARCHED_DEVICE result(const STATAPI_DEVICE& d, LONG level, const char* name = "") {
    SEARCHED_DEVICE r;
    std::memset(&r, 0, sizeof r);
    r.device = d;
    std::strcpy(r.info.device, name);
    r.status[0].status = level;
    return r;
}

// The network row has an address and a name; the USB row has neither and shows "--" in both cells,
// with port and printer name together as its interface.
TEST(DeviceRows, CellsAndStatus) {
    const SEARCHED_DEVICE net = result(networkDevice("MF", "10.0.0.2", "1"), 5, "Lobby");
    const SEARCHED_DEVICE usb = result(portDevice(8, "MF", "Office", "USB001"), -1);
    EXPECT_EQ(cellText(net, kInterface, kTexts), "Network");
    EXPECT_EQ(cellText(net, kAddress, kTexts), "10.0.0.2");
    EXPECT_EQ(cellText(net, kStatus, kTexts), "Error");
    EXPECT_EQ(cellText(net, kDevice, kTexts), "Lobby");
    EXPECT_EQ(cellText(usb, kInterface, kTexts), "USB001 (Office)");
    EXPECT_EQ(cellText(usb, kAddress, kTexts), "--");
    EXPECT_EQ(cellText(usb, kDevice, kTexts), "--");
    EXPECT_EQ(cellText(usb, kStatus, kTexts), "No Response");
    // Levels 1 and 3 share the ready image. The unlisted level 42 gets the same image as 7 but no
    // text, so the image alone does not tell the two apart.
    const std::pair<LONG, int> images[] = {{1, 1}, {3, 1}, {4, 2},  {5, 3},
                                           {6, 4}, {7, 5}, {-1, 6}, {42, 5}};
    for (auto [level, image] : images) {
        EXPECT_EQ(statusCell(level, kTexts).image, image) << level;
    }
    EXPECT_EQ(statusCell(42, kTexts).text, "");
}

// Rows are referred to by their index in results, 0 to 3 in the order added here; sorting
// rearranges those indexes and leaves the results alone.
TEST(DeviceRows, SortByColumn) {
    SearchResults results;
    results.addIfNew(result(networkDevice("B", "192.168.0.1", "1"), 1));
    results.addIfNew(result(portDevice(8, "A", "P", "USB001"), 5));
    results.addIfNew(result(networkDevice("C", "200.1.1.1", "1"), 4));
    results.addIfNew(result(networkDevice("D", "10.0.0.2", "1"), 1));
    struct Case {
        int column;
        int clicks;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {kAddress, 1, {3, 0, 2, 1}},   {kAddress, 2, {1, 2, 0, 3}},
        {kInterface, 1, {1, 0, 2, 3}}, // "USB001 (P)" above "Network": text from high to low
        {kModel, 1, {1, 0, 2, 3}},     {kStatus, 1, {2, 0, 3, 1}}, // Warning, Ready, Ready, Error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " clicks " << c.clicks);
        SortState state;
        std::vector<std::size_t> rows{0, 1, 2, 3};
        // Each click sorts the rows as the previous click left them, as happens in the list
        // itself.
        for (int i = 0; i < c.clicks; ++i) {
            state.click(c.column);
            sortRows(rows, results, state.column, state.direction, kTexts);
        }
        EXPECT_EQ(rows, c.order);
    }
}

// A row without a model stays behind the others in both directions, so its result must not change
// sign with the direction. A row compared with itself must give 0, as a sort needs a strict order
// to work with.
TEST(DeviceRows, RowsWithoutModelGoLastAndTheOrderIsStrict) {
    const SEARCHED_DEVICE empty = result(STATAPI_DEVICE{}, 0);
    const SEARCHED_DEVICE a = result(networkDevice("A", "10.0.0.1", "1"), 1);
    for (int column = 0; column < kColumnCount; ++column) {
        for (int direction : {1, -1}) {
            EXPECT_EQ(compareDevices(empty, empty, column, direction, kTexts), 0);
            EXPECT_GT(compareDevices(empty, a, column, direction, kTexts), 0);
            EXPECT_LT(compareDevices(a, empty, column, direction, kTexts), 0);
            EXPECT_EQ(compareDevices(a, a, column, direction, kTexts), 0);
        }
    }
}

} // namespace
