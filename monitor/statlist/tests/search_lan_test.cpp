// The search through statapi against net-snmp's agent: ten agents in a private network
// namespace answer on 250 loopback addresses, so a search of 127.0.0.1 to 127.0.0.255 lists
// those 250 devices with their status and leaves the five silent ones out; opening a device
// sets its trap switches, read back with net-snmp's snmpget. Needs root for the namespace.
// The "-REGIST" start runs the real program with a stand-in statwatch that records its
// arguments.
#include "monitor/statlist/device_search.h"
#include "monitor/statlist/monitor_start.h"

#include "loopback_agents.h"
#include "status/statapi/statapi.h"

#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace orvia::monitor::statlist;
using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

using namespace statlisttest;

class SearchOnLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() == 0) {
            s_agents = new LoopbackAgents("orvsl");
        }
    }
    static void TearDownTestSuite() {
        delete s_agents;
        s_agents = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_agents->ready()) << s_agents->log();
        orvia::testing::useFreshSysroot();
    }
    static std::string agentValue(const char* oid) { return s_agents->agentValue(oid); }

    static inline LoopbackAgents* s_agents = nullptr;
};

TEST_F(SearchOnLoopback, ListsTheAnsweringAddressesAndOpeningSetsTheTraps) {
    s_agents->lan().inNamespace("pc", [&] {
        SearchResults results;
        DeviceSearch search(statapiCalls(), results);
        SEARCH_OPTIONS options;
        options.broadCast = 0;
        options.ipSearch = 1;
        options.timeOut = 3;
        std::strcpy(options.community, "zadado");
        search.run(options, {"127.0.0.1,127.0.0.255"}, "");

        std::set<std::string> found;
        for (std::size_t i = 0; i < results.count(); ++i) {
            const SEARCHED_DEVICE r = results.at(i);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &r.device.ipAddress, text, sizeof text);
            found.insert(text);
            EXPECT_STREQ(r.device.model, "Orvalis MF4250") << text;
            EXPECT_EQ(r.device.foundBy, STATAPI_TRANSPORT_SNMP);
            EXPECT_GE(r.status[0].status, 1) << text;
            EXPECT_LE(r.status[0].status, 3) << text << " answers as ready";
        }
        EXPECT_EQ(found.size(), std::size_t(kAnswering));
        EXPECT_EQ(found.count("127.0.0.250"), 1u);
        EXPECT_EQ(found.count("127.0.0.251"), 0u);

        // The agent read back serves 127.0.0.1 to 25; the workers list in any order.
        std::size_t first = results.count();
        for (std::size_t i = 0; i < results.count(); ++i) {
            if (results.at(i).device.ipAddress == htonl(0x7F000001)) {
                first = i;
            }
        }
        ASSERT_LT(first, results.count());
        EXPECT_EQ(agentValue(kDeviceTrap), "0");
        search.requestTraps(results.at(first).device);
        EXPECT_EQ(agentValue(kDeviceTrap), "3");
        EXPECT_EQ(agentValue(kJobTrap), "3");
        STATAPI_Free();
    });
}

TEST(RegistStart, TwoWatchedDevicesStartTwoMonitorsAndTheProgramEnds) {
    const fs::path sysroot = orvia::testing::useFreshSysroot();
    const fs::path folder = orvia::testing::makeTempDirectory("statlist-program");
    fs::copy_file(orvia::testing::binDirectory() / "statlist", folder / "statlist");
    std::ofstream(folder / "Statlist.ini") << "[Main]\nCompany=Arventa\nMutexName=StatlistWnd\n";
    const fs::path record = folder / "started.txt";
    // The two stand-ins run at once: each appends its whole line in one write, so that their
    // lines never interleave.
    std::ofstream(folder / "statwatch") << "#!/bin/sh\nline=\nfor a in \"$@\"; do "
                                           "line=\"$line$a|\"; done\nprintf '%s\\n' \"$line\" >> '"
                                        << record.string() << "'\n";
    fs::permissions(folder / "statwatch", fs::perms::owner_all);

    orvia::monitor::statwatch::MonitorProfile profile("Arventa");
    STATAPI_DEVICE net{}, usb{};
    std::strcpy(net.model, "MF 4250");
    std::strcpy(net.sysObjectID, "1.3.6.1.4.1.3471.1.4250");
    net.foundBy = net.transport = STATAPI_TRANSPORT_SNMP;
    inet_pton(AF_INET, "192.168.1.20", &net.ipAddress);
    std::strcpy(usb.model, "MF 300");
    std::strcpy(usb.printerName, "Office MF");
    std::strcpy(usb.portName, "USB001");
    usb.foundBy = usb.transport = STATAPI_TRANSPORT_USB;
    ASSERT_TRUE(profile.writeBinary("Watch", "Device0", &net, sizeof net));
    ASSERT_TRUE(profile.writeBinary("Watch", "Device1", &usb, sizeof usb));
    ASSERT_TRUE(profile.writeInt("Watch", "Num", 2));

    auto run =
        orvia::testing::runProgram({(folder / "statlist").string(), "-REGIST"},
                                   {"ORVIA_SYSROOT=" + sysroot.string(),
                                    "LD_LIBRARY_PATH=" + orvia::testing::binDirectory().string()},
                                   std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // The stand-ins run on their own; wait until both have written their line (a line counts
    // once its end is written).
    std::vector<std::string> lines;
    for (int i = 0; i < 600 && lines.size() < 2; ++i) {
        lines.clear();
        std::ifstream in(record);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
            lines.push_back(text.substr(at, end - at));
        }
        if (lines.size() < 2) {
            usleep(100000);
        }
    }
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "-MODEL\"MF 300\"|-IFUSB|-DRV\"Office MF\"|-PORTUSB001|",
                         "-MODEL\"MF 4250\"|-IP192.168.1.20|-IFSNMP|-ID1.3.6.1.4.1.3471.1.4250|",
                     }));
}

} // namespace
