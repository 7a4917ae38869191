// The device item link on a scripted device link whose items come from devsim's device data:
// the retry rule, the SYS record's limits, header errors, write series that fail part-way,
// the progress of a full read, the journal's lines and the device's time texts.
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_link.h"
#include "remote/devconsole/tests/fake_device.h"
#include "tools/devsim/device_data.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <map>

using namespace orvia::devconsole;
using orvia::devconsole::fakes::FakeDevice;

namespace {

void put16(std::vector<BYTE>& b, size_t at, int v) {
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.data.oneTouch = {{"Office", "0123"}, {"Lab", "0456"}, {"", ""}};
        device.data.members = 2;
        device.data.lists = {{257, 0}};
        device.data.manual = {"", ""};
        device.data.directory = {{"Zoe", "99"}, {"", ""}};
        device.data.setup = {{"Clock", {{{"#101", "Date", "2026.12.17 09:30", "W"}, {}}}}};
        device.data.journalSize = 3;
        device.data.journal = {{"Ann", "12.17 09:30", "Send", "G3", "1", "OK"},
                               {"Bob", "12.17 09:31", "Send", "G3", "2", "OK", "0"},
                               {"Cy", "02.30 10:00", "Recv", "G3", "1", "NG", "5", "x"}};
        host.headerError = [this](const char* text) { messages.push_back(text); };
        host.progress = [this](int position, int range) { steps.emplace_back(position, range); };
        link = std::make_unique<CDeviceLink>(&host, device.api(), &data);
    }
    bool start() { return link->ReadDeviceData(6) && data.AllocateData(TRUE); }

    FakeDevice device;
    LinkHost host;
    CDeviceData data;
    std::unique_ptr<CDeviceLink> link;
    std::vector<std::string> messages;
    std::vector<std::pair<int, int>> steps;
};

TEST_F(LinkTest, ReadsAreTriedFourTimesUnlessTheDeviceIsNotThere) {
    BYTE buffer[1024];
    device.readResults = {2, 2};
    auto begun = std::chrono::steady_clock::now();
    EXPECT_TRUE(link->ReadWriteDbItem(0, 0xE023, sizeof buffer, buffer));
    EXPECT_EQ(device.reads, 3);
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(950));
    device.reads = 0;
    device.readResults = {1};
    EXPECT_FALSE(link->ReadWriteDbItem(0, 0xE023, sizeof buffer, buffer));
    EXPECT_EQ(device.reads, 1);
    EXPECT_EQ(link->GetLastResult(), 1);
    EXPECT_FALSE(link->ReadWriteDbItem(2, 0xE023, sizeof buffer, buffer));
    EXPECT_EQ(link->GetLastResult(), 10);
    EXPECT_EQ(device.opens, 1); // one handle for the run

    // An open that fails is tried again by the next request.
    FakeDevice other;
    other.openFails = true;
    CDeviceLink closed(&host, other.api(), &data);
    EXPECT_FALSE(closed.ReadWriteDbItem(0, 0xE023, sizeof buffer, buffer));
    EXPECT_EQ(closed.GetLastResult(), 10);
    EXPECT_FALSE(closed.ReadWriteDbItem(0, 0xE023, sizeof buffer, buffer));
    EXPECT_EQ(other.opens, 2);
}

