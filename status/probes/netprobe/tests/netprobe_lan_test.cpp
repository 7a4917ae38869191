// netprobe behind statapi, as the monitors reach it, against net-snmp agents on a LAN of
// network namespaces: each device is an snmpd whose configuration (override and pass lines)
// plays one case. statapi reads the build's model folders (a fresh installation), so the
// family's XML decides which OIDs are asked. Needs root for the namespaces; skipped elsewhere.
#include "status/mibwire/tests/lan.h"
#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <unistd.h>

using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

using ForwardFn = int (*)(STATAPI_DEVICE*, void*, void*, void*, int, int*);
using SearchFn = int (*)(STATAPI_DEVICE*, void*, void*, STATAPI_DEVICE*, int, int*);
using InitFn = int (*)(STATAPI_DEVICE*);

// Both OIDs are answered by agents configured through family(). The "foreign" agent has neither,
// and the search test expects it to stay out of the results.
constexpr const char* kModelOid = ".1.3.6.1.4.1.3471.405.1.1.1.3.0";
constexpr const char* kFilterOid = ".1.3.6.1.4.1.3471.405.1.1.1.1.0";

// The sysObjectID set here comes back from the search without its leading dot. "private" is the
// community that may write, which the set test needs. The model is quoted because it contains a
// space. The two states decide the status expected in the alert entries: 3 and 4 give 4, 2 and 3
// give 1, 2 and 4 give 2.
std::string family(const char* model, int deviceState, int printerState) {
    return std::string("sysObjectID .1.3.6.1.4.1.3471.1.4250\n") + "rwcommunity private\n" +
           "override " + kModelOid + " octet_str \"" + model + "\"\n" + "override " + kFilterOid +
           " integer 1\n" + "override .1.3.6.1.2.1.25.3.2.1.5.1 integer " +
           std::to_string(deviceState) + "\n" + "override .1.3.6.1.2.1.25.3.5.1.1.1 integer " +
           std::to_string(printerState) + "\n";
}

// Rows of an alert table: columns code (7), group (4) and index (5) under base.
std::string alertRows(const std::string& base, const std::vector<std::array<int, 3>>& rows) {
    // Rows are numbered from 1 under device 1. {808, 8, 1} as the first row becomes base.7.1.1 =
    // 808, base.4.1.1 = 8 and base.5.1.1 = 1. The array order is code, group, index, which differs
    // from the order of the columns and from that of Entry.
    std::string lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string row = ".1." + std::to_string(r + 1);
        lines += "override " + base + ".7" + row + " integer " + std::to_string(rows[r][0]) + "\n";
        lines += "override " + base + ".4" + row + " integer " + std::to_string(rows[r][1]) + "\n";
        lines += "override " + base + ".5" + row + " integer " + std::to_string(rows[r][2]) + "\n";
    }
    return lines;
}

// One input tray (A4 in micrometres, 125 of 500 sheets) and one black toner (30 of 100 %) in
// the printer MIB's tables, which the family's model data names.
std::string printerTables() {
    const std::string input = ".1.3.6.1.2.1.43.8.2.1.";
    const std::string supply = ".1.3.6.1.2.1.43.11.1.1.";
    std::string lines;
    // The values are joined with plain spaces, so a text of two words such as "Main tray" must
    // bring its own quotes. The supply's column 3 holds 1, which points to row 1 of the last
    // line's table, and that is how the toner gets the name "black".
    for (const auto& [column, type, value] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {input + "3.1.1", "integer", "4"},
             {input + "4.1.1", "integer", "297000"},
             {input + "5.1.1", "integer", "210000"},
             {input + "8.1.1", "integer", "8"},
             {input + "9.1.1", "integer", "500"},
             {input + "10.1.1", "integer", "125"},
             {input + "12.1.1", "octet_str", "Plain"},
             {input + "13.1.1", "octet_str", "Tray1"},
             {input + "18.1.1", "octet_str", "\"Main tray\""},
             {supply + "3.1.1", "integer", "1"},
             {supply + "5.1.1", "integer", "3"},
             {supply + "6.1.1", "octet_str", "\"Black toner\""},
             {supply + "7.1.1", "integer", "13"},
             {supply + "8.1.1", "integer", "100"},
             {supply + "9.1.1", "integer", "30"},
             {".1.3.6.1.2.1.43.12.1.1.4.1.1", "octet_str", "black"}}) {
        lines += "override " + column + " " + type + " " + value + "\n";
    }
    return lines;
}

