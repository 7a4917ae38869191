// The destination tables, the chooser's entries and the send dialog's rules, from information
// blocks and dial tables as a device reports them.
#include "fax/app/dial_choices.h"
#include "fax/app/send_job.h"

#include "fax/app/telesend_texts.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace orvia::faxapp {
namespace {

// An information block that is zero but for five counts, each of 16 bits with the low byte first:
// one-touch entries at 46, groups at 48, members for each group at 52, speed-dials at 54 and the
// longest number at 58.
struct Block {
    BYTE bytes[128]{};
    Block(int oneTouch, int groups, int members, int speedDial, int numberLength = 20) {
        put(46, oneTouch);
        put(48, groups);
        put(52, members);
        put(54, speedDial);
        put(58, numberLength);
    }
    // Keeps the low 16 bits of v, so -1 becomes FF FF and 0x8000 becomes 00 80, both negative when
    // read as a signed 16-bit value.
    void put(int at, int v) {
        bytes[at] = BYTE(v);
        bytes[at + 1] = BYTE(v >> 8);
    }
};

TEST(DialTables, SizedFromTheBlockAndBuiltOnce) {
    FaxDialTables t;
    // The block is a temporary and gone after this line, so the tables must have taken their
    // counts by then. 22 entries with 3 groups give entries 0 to 2 room for 20 members each and
    // the others none.
    ASSERT_TRUE(t.EnsureDialTables(Block(22, 3, 20, 300).bytes));
    ASSERT_EQ(t.DialEntries()->size(), 22u);
    ASSERT_EQ(t.Directory()->size(), 300u);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ((*t.DialEntries())[std::size_t(i)].members.size(), i < 3 ? 20u : 0u);
    (*t.DialEntries())[0].name = "kept";
    // A second call builds nothing, whatever the block says now.
    ASSERT_TRUE(t.EnsureDialTables(Block(5, 1, 2, 1).bytes));
    EXPECT_EQ((*t.DialEntries())[0].name, "kept");
    EXPECT_EQ(t.Counts().oneTouch, 22);
    t.FreeDialTables();
    EXPECT_EQ(t.DialEntries(), nullptr);
    EXPECT_EQ(t.Directory(), nullptr);
}

TEST(DialTables, CountsADeviceCannotMeanAreRefused) {
    struct Case {
        const char* name;
        Block block;
    };
    // Groups are themselves one-touch entries, so 3 of them cannot fit in 2. The last case asks
    // for 32767 * 32767 = 1073676289 member places, from counts that are each still positive in 16
    // bits.
    const Case cases[] = {
        {"negative entries", Block(-1, 0, 0, 0)},
        {"negative directory", Block(2, 0, 0, 0x8000)},
        {"more groups than entries", Block(2, 3, 1, 0)},
        {"a million member places and more", Block(32767, 32767, 32767, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaxDialTables t;
        EXPECT_FALSE(t.EnsureDialTables(c.block.bytes));
        EXPECT_EQ(t.DialEntries(), nullptr);
    }
}

// A device with 4 one-touch entries (2 of them groups, each of 3 members) and 2 speed-dials.
FaxDialTables DeviceTables() {
    FaxDialTables t;
    EXPECT_TRUE(t.EnsureDialTables(Block(4, 2, 3, 2).bytes));
    // Member codes count on through the tables: 256 to 259 are the one-touch entries, 260 and 261
    // the speed-dials, and the manual numbers start at 262. Group 1 thus holds 258, 260 and 263,
    // and group 2 holds 262, 259 and 265.
    auto& dial = *t.DialEntries();
    auto& dir = *t.Directory();
    dial[2] = {"Carl", "333", {}, {}, 0};
    dial[3] = {"anna", "444", {}, {}, 0};
    dir[0] = {"Anna", "555", 0};
    dir[1] = {"Bert", "", 0};
    // Group 1: one-touch 2, speed-dial 0, manual number 1, then the end.
    dial[0].members = {256 + 2, 256 + 4 + 0, 256 + 4 + 2 + 1};
    // Group 2 (the manual list): the third code names nothing and ends it.
    dial[1].members = {256 + 4 + 2 + 0, 256 + 3, 256 + 4 + 2 + 3};
    // The manual numbers lie with the last group and serve both: 263 in group 1 is number 1, 0722.
    // Code 265 would be number 3 of a list that runs from 0 to 2, so group 2 ends after two
    // members.
    dial[1].memberNames = {"0711", "0722", ""};
    return t;
}

TEST(DialChoices, GroupsEntriesAndSpeedDialsInOneList) {
    FaxDialTables t = DeviceTables();
    std::vector<int> counts;
    const std::vector<DESTCHOICE> choices = BuildDestChoices(t, TelesendText, &counts);
    struct Row {
        int code;
        const char* name;
        const char* number;
    };
    // Groups come first, with codes from 1; then all four one-touch entries, where the two group
    // slots appear with no name or number; then the speed-dials. A group's number text is its
    // members' names in brackets, or the number itself for a manual member.
    const Row expected[] = {
        {1, "<Broadcast 1>", "<Carl><Anna><0722>"},
        {2, "<All destinations>", "<0711><anna>"},
        {256, "", ""},
        {257, "", ""},
        {258, "Carl", "333"},
        {259, "anna", "444"},
        {260, "Anna", "555"},
        {261, "Bert", ""},
    };
    ASSERT_EQ(choices.size(), std::size(expected));
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(choices[i].code, expected[i].code);
        EXPECT_EQ(choices[i].name, expected[i].name);
        EXPECT_EQ(choices[i].number, expected[i].number);
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 2}));
    EXPECT_EQ(FirstChoosable(choices), 0);
    EXPECT_EQ(FirstChoosable({{256, "x", ""}}), -1);