TEST_F(LinkTest, TheSysRecordsLimitsAndHeaders) {
    struct Case {
        const char* name;
        int offset, value;
        bool accepted;
    };
    const Case cases[] = {
        {"22 keys", sys::kOneTouch, 22, true},
        {"23 keys", sys::kOneTouch, 23, false},
        {"3 lists", sys::kBroadcast, 3, true},
        {"4 lists", sys::kBroadcast, 4, false},
        {"20 members", sys::kMembers, 20, true},
        {"21 members", sys::kMembers, 21, false},
        {"300 entries", sys::kDirectory, 300, true},
        {"301 entries", sys::kDirectory, 301, false},
        {"99 groups", sys::kGroupCount, 99, true},
        {"100 groups", sys::kGroupCount, 100, false},
        // The other counts and lengths have no limit but their 16-bit fields.
        {"32767 journal lines", sys::kJournal, 32767, true},
        {"5000 caller IDs", sys::kCallerId, 5000, true},
        {"300-character names", sys::kNameLength, 300, true},
        {"1000-digit numbers", sys::kNumberLength, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = device.data.systemItem();
        put16(item, 7 + size_t(c.offset), c.value);
        put16(item, 145 + 2 * 0x41, 0x42); // code 0x41 is "B" on this device
        device.overrides[0xE023] = item;
        CDeviceData fresh;
        CDeviceLink l(&host, device.api(), &fresh);
        EXPECT_EQ(bool(l.ReadDeviceData(6)), c.accepted);
        EXPECT_EQ(l.GetLastResult(), c.accepted ? 0 : 9);
        // A refused record takes nothing: not the table either.
        EXPECT_EQ(l.GetCodeTable()[0x41], c.accepted ? 0x42 : 0);
    }
    auto item = device.data.systemItem();
    std::memcpy(item.data() + 137, "[CODX]", 6);
    device.overrides[0xE023] = item;
    EXPECT_FALSE(link->ReadDeviceData(6));
    EXPECT_EQ(messages, std::vector<std::string>{kHeaderError});
    EXPECT_EQ(link->GetLastResult(), 0);
}

TEST_F(LinkTest, AFullReadStepsThroughTheNonEmptyLists) {
    device.data.journalSize = 0;
    device.data.journal.clear();
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(8));
    // One step at once, one for the keys, the directory and the setup block, then closed.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {0, 0}}));
    EXPECT_EQ(data.GetOneTouchKey(1)->name, "Lab");
    EXPECT_EQ(data.GetOneTouchKey(0)->members, (std::vector<std::int16_t>{257, 0}));
    EXPECT_EQ(data.GetDirectoryEntry(0)->number, "99");
}

TEST_F(LinkTest, ASeriesThatFailsPartWaySendsNothingAndKeepsTheEdits) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(0));
    data.GetOneTouchKey(0)->name = "First";
    data.GetOneTouchKey(0)->changed = 1;
    data.GetOneTouchKey(2)->name = "Third";
    data.GetOneTouchKey(2)->changed = 1;
    device.failWrite = 0x8020;
    EXPECT_FALSE(link->WriteDeviceData(1));
    EXPECT_EQ(device.sends, 0);
    EXPECT_EQ(link->GetFailedItem(), 0x8020u);
    EXPECT_EQ(device.data.oneTouch[0].name, "Office");
    EXPECT_EQ(data.GetOneTouchKey(0)->changed, 1); // still to be written
    EXPECT_EQ(data.GetOneTouchKey(2)->changed, 1);
    // Once the device takes the series, the flags clear.
    device.failWrite = 0;
    EXPECT_TRUE(link->WriteDeviceData(1));
    EXPECT_EQ(device.sends, 1);
    EXPECT_EQ(link->GetFailedItem(), 0u);
    EXPECT_EQ(device.data.oneTouch[0].name, "First");
    EXPECT_EQ(device.data.oneTouch[2].name, "Third");
    EXPECT_EQ(data.GetOneTouchKey(0)->changed, 0);
    EXPECT_EQ(data.GetOneTouchKey(2)->changed, 0);
}

TEST_F(LinkTest, JournalLinesNeedSevenFields) {
    device.data.journalExtra = true;
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(4));
    const auto& j = data.GetJournal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].other, "Bob"); // Ann's line has six fields
    EXPECT_EQ(j[0].extra, "");
    EXPECT_EQ(j[1].other, "Cy");
    EXPECT_EQ(j[1].extra, "x");
    EXPECT_EQ(j[1].start, kInvalidTime); // 30 February
    EXPECT_EQ(FormatShortDateTime(j[1].start), "?????????");
    EXPECT_EQ(j[2].start, 0); // never filled
}

TEST(DeviceTimes, ParseDateTime) {
    struct Case {
        const char* text;
        int mode;
        bool ok;
        int year, month, day, hour, minute; // year 0: this year
    };
    const Case cases[] = {
        {"2026.05.06 07:08", 0, true, 2026, 5, 6, 7, 8},
        {"2040.01.02 03:04", 0, true, 2040, 1, 2, 3, 4},
        {"01.02 24:00", 1, true, 0, 1, 3, 0, 0}, // the end of 2 January
        {"01.02 ab:00", 1, false, 0, 0, 0, 0, 0},
        {"02.30 10:00", 1, false, 0, 0, 0, 0, 0},
        {"2024.02.29 10:00", 0, true, 2024, 2, 29, 10, 0},
        {"2026.13.01 10:00", 0, false, 0, 0, 0, 0, 0},
        {"12:60", 2, false, 0, 0, 0, 0, 0},
    };
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::time_t t = 0;
        ASSERT_EQ(bool(ParseDateTime(c.text, t, c.mode)), c.ok);
        if (!c.ok)
            continue;
        std::tm got{};
        localtime_r(&t, &got);
        EXPECT_EQ(got.tm_year + 1900, c.year ? c.year : today.tm_year + 1900);
        EXPECT_EQ(got.tm_mon + 1, c.month);
        EXPECT_EQ(got.tm_mday, c.day);
        EXPECT_EQ(got.tm_hour, c.hour);
        EXPECT_EQ(got.tm_min, c.minute);
    }
}

} // namespace