// The "twotab" device fills both tables, so the status test can check that they are merged. The
// alert 808, 8, 1 stands in both and must come back once.
const std::string kPrinterAlerts = ".1.3.6.1.2.1.43.18.1.1";
const std::string kFamilyAlerts = ".1.3.6.1.4.1.3471.405.1.5.1.1";
// The order matters: SetsReachTheAgent pairs these four with the ordinals 66 to 69 by position.
const char* const kSwitches[] = {".1.3.6.1.4.1.3471.405.2.1.1.0", ".1.3.6.1.4.1.3471.405.2.1.2.0",
                                 ".1.3.6.1.4.1.3471.405.3.1.1.0", ".1.3.6.1.4.1.3471.405.3.1.2.0"};

// The result is in network byte order, as s_addr holds it, and goes into ipAddress unchanged. Text
// that is no IPv4 address leaves the zeroed value, so it gives 0.
DWORD address(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// The inverse of address(): it takes the value in network byte order. INET_ADDRSTRLEN already
// counts the terminating zero.
std::string text(DWORD value) {
    char out[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &value, out, sizeof out);
    return out;
}

// One entry as (query failed, failure, group valid, group, index valid, index, code valid,
// code, status valid, status).
using Entry = std::array<int, 10>;

// Comparing ten chosen fields rather than raw memory keeps the rest of the struct out of the
// comparison and lets gtest print both sides. A value-initialised Entry is ten zeros, which the
// status test uses to recognise an untouched slot.
Entry entryOf(const STATAPI_STATUS& s) {
    return {s.queryFailed, s.queryFailure, s.groupValid, s.group,       s.indexValid,
            s.index,       s.codeValid,    s.code,       s.statusValid, s.status};
}

// More alerts than the first reading has room for: codes 1001 to 1031, group 8, index = row.
std::vector<std::array<int, 3>> crowd() {
    // The codes all differ, so none of the 31 rows can be dropped as a duplicate and the expected
    // count stays 31.
    std::vector<std::array<int, 3>> rows;
    for (int i = 1; i <= 31; ++i) {
        rows.push_back({1000 + i, 8, i});
    }
    return rows;
}

class NetprobeOnALan : public ::testing::Test {
protected:
    // Failures are only recorded here, by leaving s_ready false, and SetUp turns that into a skip
    // or a failure for each test.
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            return;
        }
        s_lan = new Lan("orvnp");
        if (!s_lan->addNamespace("pc")) {
            return;
        }
        // The chain stops at the first step that fails. The bridge has to exist before it gets an
        // address and before the devices are attached to it by name, and waiting for the agents
        // makes sense only once they have been added.
        s_ready = ip({"-n", s_lan->ns("pc"), "link", "add", "br1", "type", "bridge"}) &&
                  ip({"-n", s_lan->ns("pc"), "addr", "add", "10.203.1.1/24", "dev", "br1"}) &&
                  ip({"-n", s_lan->ns("pc"), "link", "set", "br1", "up"}) && addDevices() &&
                  s_lan->agentsReady();
    }
    static void TearDownTestSuite() {
        // Without root s_lan is still null, and deleting null does nothing.
        delete s_lan;
        s_lan = nullptr;
    }

    static bool addDevices() {
        // The script ignores its arguments and prints the three lines a pass command answers with:
        // OID, type and value. The stream is a temporary that closes at the end of its statement,
        // so the script is complete on disk before the device that uses it is added.
        fs::path loop = orvia::testing::makeTempDirectory("loop") / "loop.sh";
        // Every request of the family's alert table gets the same row back: a table that never
        // ends for a walk that trusts the agent.
        std::ofstream(loop) << "#!/bin/sh\necho " << kFamilyAlerts << ".7.1.1\necho integer\n"
                            << "echo 808\n";
        // A column whose number starts like the alert code's: not part of the alert table.
        const std::string neighbour = "override " + kFamilyAlerts + ".70.1.1 integer 777\n";
        // -rw lets a set change the value. The switches start at 0, so reading 3 or 5 later proves
        // that the set arrived.
        std::string switches;
        for (const char* oid : kSwitches) {
            switches += std::string("override -rw ") + oid + " integer 0\n";
        }
        // The roles are: two alert tables with an overlap and a code 0 (.11), no alerts (.12), no
        // family items (.13), an endless table (.14), 31 alerts (.16) and no answer (.15). The
        // last one gets no configuration and passes false. The first device that cannot be added
        // ends the chain and leaves the suite not ready.
        return s_lan->addDevice(
                   "twotab", "v1", "10.203.1.11/24", "10.203.1.255", "br1",
                   family("Orvalis MF4250", 3, 4) +
                       alertRows(kPrinterAlerts, {{808, 8, 1}, {501, 6, 1}, {0, 5, 1}}) +
                       alertRows(kFamilyAlerts, {{808, 8, 1}, {2001, 13, 1}}) + switches) &&
               s_lan->addDevice("idle", "v2", "10.203.1.12/24", "10.203.1.255", "br1",
                                family("Orvalis MF4270", 2, 3) + neighbour + printerTables()) &&
               s_lan->addDevice("foreign", "v3", "10.203.1.13/24", "10.203.1.255", "br1",
                                "override .1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n") &&
               s_lan->addDevice("looping", "v4", "10.203.1.14/24", "10.203.1.255", "br1",
                                family("Orvalis MF4250", 2, 4) + "pass " + kFamilyAlerts +
                                    " /bin/sh " + loop.string() + "\n") &&
               s_lan->addDevice("crowded", "v6", "10.203.1.16/24", "10.203.1.255", "br1",
                                family("Orvalis MF4250", 2, 4) +
                                    alertRows(kPrinterAlerts, crowd())) &&
               s_lan->addDevice("silent", "v5", "10.203.1.15/24", "10.203.1.255", "br1", "", false);
    }

    // The root check must come first: without root s_ready is false too, and the test would fail
    // instead of being skipped.
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_ready) << "the LAN could not be built";
    }

    // Runs work in the PC's namespace with statapi loaded and its registry built from its own
    // folder.
    void onThePc(const std::function<void(HMODULE)>& work) {
        // The functions are fetched by ordinal: 1 prepares the library and must succeed before
        // work runs, 2 closes it before it is unloaded. Pointers fetched inside work are valid
        // only until FreeLibrary. A failed ASSERT inside work returns from work alone, so the
        // closing calls still run.
        s_lan->inNamespace("pc", [&] {
            HMODULE statapi = LoadLibrary("statapi.dll");
            ASSERT_NE(statapi, nullptr);
            auto init = orvia::base::procAs<InitFn>(statapi, MAKEINTRESOURCE(1));
            ASSERT_EQ(init(nullptr), 0);
            work(statapi);
            orvia::base::procAs<int (*)()>(statapi, MAKEINTRESOURCE(2))();
            FreeLibrary(statapi);
        });
    }

    // The struct starts zeroed and strncpy copies at most size - 1 characters, so both texts stay
    // terminated even when cut. The one-second wait bounds what the silent address costs. The
    // community is left empty for reads, while the set test names one.
    static STATAPI_DEVICE device(const char* model, const char* ip, const char* community = "") {
        STATAPI_DEVICE d{};
        std::strncpy(d.model, model, sizeof d.model - 1);
        std::strncpy(d.community, community, sizeof d.community - 1);
        d.transport = STATAPI_TRANSPORT_SNMP;
        d.waitSeconds = 1;
        d.ipAddress = address(ip);
        return d;
    }

    static inline Lan* s_lan = nullptr;
    static inline bool s_ready = false;
};