    const auto members = t.GroupMembers(0);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_TRUE(members[2].manual);
    EXPECT_EQ(members[2].number, "0722");
}

TEST(DialChoices, HeaderClicksFlipTheDirection) {
    struct Click {
        int previous, column, key;
    };
    // Keys 1 and 2 are column 0 up and down, 3 and 4 the same for column 1. An odd previous key
    // gives a descending one even when the column changes: from 1, a click on column 1 gives 4,
    // not 3. No key yet, 0, leads to 1.
    for (const Click c : {Click{0, 0, 1}, Click{1, 1, 4}, Click{4, 1, 3}, Click{3, 0, 2}})
        EXPECT_EQ(NextSortKey(c.previous, c.column), c.key);

    const std::vector<DESTCHOICE> entries = {
        {258, "Carl", "333"}, {259, "anna", "444"}, {260, "Anna", "555"}, {261, "bert", "111"}};
    auto sorted = [&](int key) {
        std::vector<int> order = {0, 1, 2, 3};
        // std::sort does not keep the order of equal elements, so CompareChoices() gets both
        // positions and settles ties by them.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return CompareChoices(entries[std::size_t(a)], a, entries[std::size_t(b)], b, key) < 0;
        });
        return order;
    };
    EXPECT_EQ(sorted(1), (std::vector<int>{1, 2, 3, 0})); // equal names keep the device's order
    // Descending is the exact reverse of ascending, ties included: anna (1) and Anna (2), equal
    // without regard to case, come out as 2, 1.
    EXPECT_EQ(sorted(2), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(sorted(3), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(sorted(4), (std::vector<int>{2, 1, 0, 3}));
}

TEST(FilterEdit, CharactersEachKindLetThrough) {
    struct Case {
        int kind;
        const char* passes;
        const char* refused;
    };
    // Backspace comes in as a character too and has to pass, or the user could not delete. The
    // last kind has no refused characters, so its second loop runs zero times.
    const Case cases[] = {
        {kFilterDigits, "0123456789\b\r", "apPx -#"},
        {kFilterFaxNumber, "0123456789 -*#pPfF\b", "xX+.()"},
        {kFilterNone, "ax+\b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const char* p = c.passes; *p; ++p)
            EXPECT_TRUE(FilterPasses(c.kind, unsigned(*p))) << *p;
        for (const char* p = c.refused; *p; ++p)
            EXPECT_FALSE(FilterPasses(c.kind, unsigned(*p))) << *p;
    }
    // A byte of a character beyond ASCII never passes a number edit.
    EXPECT_FALSE(FilterPasses(kFilterFaxNumber, 0xC3));
}

TEST(SendRules, NumberTextAndDestinations) {
    struct Case {
        const char* typed;
        int caret;
        const char* text;
        int newCaret;
    };
    const Case cases[] = {
        {"12p3", 3, "12P3", 3},
        {"12x3", 3, "123", 2},
        {"f*#- 9", 6, "F*#- 9", 6},
        {"abc", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Small letters that pass are made capitals and refused characters dropped; the caret
        // moves back by one for each one dropped before it. In 12x3 with the caret at 3 the x goes
        // and the caret lands at 2.
        const FilteredNumber f = FilterFaxNumber(c.typed, c.caret);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.caret, c.newCaret);
    }
    // Code 3 is a group's, for which names in brackets will do. With 0 or 256 the texts without a
    // digit are refused, while P9 has one and passes.
    EXPECT_TRUE(IsValidDestination(3, "<Ann><Bob>"));
    EXPECT_FALSE(IsValidDestination(0, "*#-"));
    EXPECT_FALSE(IsValidDestination(256, "<Ann>"));
    EXPECT_TRUE(IsValidDestination(256, "P9"));

    // The first directory must be at 0x12A, or 298, with the low byte first. bigEndian names the
    // same 298 in the other order and is refused, and so is otherOffset, whose directory is at 8.
    const BYTE header[8] = {0x49, 0x49, 0x2A, 0x00, 0x2A, 0x01, 0x00, 0x00};
    const BYTE bigEndian[8] = {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x01, 0x2A};
    const BYTE otherOffset[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
    EXPECT_TRUE(IsSendableDocumentHeader(header, 8));
    EXPECT_FALSE(IsSendableDocumentHeader(header, 7));
    EXPECT_FALSE(IsSendableDocumentHeader(bigEndian, 8));
    EXPECT_FALSE(IsSendableDocumentHeader(otherOffset, 8));
}

TEST(SendRules, TheJobHoldsTheNumberCutToTheDevice) {
    UNSENDLOGRECORD job{};
    SendJobInput in{"", "1234567890123456789012345", "/d.tif", "s", 3, 1, "Dev", 20};
    EXPECT_EQ(FillSendJob(job, in), "12345678901234567890");
    EXPECT_STREQ(job.recipientNumber, "12345678901234567890");
    EXPECT_EQ(job.nextSendPage, 1);
    EXPECT_EQ(job.timeMode, 1);
    EXPECT_STREQ(job.deviceName, "Dev");
    // Without a device limit, the field keeps 45 characters.
    in.number = std::string(60, '7');
    in.maxNumberLength = 0;
    FillSendJob(job, in);
    EXPECT_EQ(std::strlen(job.recipientNumber), 45u);
}

TEST(SendRules, JobTimesFromOneReadingOfTheClock) {
    // In mode 1 a time that equals the current minute still means today, while 10:29 at 10:30
    // means tomorrow, here the first of January 2027. Mode 0 takes the clock reading as it is and
    // ignores hour and minute.
    const LOGDATETIME now{2026, 12, 31, 10, 30, 0};
    struct Case {
        const char* name;
        int mode, hour, minute;
        LOGDATETIME date;
    };
    const Case cases[] = {
        {"now", 0, 0, 0, now},
        {"a minute after now: today", 1, 10, 31, {2026, 12, 31, 10, 31, 0}},
        {"a minute before now: tomorrow, across the year", 1, 10, 29, {2027, 1, 1, 10, 29, 0}},
        {"this very minute: today", 1, 10, 30, {2026, 12, 31, 10, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UNSENDLOGRECORD job{};
        SetJobTimes(job, c.mode, c.hour, c.minute, 0, now);
        EXPECT_EQ(std::memcmp(&job.date, &c.date, sizeof c.date), 0)
            << job.date.year << "-" << job.date.month << "-" << job.date.day << " " << job.date.hour
            << ":" << job.date.minute;
        EXPECT_EQ(std::memcmp(&job.start, &c.date, sizeof c.date), 0);
        EXPECT_EQ(std::memcmp(&job.end, &c.date, sizeof c.date), 0);
    }
    UNSENDLOGRECORD night{};
    SetJobTimes(night, 2, 1, 2, 3, now);
    EXPECT_EQ(night.date.year, 0);
}

class RedialTest : public ::testing::Test {
protected:
    void SetUp() override { orvia::testing::useFreshSysroot(); }
    // Reads one number back from the registry. The texts in brackets keep a missing key or value
    // apart from a stored empty number, which gives an empty string.
    std::string Stored(int i) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kPcfaxKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(no key)";
        char value[64] = {};
        DWORD size = sizeof value, type = 0;
        const std::string name = "REDIALNO" + std::to_string(i);
        LONG r = RegQueryValueEx(key, name.c_str(), nullptr, &type, (BYTE*)value, &size);
        RegCloseKey(key);
        return r == ERROR_SUCCESS ? value : "(none)";
    }
    std::string History() {
        std::string all;
        for (int i = 0; i < 10; ++i)
            all += std::string(settings.szRedialNo[i]) + (i < 9 ? "," : "");
        return all;
    }
    FaxSettingsStore store;
    PCFAXSETTINGS settings{};
};

TEST_F(RedialTest, TheNumberUsedLastGoesLast) {
    ASSERT_TRUE(UpdateRedialHistory(settings, store, "111"));
    ASSERT_TRUE(UpdateRedialHistory(settings, store, "222"));
    EXPECT_EQ(History(), "111,222,,,,,,,,");
    EXPECT_EQ(Stored(1), "222");
    // Empty places are written too: a missing value would read (none).
    EXPECT_EQ(Stored(9), "");
    for (int i = 3; i <= 10; ++i)
        UpdateRedialHistory(settings, store, std::to_string(i));
    EXPECT_EQ(History(), "111,222,3,4,5,6,7,8,9,10");
    // The last one again: nothing changes or is written.
    HKEY key = nullptr;
    // The marker goes into the registry alone, where writing the list would replace it with 111.
    // Finding it afterwards shows that repeating the last number wrote nothing.
    RegOpenKeyEx(HKEY_CURRENT_USER, kPcfaxKey, 0, KEY_SET_VALUE, &key);
    RegSetValueEx(key, "REDIALNO0", 0, REG_SZ, (const BYTE*)"marker", 7);
    RegCloseKey(key);
    UpdateRedialHistory(settings, store, "10");
    EXPECT_EQ(Stored(0), "marker");
    // One in the middle moves last; a new one drops the oldest.
    UpdateRedialHistory(settings, store, "5");
    EXPECT_EQ(History(), "111,222,3,4,6,7,8,9,10,5");
    UpdateRedialHistory(settings, store, "new");
    EXPECT_EQ(History(), "222,3,4,6,7,8,9,10,5,new");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Stored(i), settings.szRedialNo[i]);
}

TEST(DestinationList, MembersInOrderAsTheWorkerReadsThem) {
    orvia::testing::useFreshSysroot();
    const std::string path =
        WriteDestinationList({{"Ann", "123", false}, {"", "0722", true}, {"Bob", "9", false}});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "pcfax");
    EXPECT_EQ(std::filesystem::path(path).filename().string().substr(0, 3), "snd");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Two lines for each member, name then number; a manual member has an empty name line, which
    // keeps the pairs in step.
    EXPECT_EQ(text.str(), "Ann\r\n123\r\n\r\n0722\r\nBob\r\n9\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 077 covers the rights of group and others: 0600 passes, 0644 would leave 044.
    EXPECT_EQ(st.st_mode & 077, 0u); // the list names the user's contacts
    // A second list gets a file of its own.
    EXPECT_NE(WriteDestinationList({}), path);
}

} // namespace
} // namespace orvia::faxapp

#include "fax/app/device_access.h"
#include "platform/mfc/msgbox.h"

namespace orvia::faxapp {
namespace {

// One FaxDeviceAccess goes through all the steps and remembers that it has given the notice, so
// their order matters: the same silent LAN device brings the notice first and a box the second
// time. The notices column is the running total, not the count of one step.
TEST(DeviceAccess, WhyTheDeviceCouldNotBeReached) {
    std::vector<std::string> boxes;
    mfc::setMessageBoxHook([&](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text.substr(0, 20));
        return IDOK;
    });
    orvia::faxengine::FaxDeviceHost host;
    host.deviceName = [] { return std::string("Office Fax"); };
    orvia::faxengine::DevmanApi unreachable;
    unreachable.open = [](const char*) { return INVALID_HANDLE_VALUE; };
    unreachable.close = [](HANDLE) { return LONG(0); };
    CFaxDevice device(&host, unreachable);
    FaxDialTables tables;
    int notices = 0;
    DWORD kind = 2;
    int status = 0;
    FaxDeviceAccess access(
        device, host, tables, FaxMessageText,
        DeviceAccessHooks{[&](const char* printer, orvia::devlink::DEVPORTINFO* info) {
                              EXPECT_STREQ(printer, "Office Fax");
                              info->kind = kind;
                              return status;
                          },
                          [&] { ++notices; }});
    struct Step {
        const char* name;
        DWORD kind;
        int status, result;
        int notices;
        const char* box;
    };
    const Step steps[] = {
        {"a LAN device that does not answer: the notice", 2, 0, 1, 1, nullptr},
        {"the second time: the box", 2, 0, 1, 1, "The fax device does "},
        {"busy", 2, 0, 2, 1, "The fax device is bu"},
        {"device error", 1, 0, 7, 1, "The fax device is bu"},
        {"no port information", 2, -1, 1, 1, "The fax device does "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        boxes.clear();
        kind = s.kind;
        status = s.status;
        access.ShowDeviceAccessError(s.result);
        EXPECT_EQ(notices, s.notices);
        EXPECT_EQ(boxes, s.box ? std::vector<std::string>{s.box} : std::vector<std::string>{});
    }
    // A device that cannot be opened: its result, after a box.
    boxes.clear();
    EXPECT_NE(access.ReadDeviceDialLists(), 0);
    EXPECT_EQ(boxes.size(), 1u);
    // The hook is global and refers to the local boxes, so it must go before the test returns. The
    // checks above are EXPECT ones, which do not leave early.
    mfc::setMessageBoxHook(nullptr);
}

// A network device that opens but gives no answer to the character-set read: the dial-list
// read reports "no answer", which brings the address notice, not a box.
TEST(DeviceAccess, ANetworkDeviceThatDoesNotAnswerGetsTheAddressNotice) {
    std::vector<std::string> boxes;
    mfc::setMessageBoxHook([&](const mfc::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    orvia::faxengine::FaxDeviceHost host;
    host.deviceName = [] { return std::string("Office Fax"); };
    orvia::faxengine::DevmanApi silent;
    silent.open = [](const char*) { return reinterpret_cast<HANDLE>(intptr_t(5)); };
    silent.close = [](HANDLE) { return LONG(0); };
    silent.readDBItem = [](HANDLE, DWORD, BYTE*, DWORD) { return LONG(1); };
    CFaxDevice device(&host, silent);
    FaxDialTables tables;
    int notices = 0;
    FaxDeviceAccess access(device, host, tables, FaxMessageText,
                           DeviceAccessHooks{[](const char*, orvia::devlink::DEVPORTINFO* info) {
                                                 info->kind = 2;
                                                 return 0;
                                             },
                                             [&] { ++notices; }});
    // The 1 is the result of the failed read, passed on. Kind 2 with status 0 marks a LAN device,
    // and this access object has given no notice yet, so the notice comes and no box.
    EXPECT_EQ(access.ReadDeviceDialLists(), 1);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(boxes.empty());
    mfc::setMessageBoxHook(nullptr);
}

} // namespace
} // namespace orvia::faxapp