namespace {

// The setup block: special items, choices, numbers, a sub-item and an empty password that makes
// every later item read-only; changed items written, and a value too wide for its write
// refused with nothing sent.
TEST_F(LinkTest, SetupBlockItemsAreParsedAndWritten) {
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {
        {"Clock",
         {Item{{"#101", "Date", "2030.05.06 07:08", "W"}, {}},
          Item{{"#201", "Volume", "2", "3", "Low", "Mid", "High", "1", "2", "3", "W"}, {}},
          Item{{"#300", "Pages", "5", "1", "0...99", "W"}, {}},
          Item{{"#203", "Tray", "1", "2", "Upper", "Lower", "1", "258", "W"}, {}}}},
        {"Fax",
         {Item{{"#774", "Delay", "300", "1", "0...999", "W"}, {}},
          Item{{"#306", "Forward", "1", "2", "Off", "On", "0", "1", "W"}, {"Number=x", "0123"}},
          Item{{"#155", "Password", "", "W"}, {}},
          Item{{"#202", "Late", "1", "2", "A", "B", "1", "2", "W"}, {}}}}};
    int clocks = 0;
    std::vector<std::string> passwords;
    host.hasClock = [&] { ++clocks; };
    host.devicePassword = [&](const std::string& p) { passwords.push_back(p); };
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(3));
    EXPECT_EQ(data.GetGroup(1)->name, "Fax");
    EXPECT_EQ(clocks, 1);
    EXPECT_EQ(passwords, std::vector<std::string>{""});
    SETUPITEM* date = data.GetSetupItem(0, 0);
    ASSERT_EQ(date->type, 2);
    std::tm t{};
    localtime_r(&date->time, &t);
    EXPECT_EQ(t.tm_year + 1900, 2030);
    EXPECT_EQ(t.tm_min, 8);
    SETUPITEM* volume = data.FindSetupItem(0xD000 + 4 * 201);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->type, 0);
    EXPECT_EQ(volume->value, 1); // code 2 is the second option
    EXPECT_EQ(volume->optionTexts, (std::vector<std::string>{"Low", "Mid", "High"}));
    SETUPITEM* delay = data.GetSetupItem(1, 0);
    EXPECT_EQ(delay->type, 4);
    EXPECT_EQ(delay->text, "0...999");
    EXPECT_EQ(delay->value, 300);
    SETUPITEM* forward = data.GetSetupItem(1, 1);
    ASSERT_EQ(forward->subItems.size(), 1u);
    EXPECT_EQ(forward->subItems[0].label, "Number");
    EXPECT_EQ(forward->subItems[0].text, "0123");
    EXPECT_EQ(forward->subItems[0].number, 0xD000 + 4 * 306 + 1);
    EXPECT_EQ(data.GetSetupItem(1, 1)->readOnly, 0);
    EXPECT_EQ(data.GetSetupItem(1, 2)->readOnly, 1); // the empty password and every item after
    EXPECT_EQ(data.GetSetupItem(1, 3)->readOnly, 1);
    EXPECT_FALSE(link->IsChangesAllowed());

    volume->value = 2;
    volume->changed = 1;
    delay->value = 301;
    delay->changed = 1;
    forward->subItems[0].text = "0999";
    forward->changed = 1;
    SETUPITEM* tray = data.GetSetupItem(0, 3);
    ASSERT_EQ(tray->optionCodes, (std::vector<WORD>{1, 258}));
    tray->value = 1; // code 0x0102 goes as its low byte, 0x02
    tray->changed = 1;
    SETUPITEM* pages = data.GetSetupItem(0, 2);
    pages->value = 100; // outside 0...99: refused here, reported as such, nothing sent
    pages->changed = 1;
    EXPECT_FALSE(SetupNumberAccepted(*pages, 100));
    EXPECT_FALSE(link->WriteDeviceData(3));
    EXPECT_EQ(link->GetFailedItem(), UINT(0xD000 + 4 * 300));
    EXPECT_EQ(link->GetLastResult(), CDeviceLink::kRefused);
    EXPECT_EQ(device.sends, 0);
    EXPECT_EQ(volume->changed, 1);
    pages->value = 7;
    ASSERT_TRUE(link->WriteDeviceData(3));
    EXPECT_EQ(device.sends, 1);
    EXPECT_EQ(volume->changed, 0);
    auto setup = [&](size_t g, size_t i) { return device.data.setup[g].items[i]; };
    EXPECT_EQ(setup(0, 1).fields[2], "3");
    EXPECT_EQ(setup(0, 2).fields[2], "7");
    EXPECT_EQ(setup(1, 0).fields[2], "301"); // item 774 is written as 16 bits
    EXPECT_EQ(setup(1, 1).sub[1], "0999");
    EXPECT_EQ(setup(0, 3).fields[2], "258");

    // The clock as the device writes dates: blank-padded numbers.
    std::tm when{};
    when.tm_year = 2007 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    when.tm_isdst = -1;
    date->time = std::mktime(&when);
    ASSERT_TRUE(link->WriteDeviceData(9));
    EXPECT_EQ(setup(0, 0).fields[2], "2007.03.05 09:07");
}

} // namespace