TEST_F(NetprobeOnALan, SearchFindsEveryFamilyAgentAndNothingElse) {
    onThePc([](HMODULE statapi) {
        auto search = orvia::base::procAs<SearchFn>(statapi, MAKEINTRESOURCE(8));
        // Two transports are asked for at once, yet every device found must carry the SNMP bit
        // alone in both foundBy and transport.
        STATAPI_DEVICE filter{};
        filter.transport = STATAPI_TRANSPORT_SNMP | STATAPI_TRANSPORT_USB;
        filter.waitSeconds = 1;
        filter.ipAddress = address("10.203.1.255");
        STATAPI_DEVICE found[8];
        // Starting at -1 shows a call that returns 0 without writing the count.
        int count = -1;
        ASSERT_EQ(search(&filter, nullptr, nullptr, found, 8, &count), 0);
        // A set makes the order of the answers irrelevant. It would also hide a device reported
        // twice, which is why count is compared separately below.
        std::set<std::string> devices;
        for (int i = 0; i < std::min(count, 8); ++i) {
            EXPECT_EQ(found[i].foundBy, STATAPI_TRANSPORT_SNMP);
            EXPECT_EQ(found[i].transport, STATAPI_TRANSPORT_SNMP);
            EXPECT_STREQ(found[i].sysObjectID, "1.3.6.1.4.1.3471.1.4250");
            EXPECT_EQ(found[i].waitSeconds, 1u);
            devices.insert(text(found[i].ipAddress) + " " + found[i].model);
        }
        EXPECT_EQ(count, 4);
        EXPECT_EQ(devices, (std::set<std::string>{
                               "10.203.1.11 Orvalis MF4250", "10.203.1.12 Orvalis MF4270",
                               "10.203.1.14 Orvalis MF4250", "10.203.1.16 Orvalis MF4250"}))
            << "the agent without the family's items and the silent address are not devices";

        // A single host address instead of the broadcast address: the same call must then return
        // just that device.
        STATAPI_DEVICE one = filter;
        one.ipAddress = address("10.203.1.12");
        ASSERT_EQ(search(&one, nullptr, nullptr, found, 8, &count), 0);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(found[0].model, "Orvalis MF4270");

        STATAPI_DEVICE nowhere = filter;
        nowhere.ipAddress = 0;
        ASSERT_EQ(search(&nowhere, nullptr, nullptr, found, 8, &count), 0);
        EXPECT_EQ(count, 0) << "a search without an address finds nothing";
    });
}

