// The fetch wrappers and result handling against net-snmp agents through statapi and the
// build's model folders, as statwatch runs them: the agent's device state is writable, so a
// test changes it with snmpset between fetches. Needs root for the namespaces.
#include "monitor/statwatch/status_results.h"

#include "status/mibwire/tests/lan.h"
#include "status/statapi/statapi.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace orvia::monitor::statwatch;
using namespace orvia::mibwire::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* kStateRow = ".1.3.6.1.2.1.25.3.2.1.5.1";

struct CountingWindow : MonitorWindow {
    bool shown = true;
    int popUps = 0, offline = 0, online = 0, changes = 0;
    bool visible() const override { return shown; }
    void showForError() override { ++popUps; }
    void restore() override {}
    void hide() override {}
    void postClose() override {}
    void statusChanged() override { ++changes; }
    void deviceOffline() override { ++offline; }
    void deviceOnline() override { ++online; }
    void suppliesChanged() override {}
    void playWarningSound() override {}
};

class StatusOnALan : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) {
            return;
        }
        const std::string agent =
            std::string("sysObjectID .1.3.6.1.4.1.3471.1.4250\n") +
            "override .1.3.6.1.4.1.3471.405.1.1.1.3.0 octet_str \"Orvalis MF4250\"\n"
            "override .1.3.6.1.4.1.3471.405.1.1.1.1.0 integer 1\n"
            "override .1.3.6.1.2.1.25.3.5.1.1.1 integer 4\n"
            "override .1.3.6.1.2.1.43.11.1.1.3.1.1 integer 1\n"
            "override .1.3.6.1.2.1.43.11.1.1.5.1.1 integer 3\n"
            "override .1.3.6.1.2.1.43.11.1.1.6.1.1 octet_str \"Black toner\"\n"
            "override .1.3.6.1.2.1.43.11.1.1.7.1.1 integer 13\n"
            "override .1.3.6.1.2.1.43.11.1.1.8.1.1 integer 100\n"
            "override .1.3.6.1.2.1.43.11.1.1.9.1.1 integer 30\n"
            "override .1.3.6.1.2.1.43.12.1.1.4.1.1 octet_str black\n"
            "rwcommunity private\n"
            "override -rw .1.3.6.1.2.1.25.3.2.1.5.1 integer 2\n";
        s_lan = new Lan("orvsw");
        s_ready =
            s_lan->addNamespace("pc") &&
            ip({"-n", s_lan->ns("pc"), "link", "add", "br1", "type", "bridge"}) &&
            ip({"-n", s_lan->ns("pc"), "addr", "add", "10.205.1.1/24", "dev", "br1"}) &&
            ip({"-n", s_lan->ns("pc"), "link", "set", "br1", "up"}) &&
            s_lan->addDevice("mf", "v1", "10.205.1.11/24", "10.205.1.255", "br1", agent) &&
            s_lan->addDevice("silent", "v2", "10.205.1.12/24", "10.205.1.255", "br1", "", false) &&
            s_lan->agentsReady();
    }
    static void TearDownTestSuite() {
        delete s_lan;
        s_lan = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "network namespaces need root";
        }
        ASSERT_TRUE(s_ready) << "the LAN could not be built";
        orvia::testing::useFreshSysroot();
    }
    // The device state as the agent's own set sets it (net-snmp's snmpset as the client).
    static void changeState(int value) {
        auto r = s_lan->runIn("pc", {"snmpset", "-v1", "-c", "private", "10.205.1.11", kStateRow,
                                     "i", std::to_string(value)});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    static STATAPI_DEVICE device(const char* address) {
        STATAPI_DEVICE d{};
        std::strcpy(d.model, "Orvalis MF4250");
        std::strcpy(d.community, "zadado");
        d.foundBy = d.transport = STATAPI_TRANSPORT_SNMP;
        d.waitSeconds = 1;
        in_addr a{};
        inet_pton(AF_INET, address, &a);
        d.ipAddress = a.s_addr;
        return d;
    }

    static inline Lan* s_lan = nullptr;
    static inline bool s_ready = false;
};

const STATAPI_STATUS& firstStatus(const ConstSetPtr& set) {
    return set->arrays[status_array::kStatus].at<STATAPI_STATUS>(0);
}

} // namespace

TEST_F(StatusOnALan, ChangedAgentValueReachesTheResultsAndSilenceIsOffline) {
    s_lan->inNamespace("pc", [&] {
        STATAPI_DEVICE d = device("10.205.1.11");
        ASSERT_EQ(STATAPI_Init(&d), 0);
        MonitorProfile profile("Arventa");
        StatusResults results(statapiCalls(), d, profile);
        CountingWindow window;
        results.setWindow(&window);

        changeState(2);
        results.fetchStatus();
        ASSERT_TRUE(results.answering());
        EXPECT_EQ(window.online, 1);
        EXPECT_NE(firstStatus(results.current(Kind::Status)).status, kLevelError);
        EXPECT_GT(results.current(Kind::Status)->arrays[status_array::kMessages].valid(), 0);

        results.fetchTonerTray();
        ConstSetPtr toner = results.current(Kind::TonerTray);
        ASSERT_TRUE(toner);
        ASSERT_GT(toner->arrays[toner_array::kToner].valid(), 0);
        const auto& black = toner->arrays[toner_array::kToner].at<STATAPI_TONER>(0);
        EXPECT_STREQ(black.name, "Black toner");
        EXPECT_EQ(black.percent, 30);

        // The agent now reports the device down: an error, popped up once.
        changeState(5);
        results.fetchStatus();
        EXPECT_EQ(firstStatus(results.current(Kind::Status)).status, kLevelError);
        results.fetchStatus();
        window.shown = false;
        EXPECT_EQ(window.popUps, 0); // it was visible: no pop-up, only the change
        EXPECT_GE(window.changes, 2);
        changeState(2);
        results.fetchStatus();
        changeState(5);
        results.fetchStatus();
        EXPECT_EQ(window.popUps, 1);
        changeState(2);
        STATAPI_Free();
    });
    s_lan->inNamespace("pc", [&] {
        STATAPI_DEVICE d = device("10.205.1.12");
        ASSERT_EQ(STATAPI_Init(&d), 0);
        MonitorProfile profile("Arventa");
        StatusResults results(statapiCalls(), d, profile);
        results.fetchStatus();
        EXPECT_FALSE(results.answering());
        const STATAPI_STATUS& s = firstStatus(results.current(Kind::Status));
        EXPECT_EQ(s.queryFailed, 1);
        EXPECT_EQ(s.status, -1);
        results.fetchTonerTray();
        EXPECT_EQ(results.current(Kind::TonerTray), nullptr);
        STATAPI_Free();
    });
}
