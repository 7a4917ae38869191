// sitecfg's non-visual rules: the command line, the stored settings in a private sysroot, the
// model table, the settings dialog's address and time-out rules, the status maps and the list.
#include "launcher/sitecfg/app_settings.h"
#include "launcher/sitecfg/device_list.h"
#include "launcher/sitecfg/device_search.h"
#include "launcher/sitecfg/setting_rules.h"
#include "launcher/sitecfg/snmp_client.h"

#include "platform/base/errors.h"
#include "platform/base/memory.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::launcher::sitecfg;
namespace fs = std::filesystem;

namespace {

// Checks the rules that need neither a window nor a network, mostly as tables of input and
// expected result, with a trace naming the failing row. The store tests share a fixture that gives
// each one a fresh sysroot and a folder of its own, so registry values and ini files do not leak
// from one test to the next. The other tests call the parsing, filtering, mapping and list code
// directly on values built in place. Limits are tested on both sides, such as 15010 and 15011 for
// the maker's status or 255 and 256 for the address total.
TEST(SitecfgCommandLine, OnlyTheSnmpFormWithAnAddressOpensAPage) {
    struct Case {
        const char* line;
        CommandLineRequest::Kind kind;
        const char* address;
    } cases[] = {
        {"", CommandLineRequest::Window, ""},
        {"   ", CommandLineRequest::Window, ""},
        {"-IFSNMP -IP192.168.0.5", CommandLineRequest::OpenAddress, "192.168.0.5"},
        {"-IP10.0.0.7 -IFSNMP", CommandLineRequest::OpenAddress, "10.0.0.7"},
        {"-IFSNMP -IP\"192.168.0.9\"", CommandLineRequest::OpenAddress, "192.168.0.9"},
        {"-IFSNMP -IP \"printer.example\"", CommandLineRequest::OpenAddress, "printer.example"},
        {"-IP192.168.0.5", CommandLineRequest::Invalid, ""},
        {"-IFSNMP", CommandLineRequest::Invalid, ""},
        {"-IFSNMP -IP", CommandLineRequest::Invalid, ""},
        // A switch is a whole argument: a word that merely holds "-IP" is not one.
        {"-IFSNMP name-IP1.2.3.4", CommandLineRequest::Invalid, ""},
        {"/help", CommandLineRequest::Invalid, ""},
        // Nothing that would make the URL another page.
        {"-IFSNMP -IP\"evil.example/x?\"", CommandLineRequest::Invalid, ""},
        {"-IFSNMP -IP1.2.3.4@evil.example", CommandLineRequest::Invalid, ""},
        {"-IFSNMP -IP-x", CommandLineRequest::Invalid, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineRequest r = ParseCommandLine(c.line);
        EXPECT_EQ(r.kind, c.kind);
        // The address is compared for the opening form alone; the other rows leave its content
        // open.
        if (c.kind == CommandLineRequest::OpenAddress) {
            EXPECT_EQ(r.address, c.address);
        }
    }
    // The address goes into the page's URL as it stands, which is why the rows above refuse
    // characters such as @, / and ?.
    EXPECT_EQ(DevicePageAddress("192.168.0.5"), "http://192.168.0.5/indexcos.htm");
}

// Each octet keeps the low eight bits of its number, so 300 becomes 300 - 256 = 44. Missing, empty
// and non-numeric parts read as 0, and no text is refused.
TEST(SitecfgSettings, AddressTextsReadAsFourOctets) {
    struct Case {
        const char* text;
        BYTE expected[4];
    } cases[] = {
        {"192.168.0.5", {192, 168, 0, 5}}, {"10.1", {10, 1, 0, 0}},  {"", {0, 0, 0, 0}},
        {"300.2.3.4", {44, 2, 3, 4}},      {"1..3.4", {1, 0, 3, 4}}, {"a.b.c.d", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled with 9 beforehand, so an octet that ParseAddress left unwritten would show up
        // against the expected zeros.
        BYTE out[4] = {9, 9, 9, 9};
        ParseAddress(c.text, out);
        EXPECT_EQ(0, std::memcmp(out, c.expected, 4));
    }
}

// Holds one AppSettings with its company and folder set, and helpers that write the ini file and
// registry values behind its back.
class SitecfgStore : public ::testing::Test {
protected:
    // The sysroot is renewed before anything else, so the first read of a test finds no stored
    // settings.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        m_folder = orvia::testing::makeTempDirectory("sitecfg");
        app.company = "Arventa";
        app.folder = m_folder.string();
    }
    void writeIni(const std::string& text) { std::ofstream(ini()) << text; }
    std::string ini() const { return (m_folder / "sitecfg.ini").string(); }
    // sub is appended to the application's key: an empty text means the key itself,
    // "\\AddAddress00" the first entry's subkey. The key is created when it is missing.
    void setValue(const std::string& sub, const char* name, const std::string& text) {
        HKEY key{};
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (app.appKey() + sub).c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The length includes the terminating NUL, as REG_SZ data should.
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      DWORD(text.size() + 1));
        RegCloseKey(key);
    }

    AppSettings app;
    fs::path m_folder;
};

// Shows that writing depends on the changed flag and that the address total is worked out again on
// reading.
TEST_F(SitecfgStore, WrittenSettingsReadBackWithTheirTotal) {
    app.settings.timeOut = 17;
    app.settings.useAddressList = 1;
    app.settings.entryCount = 2;
    // GPTR memory starts zeroed.
    app.settings.entries =
        static_cast<ADDRESS_ENTRY*>(GlobalAlloc(GPTR, 2 * sizeof(ADDRESS_ENTRY)));
    app.settings.entries[0] = {{192, 168, 1, 1}, {192, 168, 1, 200}, kEntryRange};
    app.settings.entries[1] = {{10, 0, 0, 3}, {10, 0, 0, 3}, kEntrySingle};
    app.WriteSearchSettings(); // not changed: nothing written
    AppSettings fresh;
    // The company is all that fresh shares with app, so it is enough to find the stored settings
    // again.
    fresh.company = app.company;
    fresh.ReadSearchSettings();
    // With nothing stored yet, a read gives the defaults: 3 seconds and no entries.
    EXPECT_EQ(fresh.settings.timeOut, 3);
    EXPECT_EQ(fresh.settings.entryCount, 0);

    // The same settings as before; the flag is the one difference between the write that did
    // nothing and this one.
    app.settings.changed = 1;
    app.WriteSearchSettings();
    fresh.ReadSearchSettings();
    EXPECT_EQ(fresh.settings.timeOut, 17);
    EXPECT_EQ(fresh.settings.useAddressList, 1u);
    ASSERT_EQ(fresh.settings.entryCount, 2);
    EXPECT_EQ(fresh.settings.totalAddresses, 201);
    EXPECT_EQ(fresh.settings.entries[0].kind, kEntryRange);
    EXPECT_EQ(fresh.settings.entries[0].end[3], 200);
    EXPECT_EQ(fresh.settings.entries[1].kind, kEntrySingle);
    EXPECT_EQ(fresh.settings.entries[1].start[0], 10);
    EXPECT_EQ(fresh.settings.allPrinters, 0u);
}

// The stored count is trusted over the entries really present: AddressNum says 3 while one entry
// key exists, and three entries come back.
TEST_F(SitecfgStore, StoredValuesAreTakenAsTheyStand) {
    setValue("", "Use IP Option", "true"); // only "TRUE" exactly is on
    HKEY key{};
    // Opening works without creating because the setValue call above has already made the key.
    RegOpenKeyEx(HKEY_CURRENT_USER, app.appKey().c_str(), 0, KEY_ALL_ACCESS, &key);
    const DWORD three = 3;
    // Written directly, as setValue stores text and the count is a DWORD.
    RegSetValueEx(key, "AddressNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4);
    RegCloseKey(key);
    // This entry has a start address but no kind, so it too counts as a single address.
    setValue("\\AddAddress00", "Start Address", "1.2.3.4");
    app.ReadSearchSettings();
    EXPECT_EQ(app.settings.useAddressList, 0u);
    ASSERT_EQ(app.settings.entryCount, 3);
    // Entries without their keys are single addresses 0.0.0.0.
    EXPECT_EQ(app.settings.entries[2].kind, kEntrySingle);
    EXPECT_EQ(addressNumber(app.settings.entries[2].start), 0u);
    // Three single entries at one address each, including the two that have no key at all.
    EXPECT_EQ(app.settings.totalAddresses, 3);
}

// Without "Model Num" the manufacturer's name serves as the one model. A numbered model that is
// missing stays in the table with an empty name, so Model Num=2 with Model1 alone still gives two
// entries. With neither a model nor a manufacturer, the read fails.
TEST_F(SitecfgStore, ModelTableNeedsTheLanguageFileAndAModelName) {
    std::ofstream(m_folder / "lang.ini") << "[Message]\nIDS_APP_TITLE=Web\n";
    // Opening the stream is enough to create the file; it exists but holds no texts, which is
    // refused just like a missing one.
    std::ofstream(m_folder / "empty.ini");
    struct Case {
        const char* ini;
        bool ok;
        std::vector<std::string> models;
    } cases[] = {
        {"[Main]\nCompany=A\nLanguage=lang.ini\nModel Num=2\nModel1=MF42\nModel2=DCP\n",
         true,
         {"MF42", "DCP"}},
        {"[Main]\nCompany=A\nLanguage=lang.ini\nManufacturer=Orvalis\n", true, {"Orvalis"}},
        {"[Main]\nCompany=A\nLanguage=lang.ini\nModel Num=2\nModel1=MF42\n", true, {"MF42", ""}},
        {"[Main]\nCompany=A\nLanguage=lang.ini\n", false, {}},
        {"[Main]\nCompany=A\nLanguage=missing.ini\nManufacturer=Orvalis\n", false, {}},
        {"[Main]\nCompany=A\nLanguage=empty.ini\nManufacturer=Orvalis\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        writeIni(c.ini);
        // A new object for each row, so models read for one ini cannot pass for those of the next.
        AppSettings a;
        a.folder = m_folder.string();
        ASSERT_EQ(a.ReadModelTable(ini()), c.ok);
        if (!c.ok) {
            continue;
        }
        // Asserted rather than expected, because the loop below indexes the table by the expected
        // count.
        ASSERT_EQ(a.settings.modelCount, c.models.size());
        for (std::size_t i = 0; i < c.models.size(); ++i) {
            EXPECT_EQ(a.settings.models[i].name, c.models[i]);
        }
    }
    // A missing file gives an empty company name, not an error.
    EXPECT_EQ(ReadCompany((m_folder / "none.ini").string()), "");
    writeIni("[Main]\nCompany=Arventa\n");
    EXPECT_EQ(ReadCompany(ini()), "Arventa");
}

// The comparison is case-sensitive: "MF42" keeps "Orvalis MF4250" but not "orvalis mf4250".
TEST(SitecfgModelFilter, ASubstringOfAnyModelKeepsTheDevice) {
    MODEL_ENTRY models[2] = {};
    std::strcpy(models[0].name, "MF42");
    std::strcpy(models[1].name, "DCP");
    SEARCH_SETTINGS s;
    s.models = models;
    s.modelCount = 2;
    struct Case {
        const char* description;
        bool kept;
    } cases[] = {{"Orvalis MF4250", true},
                 {"Orvalis DCP-7", true},
                 {"orvalis mf4250", false},
                 {"Other", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        DEVICE_RECORD r{};
        FoundPrinter p{c.description, {1, 2, 3, 4}};
        EXPECT_EQ(FilterByModel(s, r, p), c.kept);
        // The record is checked for kept devices alone; for a dropped one its content is left
        // open.
        if (c.kept) {
            EXPECT_STREQ(r.description, c.description);
            EXPECT_EQ(r.address[3], 4);
        }
    }
    // An empty model name is in every description.
    models[1].name[0] = 0;
    DEVICE_RECORD r{};
    // Such a name can come from an ini with a numbered model missing, and one of them lets every
    // device through.
    EXPECT_TRUE(FilterByModel(s, r, FoundPrinter{"Anything", {1, 1, 1, 1}}));
}

// The expected numbers are the list's codes: 0 ready, 1 warning, 2 unknown, 3 error and 4 power
// save. The row 0/0 and the device status 7 cover values outside the known range, which give
// unknown.
TEST(SitecfgStatus, ItemValuesMapToTheListStatus) {
    struct Standard {
        LONG d, p, status;
    } standard[] = {
        {1, 3, 0}, {6, 5, 0}, {1, 2, 2}, {2, 1, 0}, {4, 0, 0}, {3, 4, 0},
        {3, 5, 0}, {3, 1, 1}, {5, 3, 3}, {5, 4, 3}, {7, 3, 2}, {0, 0, 2},
    };
    for (const Standard& c : standard) {
        SCOPED_TRACE(std::to_string(c.d) + "/" + std::to_string(c.p));
        EXPECT_EQ(CSnmpClient::MapStandardStatus(c.d, c.p), c.status);
    }
    struct Private {
        DWORD value;
        LONG status;
    } ownItem[] = {{0, 0},     {15010, 0}, {15011, 3},      {39999, 3},
                   {40000, 4}, {40001, 3}, {0xFFFFFFFFu, 3}};
    // 40000 is power save as a single value: its neighbours 39999 and 40001 are both errors.
    for (const Private& c : ownItem) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CSnmpClient::MapPrivateStatus(c.value), c.status);
    }
}

// Each object starts from empty settings, so its total is just what the test adds.
TEST(SitecfgSettingRules, AddressesAddUpToAtMost255) {
    SEARCH_SETTINGS none;
    AddressEntries e(none);
    const BYTE a1[4] = {192, 168, 1, 1}, a255[4] = {192, 168, 1, 255}, a0[4] = {192, 168, 1, 0};
    EXPECT_EQ(e.AddRange(a0, a255), AddResult::TooWide); // 256 addresses
    EXPECT_EQ(e.AddRange(a255, a1), AddResult::TooWide); // reversed
    EXPECT_EQ(e.AddRange(a1, a255), AddResult::Added);
    EXPECT_EQ(e.total(), 255);
    EXPECT_EQ(e.AddSingle(a0), AddResult::TotalTooLarge);

    AddressEntries f(none);
    const BYTE s[4] = {10, 0, 0, 1}, t[4] = {10, 0, 0, 250};
    ASSERT_EQ(f.AddRange(s, t), AddResult::Added);
    const BYTE u[4] = {10, 0, 1, 1}, six[4] = {10, 0, 1, 6}, five[4] = {10, 0, 1, 5};
    // 250 + 6 would be 256, one too many; the shorter range after it gives 250 + 5 = 255. The
    // refused range leaves the total unchanged.
    EXPECT_EQ(f.AddRange(u, six), AddResult::TotalTooLarge);
    EXPECT_EQ(f.AddRange(u, five), AddResult::Added);
    EXPECT_EQ(f.total(), 255);

    AddressEntries g(none);
    const BYTE single[4] = {10, 0, 0, 9};
    EXPECT_EQ(g.AddRange(s, t), AddResult::Added);
    EXPECT_EQ(g.AddSingle(single), AddResult::Added); // inside a range is fine
    EXPECT_EQ(g.AddSingle(single), AddResult::SameAddress);
    // With 250 + 1 addresses present this range would also break the limit, so the answer shows
    // that duplicates are tested before the total.
    EXPECT_EQ(g.AddRange(s, t), AddResult::SameAddress);
    // A range crossing an octet counts as numbers do.
    AddressEntries h(none);
    const BYTE c1[4] = {10, 0, 0, 200}, c2[4] = {10, 0, 1, 10};
    EXPECT_EQ(h.AddRange(c1, c2), AddResult::Added);
    EXPECT_EQ(h.total(), 67);
    // Deletes by position: entry 0 is the range, so its 250 addresses go and the single one stays.
    g.Delete({0});
    EXPECT_EQ(g.total(), 1);
    ASSERT_EQ(g.entries().size(), 1u);
    EXPECT_EQ(g.entries()[0].kind, kEntrySingle);
}

// The line is also the form an entry is read back from, so the padding to three places and the " -
// " that marks a range have to suit both functions.
TEST(SitecfgSettingRules, ListLinesReadBackAsTheirEntries) {
    const ADDRESS_ENTRY entries[] = {
        {{192, 168, 0, 1}, {192, 168, 0, 20}, kEntryRange},
        {{10, 2, 3, 4}, {10, 2, 3, 4}, kEntrySingle},
    };
    EXPECT_EQ(EntryLine(entries[0]), "192.168.  0.  1 - 192.168.  0. 20");
    EXPECT_EQ(EntryLine(entries[1]), " 10.  2.  3.  4");
    for (const ADDRESS_ENTRY& e : entries) {
        const ADDRESS_ENTRY back = EntryFromLine(EntryLine(e));
        // Compares the whole entry, so for a single address the end must come back equal to the
        // start.
        EXPECT_EQ(0, std::memcmp(&back, &e, sizeof e));
    }
}

// A text outside 1 to 60 is replaced in the field and nothing is stored: "75" shows "60" but
// leaves stored empty. "07" is in range, so it is tidied to "7" and stored as 7.
TEST(SitecfgSettingRules, TimeOutFieldStaysWithin1To60) {
    struct Case {
        const char* typed;
        const char* shown; // nullptr: the text stands
        int stored;        // 0: nothing stored
    } cases[] = {{"0", "1", 0},  {"", "1", 0},        {"75", "60", 0}, {"7", nullptr, 7},
                 {"07", "7", 7}, {"60", nullptr, 60}, {"61", "60", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<int> stored;
        const auto shown = TimeOutFieldChanged(c.typed, stored);
        EXPECT_EQ(shown.has_value(), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(*shown, c.shown);
        }
        // 0 can stand for "nothing stored" because it is no valid time-out.
        EXPECT_EQ(stored.value_or(0), c.stored);
    }
}

// Without the list the count is twice the time-out, 2 * 3 = 6.
TEST(SitecfgSettingRules, ProgressTicksFollowTheTimeOutAndTheList) {
    SEARCH_SETTINGS s;
    s.timeOut = 3;
    EXPECT_EQ(ExpectedTicks(s), 6);
    s.useAddressList = 1;
    s.totalAddresses = 255;
    // The division drops its remainder: 2040 / 250 is 8, plus 4 is 12, times 6 gives 72 ticks.
    EXPECT_EQ(ExpectedTicks(s), 2 * 3 * (255 * 8 / 250 + 4));
    s.timeOut = 0;
    // A time-out of 0 still gives one tick, so the expected count does not drop to zero.
    EXPECT_EQ(ExpectedTicks(s), 1);
}

// Builds a record at 192.168.0.last with octets and address text in step; the third octet is 0
// from the zeroed record.
DEVICE_RECORD record(const char* description, BYTE last, LONG status, const char* location = "") {
    DEVICE_RECORD r{};
    std::strcpy(r.description, description);
    std::strcpy(r.location, location);
    r.address[0] = 192;
    r.address[1] = 168;
    r.address[3] = last;
    std::snprintf(r.addressText, sizeof r.addressText, "192.168.0.%d", last);
    r.status = status;
    return r;
}

// The arguments of CompareDevices are two row numbers, a column and a direction, where -1 turns
// the order round.
TEST(SitecfgDeviceList, KeepsDescribedRecordsAndSortsAddressesAsNumbers) {
    DeviceList list;
    auto* given = AllocDeviceRecords(4);
    given[0] = record("B", 10, STATUS_READY, "x");
    // Dropped for its empty description, so the rows become B at 0, A at 1 and C at 2; the
    // comparisons below use these numbers.
    given[1] = record("", 11, STATUS_READY);
    given[2] = record("A", 9, STATUS_ERROR, "y");
    given[3] = record("C", 100, STATUS_NO_ANSWER);
    list.SetDevices(given, 4);
    ASSERT_EQ(list.Count(), 3u);
    // The row just past the end and a negative row both give null.
    EXPECT_EQ(list.Record(3), nullptr);
    EXPECT_EQ(list.Record(-1), nullptr);
    // 192.168.0.9 comes before 192.168.0.10 and 192.168.0.100.
    EXPECT_GT(list.CompareDevices(0, 1, 2, 1), 0);
    EXPECT_LT(list.CompareDevices(1, 2, 2, 1), 0);
    EXPECT_LT(list.CompareDevices(0, 1, 2, -1), 0);
    EXPECT_LT(list.CompareDevices(1, 0, 0, 1), 0);
    // Equal rows compare as 1 in either direction: the sign is not turned and 0 is not returned.
    EXPECT_EQ(list.CompareDevices(0, 0, 1, 1), 1);
    EXPECT_EQ(list.CompareDevices(0, 0, 1, -1), 1);
    // Status compares by its text: "Error" < "Power Off" < "Ready".
    EXPECT_LT(list.CompareDevices(1, 2, 3, 1), 0);
    EXPECT_LT(list.CompareDevices(2, 0, 3, 1), 0);

    // Fresh records are zeroed, so the description is empty and the record is dropped; the three
    // earlier rows are gone as well.
    auto* empties = AllocDeviceRecords(1);
    list.SetDevices(empties, 1);
    EXPECT_EQ(list.Count(), 0u);
    // A null array empties the list whatever count comes with it.
    list.SetDevices(nullptr, 5);
    EXPECT_EQ(list.Count(), 0u);
}

// A code without a row of its own, such as 99, shows the same text and image as 2. The code -1,
// which the status questions give when a device stays silent, reads "Power Off".
TEST(SitecfgDeviceList, StatusCodesShowTheirTextAndImage) {
    DeviceList list;
    struct Case {
        LONG status;
        const char* text;
        int image;
    } cases[] = {{0, "Ready", 1},      {1, "Warning", 4}, {3, "Error", 2},   {4, "Power Save", 3},
                 {-1, "Power Off", 5}, {2, "Unknown", 6}, {99, "Unknown", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(list.GetStatusText(c.status), std::make_pair(std::string(c.text), c.image));
    }
}

} // namespace