TEST_F(NetprobeOnALan, DeviceStatusFollowsTheAgentsTables) {
    // count is the number the call reports, which may exceed capacity; entries holds just those
    // that fit.
    struct Case {
        const char* name;
        const char* ip;
        const char* model;
        int capacity;
        int result;
        int count;
        std::vector<Entry> entries;
    };
    const Entry paperOut{0, 0, 1, 8, 1, 1, 1, 808, 1, 4};
    std::vector<Entry> crowded;
    // crowd() gives code, group, index while Entry wants group, index, code. {1001, 8, 1} becomes
    // {0, 0, 1, 8, 1, 1, 1, 1001, 1, 2}.
    for (const auto& row : crowd()) {
        crowded.push_back({0, 0, 1, row[1], 1, row[2], 1, row[0], 1, 2});
    }
    // For .11 the tables hold 808, 501, 0 and then 808, 2001. The 0 is no alert and the second 808
    // is a duplicate, so three remain, and the count is still 3 with room for one. Without alerts
    // the entry carries 9001 and the device's state. The endless table answers for the code column
    // alone, so its group and index stay invalid. A silent device returns 100 and counts one
    // failure entry with status -1, even when there is no room to write it.
    const Case cases[] = {
        {"two tables merged, duplicate dropped, power save",
         "10.203.1.11",
         "Orvalis MF4250",
         8,
         0,
         3,
         {paperOut, {0, 0, 1, 6, 1, 1, 1, 501, 1, 4}, {0, 0, 1, 13, 1, 1, 1, 2001, 1, 6}}},
        {"more alerts than room are counted", "10.203.1.11", "Orvalis MF4250", 1, 0, 3, {paperOut}},
        {"no alert gives the device's state; a neighbouring column is no alert",
         "10.203.1.12",
         "Orvalis MF4270",
         4,
         0,
         1,
         {{0, 0, 0, 0, 0, 0, 1, 9001, 1, 1}}},
        {"a table that never ends is read once",
         "10.203.1.14",
         "Orvalis MF4250 Series",
         4,
         0,
         1,
         {{0, 0, 0, 0, 0, 0, 1, 808, 1, 2}}},
        {"31 alerts are read again into a larger array", "10.203.1.16", "Orvalis MF4250", 40, 0, 31,
         crowded},
        {"31 alerts counted while only the first 20 fit", "10.203.1.16", "Orvalis MF4250", 20, 0,
         31, std::vector<Entry>(crowded.begin(), crowded.begin() + 20)},
        {"silent device",
         "10.203.1.15",
         "Orvalis MF4250",
         2,
         100,
         1,
         {{1, 1, 0, 0, 0, 0, 0, 0, 0, -1}}},
        {"silent device without room", "10.203.1.15", "Orvalis MF4250", 0, 100, 1, {}},
    };
    onThePc([&](HMODULE statapi) {
        auto getDevStatus = orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(9));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            STATAPI_DEVICE d = device(c.model, c.ip);
            // The extra element is a guard behind the capacity, and it keeps the vector non-empty
            // for the case with capacity 0.
            std::vector<STATAPI_STATUS> out(static_cast<std::size_t>(c.capacity) + 1);
            // Filling with 0xAB separates bytes the call wrote as zero from bytes it left alone,
            // which a zeroed array could not show.
            std::memset(out.data(), 0xAB, out.size() * sizeof(STATAPI_STATUS));
            int count = -1;
            EXPECT_EQ(getDevStatus(&d, nullptr, nullptr, out.data(), c.capacity, &count), c.result);
            EXPECT_EQ(count, c.count);
            std::vector<Entry> entries;
            for (int i = 0; i < std::min(count, c.capacity); ++i) {
                entries.push_back(entryOf(out[static_cast<std::size_t>(i)]));
            }
            EXPECT_EQ(entries, c.entries);
            // Slots within the capacity but beyond the count must have been cleared: with capacity
            // 4 and one alert, slots 1 to 3 are checked.
            for (int i = std::min(count, c.capacity); i < c.capacity; ++i) {
                EXPECT_EQ(entryOf(out[static_cast<std::size_t>(i)]), Entry{}) << "zeroed";
            }
            EXPECT_EQ(
                static_cast<unsigned char>(out[static_cast<std::size_t>(c.capacity)].code & 0xFF),
                0xAB)
                << "nothing written past the capacity";
        }
        STATAPI_DEVICE twoBits = device("Orvalis MF4250", "10.203.1.11");
        // 6 has two bits set. A status query needs a single transport to choose its module, so
        // this is rejected although the agent would answer.
        twoBits.transport = 6;
        int count = -1;
        STATAPI_STATUS out[2];
        EXPECT_EQ(getDevStatus(&twoBits, nullptr, nullptr, out, 2, &count), STATAPI_ERR_NOMODULE);
    });
}