namespace {

// Refresh reads the setup part again from a device of the same title or character code; an
// empty password keeps every later item read-only across it; another device's code fails it.
TEST_F(LinkTest, RefreshingTheSetupBlock) {
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {{"Fax",
                          {Item{{"#155", "Password", "", "W"}, {}},
                           Item{{"#202", "Late", "1", "2", "A", "B", "1", "2", "W"}, {}}}}};
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(3));
    device.data.setup[0].items.push_back(
        Item{{"#203", "New", "2", "2", "A", "B", "1", "2", "W"}, {}});
    ASSERT_TRUE(data.RefreshSetup(*link));
    EXPECT_EQ(data.GetGroupItemCount(0), 3);
    ASSERT_TRUE(data.GetSetupItem(0, 2));
    EXPECT_EQ(data.GetSetupItem(0, 2)->value, 1);
    EXPECT_EQ(data.GetSetupItem(0, 2)->readOnly, 1); // the password stays empty for the run
    device.data.title = "Other";
    device.data.codeType = 28;
    EXPECT_FALSE(data.RefreshSetup(*link));
    EXPECT_EQ(data.GetGroupCount(), 0);
    EXPECT_FALSE(data.GetGroup(0));
}

} // namespace

namespace {

// What a number item may be set to: its range text, and what its write carries.
TEST(SetupNumbers, RangeAndWidth) {
    struct Case {
        int item;
        const char* range;
        int value;
        bool accepted;
    };
    const Case cases[] = {
        {300, "0...99", 0, true},     {300, "0...99", 99, true},     {300, "0...99", 100, false},
        {300, "0...99", -1, false},   {300, "1...999", 300, false}, // one byte is sent
        {774, "0...999", 300, true},  {774, "0...999", 1000, false}, {300, "5 ... 9", 4, false},
        {300, "no range", 200, true}, {300, "no range", 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + c.range + " " + std::to_string(c.value));
        SETUPITEM item;
        item.number = WORD(0xD000 + 4 * c.item);
        item.type = 4;
        item.text = c.range;
        EXPECT_EQ(SetupNumberAccepted(item, c.value), c.accepted);
    }
}

// An option count far beyond what its line holds allocates only what the line holds.
TEST_F(LinkTest, AnOptionCountBeyondTheLineAllocatesNoMore) {
    using Item = orvia::devsim::SetupItem;
    device.data.setup = {{"Fax",
                          {Item{{"#204", "Huge", "1", "3000000", "A", "B", "1", "2", "W"}, {}},
                           Item{{"#205", "Huger", "1", "2000000000", "A", "W"}, {}},
                           Item{{"#206", "Fine", "2", "2", "A", "B", "1", "2", "W"}, {}}}}};
    ASSERT_TRUE(start());
    ASSERT_TRUE(link->ReadDeviceData(3));
    EXPECT_LE(data.GetSetupItem(0, 0)->optionTexts.size(), 3u);
    EXPECT_LE(data.GetSetupItem(0, 1)->optionTexts.size(), 1u);
    // The lines after them are parsed as ever.
    const SETUPITEM* fine = data.GetSetupItem(0, 2);
    EXPECT_EQ(fine->optionTexts, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fine->value, 1);
    EXPECT_EQ(fine->readOnly, 0);
}

} // namespace
