// The pre-check and the option queries against net-snmp's agent playing the device: each case
// is a device (its status, trays, alerts) and a request, and the answer the decision gives.
#include "driver/portquery64/tests/agent.h"

#include "driver/portquery64/snmp_walk.h"

#include <vector>

namespace orvia::portquery::test {
namespace {

// kStatus and kToner are complete object identifiers, row number included; kName, kCode and kLevel
// end in a dot because tray() appends the input row to them.
const std::string kStatus = "1.3.6.1.2.1.25.3.2.1.5.1";
const std::string kName = "1.3.6.1.2.1.43.8.2.1.13.1.";
const std::string kCode = "1.3.6.1.4.1.3471.405.1.6.3.2.1.4.1.";
const std::string kLevel = "1.3.6.1.2.1.43.8.2.1.10.1.";
const std::string kToner = "1.3.6.1.4.1.3471.405.1.11.2.1.1.2.1";

// One input row: the tray's name, its device paper code and its level.
std::string tray(int row, const std::string& name, int code, int level) {
    // The row number closes all three identifiers, which is what ties the name, the code and the
    // level together as one tray.
    const std::string r = std::to_string(row);
    return text(kName + r, name) + integer(kCode + r, code) + integer(kLevel + r, level);
}

// One alert row: group, group index (an input row for the trays' alerts) and code.
std::string alert(int row, int group, int groupIndex, int code) {
    const std::string r = std::to_string(row);
    return integer("1.3.6.1.2.1.43.18.1.1.4.1." + r, group) +
           integer("1.3.6.1.2.1.43.18.1.1.5.1." + r, groupIndex) +
           integer("1.3.6.1.2.1.43.18.1.1.7.1." + r, code);
}

// The manual tray with A5 (device code 11, index 4), tray 1 with A4 (4, index 2), tray 2 with
// Letter (3, index 1); tray 1 may be empty.
std::string trays(int tray1Level = 100) {
    // The manual tray takes input row 1, so tray 1 sits in row 2 and tray 2 in row 3. An alert on
    // tray 1 therefore carries group index 2, and a request for that tray names 2 as well.
    return tray(1, "MPT", 11, 50) + tray(2, "Tray1", 4, tray1Level) + tray(3, "Tray2", 3, 100);
}

std::string manyAlerts(int n) {
    std::string lines;
    for (int i = 1; i <= n; ++i)
        lines += alert(i, 5, 1, 1104); // toner almost empty: nothing stands in the way
    return lines;
}

struct Case {
    const char* name;
    std::string device;
    PRECHECKREQUEST request;
    std::int16_t answer;
    PRECHECKRESULT result;
};

TEST(PreCheck, DecidesAsTheDeviceStands) {
    // A request gives a paper index, then an input row or 0 for automatic choice. {2, 2} asks for
    // A4 from row 2. Automatic choice passes over the manual tray: {4, 0} finds no paper, while
    // {4, 1} finds the A5 in row 1. The alert cases keep all trays filled, so the alert alone
    // changes the outcome. Status 5 comes back as 3, but status 7 makes the call itself answer -3.
    const Case cases[] = {
        {"ready, automatic tray", integer(kStatus, 2) + trays(), {2, 0}, 0, {2, 0, 0, 2}},
        {"no paper in the tray with the size",
         integer(kStatus, 2) + trays(0),
         {2, 0},
         0,
         {2, 1, 0, 2}},
        {"no paper, reported by an alert on the tray",
         integer(kStatus, 3) + trays() + alert(1, 8, 2, 808),
         {2, 2},
         0,
         {3, 1, 0, 2}},
        {"jam", integer(kStatus, 3) + trays() + alert(1, 13, 1, 8), {1, 0}, 0, {3, 3, 0, 1}},
        {"toner empty",
         integer(kStatus, 3) + trays() + alert(1, 11, 1, 1101) + integer(kToner, 40250),
         {1, 0},
         0,
         {3, -2, 0, 1}},
        {"toner empty by the alert only",
         integer(kStatus, 3) + trays() + alert(1, 11, 1, 1101),
         {1, 0},
         0,
         {3, 98, 0, 1}},
        {"tray missing",
         integer(kStatus, 3) + trays() + alert(1, 8, 2, 801),
         {2, 2},
         0,
         {3, 2, 0, 2}},
        {"no tray holds the size", integer(kStatus, 2) + trays(), {9, 0}, 0, {2, 0, 1, 0}},
        {"the size only in the manual tray",
         integer(kStatus, 2) + trays(),
         {4, 0},
         0,
         {2, 0, 1, 0}},
        {"manual tray asked for", integer(kStatus, 2) + trays(), {4, 1}, 0, {2, 0, 0, 4}},
        {"a tray the device lacks", integer(kStatus, 2) + trays(), {2, 4}, 0, {2, 0, 1, 0}},
        {"door open outranks a ready tray",
         integer(kStatus, 3) + trays() + alert(1, 6, 1, 501),
         {2, 0},
         0,
         {3, 99, 0, 2}},
        {"down is told as warning", integer(kStatus, 5) + trays(), {2, 0}, 0, {3, 0, 0, 2}},
        {"a status outside 1 to 5", integer(kStatus, 7) + trays(), {2, 0}, -3, {0, 0, 1, 0}},
        {"more than 30 alerts",
         integer(kStatus, 2) + trays() + manyAlerts(35),
         {2, 0},
         0,
         {2, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an agent of its own, so no tray or alert row of an earlier case can
        // influence the decision.
        SnmpAgent device;
        ASSERT_TRUE(device.start(c.device)) << device.log();
        PRECHECKREQUEST request = c.request;
        // No expected result contains a 9, so a field that PreCheck leaves unwritten fails its
        // comparison below.
        PRECHECKRESULT result{9, 9, 9, 9};
        ASSERT_EQ(PreCheck(device.agent(), &request, &result), c.answer);
        EXPECT_EQ(result.deviceStatus, c.result.deviceStatus);
        EXPECT_EQ(result.result, c.result.result);
        EXPECT_EQ(result.noPaper, c.result.noPaper);
        EXPECT_EQ(result.paper, c.result.paper);
    }
}

TEST(PreCheck, RefusesBadRequestsAndSilentDevices) {
    Agent nobody;
    nobody.host = "127.0.0.1";
    // No agent is started on this port, so a query that does go out gets no reply; the timeout of
    // one second keeps that wait short.
    nobody.port = std::uint16_t(orvia::testing::freeLoopbackPort(true));
    nobody.timeoutSeconds = 1;
    // Both ends of both values are tried: 38 and -1 as the paper, 5 and -1 as the tray. Tray 4 is
    // still a valid request, as the case of the tray the device lacks shows.
    const PRECHECKREQUEST bad[] = {{0, 5}, {38, 0}, {-1, 0}, {0, -1}};
    for (PRECHECKREQUEST r : bad) {
        PRECHECKRESULT result{9, 9, 9, 9};
        EXPECT_EQ(PreCheck(nobody, &r, &result), kBadRequest);
        EXPECT_EQ(result.result, 9); // untouched: nothing was asked
    }
    Agent unknown = nobody;
    // Names under .invalid are reserved and do not resolve. A host that cannot be looked up counts
    // as a bad request, unlike the silent but valid address tested after it.
    unknown.host = "no-such-host.invalid";
    PRECHECKREQUEST good{2, 0};
    PRECHECKRESULT result{};
    EXPECT_EQ(PreCheck(unknown, &good, &result), kBadRequest);
    EXPECT_EQ(PreCheck(nobody, &good, &result), kNoAnswer);
}

TEST(Options, AnswerFromTheDevice) {
    SnmpAgent device;
    const std::string lines =
        integer("1.3.6.1.2.1.25.3.6.1.2.1", 1) + integer("1.3.6.1.2.1.25.3.6.1.2.2", 3) +
        integer("1.3.6.1.2.1.43.8.2.1.2.1.1", 3) + integer("1.3.6.1.2.1.43.8.2.1.2.1.2", 4) +
        integer("1.3.6.1.2.1.43.8.2.1.2.1.3", 4) + integer("1.3.6.1.2.1.43.13.4.1.9.1.1", 5) +
        integer("1.3.6.1.2.1.43.13.4.1.9.1.2", 4) + integer("1.3.6.1.2.1.25.2.2.0", 262144) +
        text("1.3.6.1.4.1.3471.405.1.6.10.1.1.9.1", "RB-S302") +
        text("1.3.6.1.2.1.25.3.2.1.3.1", "Orvalis MF4250 printer") +
        integer("1.3.6.1.4.1.3471.405.1.6.4.2.1.12.1.1", 0x10) +
        integer("1.3.6.1.4.1.3471.405.1.6.4.2.1.12.1.2", 0x40) +
        integer("1.3.6.1.4.1.3471.402.2.1.7.0", 1) + integer("1.3.6.1.4.1.3471.402.2.3.1.2.1.0", 2);
    ASSERT_TRUE(device.start(lines)) << device.log();
    const Agent a = device.agent();
    EXPECT_EQ(GetHddUnit(a), 1);
    EXPECT_EQ(GetMaxTray(a), 3);
    EXPECT_EQ(GetDupUnit(a), 1);
    EXPECT_EQ(GetMemSize(a), 262144);
    // The two rows hold 0x10 and 0x40. The expected answer is the second value alone, not the
    // first and not the combination 0x50.
    EXPECT_EQ(GetPunchCap(a), 0x40);
    EXPECT_EQ(GetUserInfoUpdate(a), 1);
    EXPECT_EQ(GetUserInfoDescrStatus(a), 2);

    struct TextCase {
        const char* name;
        WORD size;
        int answer;
        WORD length;
        std::string copied;
    };
    // The description has 22 characters. Its length is reported in all four cases, but size 0 is a
    // plain question for the length and succeeds, while size 10 fails and copies nothing. Size 22
    // is enough, so the caller's size need not include a terminating zero.
    const TextCase texts[] = {{"length only", 0, 1, 22, ""},
                              {"large enough", 64, 1, 22, "Orvalis MF4250 printer"},
                              {"exactly large enough", 22, 1, 22, "Orvalis MF4250 printer"},
                              {"too small", 10, 0, 22, ""}};
    for (const TextCase& t : texts) {
        SCOPED_TRACE(t.name);
        // One byte more than the largest size passed, and zeroed, so the text ends properly even
        // when a copy fills the whole size without a terminator.
        char buffer[65] = {};
        WORD length = 0;
        EXPECT_EQ(GetSysDescr(a, t.size, buffer, &length), t.answer);
        EXPECT_EQ(length, t.length);
        EXPECT_EQ(std::string(buffer), t.copied);
    }
    char finisher[16] = {};
    WORD length = 0;
    EXPECT_EQ(GetFinisherUnit(a, sizeof finisher, finisher, &length), 1);
    EXPECT_STREQ(finisher, "RB-S302");

    struct Dept {
        std::int16_t mode, answer;
    };
    // Mode 1 must give the 2 that GetUserInfoDescrStatus read above, and mode 0 the 1 of
    // GetUserInfoUpdate; -7 shows up if no answer is written.
    for (Dept d : {Dept{1, 2}, Dept{0, 1}}) {
        std::int16_t answer = -7;
        EXPECT_EQ(Deptcode(a, &d.mode, &answer), 0);
        EXPECT_EQ(answer, d.answer) << "mode " << d.mode;
    }
}

TEST(Options, UnknownOnAnEmptyDevice) {
    SnmpAgent device;
    ASSERT_TRUE(device.start("")) << device.log();
    const Agent a = device.agent();
    EXPECT_EQ(GetHddUnit(a), 0);
    EXPECT_EQ(GetMaxTray(a), 0);
    EXPECT_EQ(GetDupUnit(a), 0);
    EXPECT_EQ(GetMemSize(a), 0);
    EXPECT_EQ(GetPunchCap(a), 0);
    // Size 0 goes with a null buffer, since only the length is asked for; without a description
    // the answer is 0 instead of 1.
    WORD length = 7;
    EXPECT_EQ(GetSysDescr(a, 0, nullptr, &length), 0);
}

TEST(Options, WalksAreBoundedAgainstEndlessTables) {
    // 300 hard-disk rows that are never a hard disk: the walk gives up at its bound.
    std::string lines;
    for (int i = 1; i <= 300; ++i)
        lines += integer("1.3.6.1.2.1.25.3.6.1.2." + std::to_string(i), 1);
    SnmpAgent device;
    ASSERT_TRUE(device.start(lines)) << device.log();
    int rows = 0;
    // The callback returns true for every row, so it never ends the walk itself and Stopped can
    // only come from the bound. The table must stay longer than kMaxTableRows for this to be
    // tested.
    EXPECT_EQ(walk(device.agent(), {{"1.3.6.1.2.1.25.3.6.1.2", 0x02}}, kMaxTableRows,
                   [&](const std::vector<Variable>&) { return ++rows > 0; }),
              WalkEnd::Stopped);
    EXPECT_EQ(rows, int(kMaxTableRows));
    EXPECT_EQ(GetHddUnit(device.agent()), 0);
}

} // namespace
} // namespace orvia::portquery::test