TEST_F(NetprobeOnALan, SetsReachTheAgent) {
    struct Case {
        WORD ordinal;
        const char* oid;
        const char* value;
    };
    // The values are what the agent must hold afterwards. The calls below pass no value, so the 3
    // and the 5 have to come from behind statapi.
    const Case cases[] = {{66, kSwitches[0], "3"},
                          {67, kSwitches[1], "3"},
                          {68, kSwitches[2], "3"},
                          {69, kSwitches[3], "5"}};
    onThePc([&](HMODULE statapi) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.oid);
            auto set = orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(c.ordinal));
            // The refused set comes before the accepted one. "zadado" can read this agent, as the
            // snmpget below shows, so the refusal is about writing and has a different error from
            // an agent that doesn't answer.
            STATAPI_DEVICE readOnly = device("Orvalis MF4250", "10.203.1.11", "zadado");
            EXPECT_EQ(set(&readOnly, nullptr, nullptr, nullptr, 0, nullptr), STATAPI_ERR_NOVALUE)
                << "a refused set has no usable value";
            STATAPI_DEVICE writer = device("Orvalis MF4250", "10.203.1.11", "private");
            EXPECT_EQ(set(&writer, nullptr, nullptr, nullptr, 0, nullptr), 0);
        }
        STATAPI_DEVICE silent = device("Orvalis MF4250", "10.203.1.15", "private");
        auto set = orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(66));
        EXPECT_EQ(set(&silent, nullptr, nullptr, nullptr, 0, nullptr), STATAPI_ERR_NOANSWER);
    });
    // Reading back with net-snmp's own tool, after statapi has been unloaded, shows that the value
    // is in the agent and not merely reported as set.
    for (const Case& c : cases) {
        RunResult got = s_lan->runIn(
            "pc", {"snmpget", "-v1", "-c", "zadado", "-On", "-Oqv", "10.203.1.11", c.oid});
        EXPECT_EQ(got.exitCode, 0) << got.output;
        // net-snmp may first say that it made its state folder; the value is the last line.
        std::string value = got.output.substr(got.output.rfind('\n', got.output.size() - 2) + 1);
        EXPECT_EQ(value, std::string(c.value) + "\n") << c.oid;
    }
}

// The family's model data against what the agent itself answers: its host and MIB-II values as
// net-snmp's own tools read them, and the printer MIB rows the agent is given.
TEST_F(NetprobeOnALan, FamilyMembersReadTheAgentsTables) {
    auto last = [](const RunResult& got) {
        // The search starts at size - 2 to step over the final newline. For "x\n42\n" it finds the
        // newline at 1 and leaves "42\n". For "42\n" it finds none, and npos + 1 wraps to 0, which
        // keeps the whole text.
        std::string line = got.output.substr(got.output.rfind('\n', got.output.size() - 2) + 1);
        line.pop_back();
        // Strings may come in quotes, which statapi's values don't have. The length check keeps a
        // lone quote from counting as both ends.
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
            line = line.substr(1, line.size() - 2);
        }
        return line;
    };
    // -Oqv prints the bare value, and t prints time ticks as a plain number, which std::stol below
    // depends on.
    auto tool = [&](const char* program, const char* oid) {
        return last(s_lan->runIn(
            "pc", {program, "-v1", "-c", "zadado", "-On", "-Oqvt", "10.203.1.12", oid}));
    };
    // The column is asked without a row, so getnext returns its first row whatever index the agent
    // gave it.
    const std::string description = tool("snmpgetnext", ".1.3.6.1.2.1.25.3.2.1.3");
    const std::string location = tool("snmpget", ".1.3.6.1.2.1.1.6.0");
    const std::string memory = tool("snmpget", ".1.3.6.1.2.1.25.2.2.0");
    const std::string ticks = tool("snmpget", ".1.3.6.1.2.1.1.3.0");
    onThePc([&](HMODULE statapi) {
        STATAPI_DEVICE d = device("Orvalis MF4270", "10.203.1.12");
        // A failed call is reported with its ordinal but doesn't stop the test. The count it
        // returns does that, through the ASSERT at each use.
        auto ask = [&](WORD ordinal, void* out, int capacity) {
            int count = -1;
            EXPECT_EQ(orvia::base::procAs<ForwardFn>(statapi, MAKEINTRESOURCE(ordinal))(
                          &d, nullptr, nullptr, out, capacity, &count),
                      0)
                << ordinal;
            return count;
        };
        STATAPI_INFO info{};
        ASSERT_EQ(ask(10, &info, 1), 1);
        // Only the first 255 characters are compared, since the agent's own description may be
        // longer than the text statapi returns.
        EXPECT_EQ(std::string(info.device), description.substr(0, 255));
        EXPECT_EQ(std::string(info.location), location);
        STATAPI_VALUE size{};
        ASSERT_EQ(ask(13, &size, 1), 1);
        EXPECT_EQ(size.value, std::stol(memory)) << memory;
        STATAPI_NETINFO net{};
        ASSERT_EQ(ask(38, &net, 1), 1);
        EXPECT_EQ(net.uptimeValid, 1);
        // Ticks are hundredths of a second and uptime is in seconds, so 12345 ticks compare as
        // 123. The ticks were read earlier, before the library was loaded, hence the five seconds
        // of tolerance.
        EXPECT_LE(std::abs(static_cast<long>(net.uptime) - std::stol(ticks) / 100), 5L);
        EXPECT_EQ(net.counters[8].valid, 1) << "SNMP packets in";
        EXPECT_GT(net.counters[8].value, 0);

        // There is room for two while the agent has one row, so a count of 1 shows that no row was
        // made up.
        STATAPI_TRAY tray[2]{};
        ASSERT_EQ(ask(12, tray, 2), 1);
        EXPECT_STREQ(tray[0].name, "Main tray");
        EXPECT_STREQ(tray[0].paper, "A4");
        // The sizes are converted to millimetres, 210000 to 210.0 and 297000 to 297.0, while
        // sizeUnitText still names the agent's unit. The percentage is 125 of 500, so 25.
        EXPECT_EQ(tray[0].width, 210.0);
        EXPECT_EQ(tray[0].length, 297.0);
        EXPECT_STREQ(tray[0].sizeUnitText, "micrometre");
        EXPECT_EQ(tray[0].percent.value, 25);
        EXPECT_STREQ(tray[0].remainText, "Paper loaded");
        STATAPI_TONER toner[2]{};
        ASSERT_EQ(ask(11, toner, 2), 1);
        EXPECT_STREQ(toner[0].name, "Black toner");
        EXPECT_EQ(toner[0].percent, 30);
        EXPECT_STREQ(toner[0].remainText, "OK");
        EXPECT_EQ(toner[0].colorValid, 1);
        // The OR is 0 only if all three components are 0, which is black. The struct began zeroed,
        // so colorValid above is what proves that the colour was really set.
        EXPECT_EQ(toner[0].color[0] | toner[0].color[1] | toner[0].color[2], 0);
    });
}

} // namespace
